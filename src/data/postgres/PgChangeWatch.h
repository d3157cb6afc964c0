#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

struct pg_conn;

namespace dvk {

// A table's version read for a list that follows other stations' changes,
// on a connection of its own that never holds its caller long: a poll
// connects and asks step by step, waiting for the server at most `step`.
// A server that let a poll's step run out is waited for no more until it
// answers again; one that refuses is tried again only after `retry`; a
// connection or question stuck longer than `wait` is given up and begun
// again. Meanwhile polls answer nothing and the window goes on.
class PgChangeWatch {
public:
    PgChangeWatch() = default;
    ~PgChangeWatch();
    PgChangeWatch(const PgChangeWatch &) = delete;
    PgChangeWatch &operator=(const PgChangeWatch &) = delete;

    // The server's URI and the table's name in dvk_tables; nothing is sent yet.
    void watch(const QString &server, const QString &table);
    void stop();

    // The version the server last answered, once, as it arrives; nullopt
    // while there is no new answer.
    std::optional<std::int64_t> poll();

    bool connected() const;

    static constexpr std::chrono::milliseconds step{250};
    static constexpr std::chrono::seconds retry{2};
    static constexpr std::chrono::seconds wait{10};

private:
    enum class State { Idle, Connecting, Ready, Asked };
    void drop();
    void failed();   // dropped, and not tried again before `retry`
    bool start();
    // Sends the next question; false when the connection failed.
    bool ask();

    QByteArray m_server;
    QByteArray m_table;
    pg_conn *m_conn = nullptr;
    State m_state = State::Idle;
    bool m_wantsWrite = true;   // what the connecting step waits for
    std::chrono::steady_clock::time_point m_since;
    std::chrono::steady_clock::time_point m_retryAt;
    bool m_slow = false;   // a step ran out: no waiting until the next answer
};

} // namespace dvk
