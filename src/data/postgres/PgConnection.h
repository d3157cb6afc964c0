#pragma once

#include "Record.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

namespace dvk {

// A failure of the server, with the reason in the clerk's words and the
// server's SQLSTATE after it, as the messages' %ErrorText shows it.
class PgError : public std::runtime_error {
public:
    PgError(const QString &text, const QString &state, const QString &constraint = {});
    const QString &state() const { return m_state; }
    const QString &constraint() const { return m_constraint; }   // the index a duplicate broke
    bool busy() const;         // a lock not had in time, a deadlock
    bool connectionLost() const;

private:
    QString m_state;
    QString m_constraint;
};

// Values bound to a statement, each as text: "$n" in the SQL, in order.
class PgParams {
public:
    QString add(const FieldValue &value);
    QString add(std::int64_t value) { return add(FieldValue(value)); }
    QString add(const QString &value) { return add(FieldValue(value)); }
    int size() const { return int(m_values.size()); }
    const std::vector<QByteArray> &values() const { return m_values; }

private:
    std::vector<QByteArray> m_values;
};

// One statement's rows, read as text in place.
class PgRows {
public:
    explicit PgRows(pg_result *result);
    ~PgRows();
    PgRows(PgRows &&other) noexcept;
    PgRows(const PgRows &) = delete;
    PgRows &operator=(const PgRows &) = delete;
    PgRows &operator=(PgRows &&) = delete;

    int count() const;
    std::string_view text(int row, int column) const;
    std::int64_t integer(int row, int column) const;
    double real(int row, int column) const;
    QString string(int row, int column) const;

private:
    pg_result *m_result;
};

// One connection to the server, for one store and its thread. A statement
// that finds the connection lost outside a transaction connects again first,
// so the next action after a server's restart goes on.
class PgConnection {
public:
    PgConnection() = default;
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    // Throws PgError when the server cannot be reached or refuses the login.
    void connect(const QString &uri);
    void close();
    bool isOpen() const { return m_conn != nullptr; }

    // Prepared once per connection, by the statement's text.
    PgRows exec(const QString &sql, const PgParams &params = {});
    // Rows handed one by one to `visit` until it returns false, without
    // holding the whole result.
    void stream(const QString &sql, const PgParams &params, const std::function<bool(const PgRows &)> &visit);
    // Inside a transaction begun on this connection (known from the server).
    bool inTransaction() const;
    // A statement of the transaction failed: the server keeps nothing of it.
    bool transactionFailed() const;
    // While the store's transaction runs, a lost connection is never taken
    // up again: the rest of the transaction would run on its own, without it.
    void setTransaction(bool running) { m_transaction = running; }

private:
    void ready();
    PgError failure(pg_result *result) const;
    PgError lost() const;

    pg_conn *m_conn = nullptr;
    bool m_transaction = false;
    std::map<QString, QByteArray> m_prepared;
};

} // namespace dvk
