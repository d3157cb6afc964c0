/*
 * Follows one table's version over its own libpq connection without holding the caller up. Each
 * poll() moves the state as far as its deadline allows, from Idle through Connecting and Ready to
 * Asked, and an answer puts it back to Ready, so the next poll asks again. start() opens the
 * connection, ask() sends the question, and failed() closes the connection and sets the time
 * before which poll() does not try again.
 */
#include "PgChangeWatch.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cstdlib>

namespace dvk {
namespace {

const char *const versionQuery = "SELECT version FROM dvk_tables WHERE name = $1::text";

using Clock = std::chrono::steady_clock;

// Whether the socket is ready before `until` (at once when it has passed).
bool readyBefore(int socket, bool write, Clock::time_point until)
{
    // libpq gives -1 while a connection has no socket.
    if (socket < 0)
        return false;
    // Cut at 0 below, because poll(2) takes a negative timeout as waiting without end.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    pollfd p{socket, short(write ? POLLOUT : POLLIN), 0};
    // An error or hang-up on the socket also counts as ready; the libpq call that follows reports
    // it.
    return ::poll(&p, 1, int(std::max<long long>(0, left))) > 0;
}

} // namespace

PgChangeWatch::~PgChangeWatch()
{
    stop();
}

void PgChangeWatch::watch(const QString &server, const QString &table)
{
    stop();
    m_server = server.toUtf8();
    m_table = table.toUtf8();
}

void PgChangeWatch::stop()
{
    drop();
    // The empty server is what makes poll() return at once.
    m_server.clear();
}

bool PgChangeWatch::connected() const
{
    return m_conn && (m_state == State::Ready || m_state == State::Asked);
}

void PgChangeWatch::drop()
{
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
    m_state = State::Idle;
}

bool PgChangeWatch::start()
{
    const char *keys[] = {"application_name", "client_encoding", "dbname", nullptr};
    const char *values[] = {"Dorvika Sellado", "UTF8", m_server.constData(), nullptr};
    // The 1 lets libpq read dbname as a whole connection URI.
    m_conn = PQconnectStartParams(keys, values, 1);
    if (!m_conn || PQstatus(m_conn) == CONNECTION_BAD) {
        drop();
        return false;
    }
    PQsetNoticeProcessor(m_conn, [](void *, const char *) {}, nullptr);
    m_state = State::Connecting;
    // libpq wants the first wait of a new connection to be for writing.
    m_wantsWrite = true;
    m_since = Clock::now();
    return true;
}

bool PgChangeWatch::ask()
{
    const char *values[] = {m_table.constData()};
    if (!PQsendQueryParams(m_conn, versionQuery, 1, nullptr, values, nullptr, nullptr, 0) || PQflush(m_conn) < 0)
        return false;
    m_state = State::Asked;
    m_since = Clock::now();
    return true;
}

void PgChangeWatch::failed()
{
    drop();
    m_retryAt = Clock::now() + retry;
}

std::optional<std::int64_t> PgChangeWatch::poll()
{
    if (m_server.isEmpty())
        return std::nullopt;
    const auto now = Clock::now();
    // Ready has no limit: the connection rests there between polls, however far apart they come.
    if (m_conn && m_state != State::Ready && now - m_since > wait)
        failed();   // a server that stopped answering: begin again later
    if (!m_conn) {
        if (now < m_retryAt)
            return std::nullopt;
        if (!start()) {
            failed();
            return std::nullopt;
        }
    }
    // After a slow step the deadline is already reached, so readyBefore() only looks and does not
    // wait. The mark outlives failed(), so a new connection is not waited for either.
    const auto until = m_slow ? now : now + step;
    for (;;) {
        switch (m_state) {
        case State::Idle: return std::nullopt;
        case State::Connecting:
            if (!readyBefore(PQsocket(m_conn), m_wantsWrite, until)) {
                m_slow = true;
                return std::nullopt;
            }
            switch (PQconnectPoll(m_conn)) {
            case PGRES_POLLING_OK:
                if (PQsetnonblocking(m_conn, 1) != 0) {
                    failed();
                    return std::nullopt;
                }
                m_state = State::Ready;
                break;
            case PGRES_POLLING_READING: m_wantsWrite = false; break;
            case PGRES_POLLING_WRITING: m_wantsWrite = true; break;
            default: failed(); return std::nullopt;
            }
            break;
        case State::Ready:
            if (!ask()) {
                failed();
                return std::nullopt;
            }
            break;
        case State::Asked: {
            // PQflush gives 1 while part of the question is still unsent; that is no failure, and
            // the next turn sends more.
            if (PQflush(m_conn) < 0 || !PQconsumeInput(m_conn)) {
                failed();
                return std::nullopt;
            }
            if (PQisBusy(m_conn)) {
                if (!readyBefore(PQsocket(m_conn), false, until)) {
                    m_slow = true;
                    return std::nullopt;
                }
                break;
            }
            std::optional<std::int64_t> version;
            // Read until null, or libpq takes no further question. Without exactly one row the
            // version stays nullopt.
            while (PGresult *r = PQgetResult(m_conn)) {
                if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1)
                    version = std::strtoll(PQgetvalue(r, 0, 0), nullptr, 10);
                PQclear(r);
            }
            m_slow = false;
            m_state = State::Ready;
            // The answer is already copied, so it is returned even when the connection is dropped
            // here.
            if (PQstatus(m_conn) == CONNECTION_BAD)
                failed();
            return version;
        }
        }
    }
}

} // namespace dvk
