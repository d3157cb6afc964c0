#pragma once

#include "ProgramState.h"
#include "Table.h"
#include "Tables.h"

#include <array>
#include <memory>
#include <optional>

namespace dvk {

enum class Request { None, Insert, Change, Delete, View, Select };
enum class Response { None, Completed, Cancelled };

// What one window started from the frame owns: a handle and a record buffer
// on every table, and the request and response its sub-windows pass along.
// A worker thread that reads many records has a session of its own.
class Session {
public:
    explicit Session(ProgramState &state);

    ProgramState &state() { return m_state; }

    // Opens the table under the name the program state holds now; a table
    // already open keeps the file it has. The outcome lists what to tell the clerk.
    OpenOutcome open(TableId id);
    Table &table(TableId id) { return *m_tables[size_t(id)]; }

    // The pending request for the next window opened on this session; taking it clears it.
    void setRequest(Request request) { m_request = request; }
    Request takeRequest();
    void setResponse(Response response) { m_response = response; }
    Response response() const { return m_response; }

    // The record a form of this session last went on to store, per table:
    // what Ctrl+H puts back.
    std::optional<Record> &fieldHistory(TableId id) { return m_history[size_t(id)]; }

private:
    ProgramState &m_state;
    std::array<std::unique_ptr<Table>, std::size(allTables)> m_tables;
    std::array<std::optional<Record>, std::size(allTables)> m_history;
    Request m_request = Request::None;
    Response m_response = Response::None;
};

} // namespace dvk
