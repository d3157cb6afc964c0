/*
 * Runs SQL on one libpq connection and turns failures into PgError with a Spanish reason. Values
 * go out as text through PgParams and come back as text through PgRows, which owns the result.
 * exec() and stream() both pass through ready(), which reconnects a lost connection unless a
 * transaction is marked as running. Prepared statements belong to the server's session, so their
 * names are forgotten whenever the connection is closed or reset.
 */
#include "PgConnection.h"

#include "OutputFile.h"
#include "PgCredentials.h"

#include <libpq-fe.h>

#include <cerrno>
#include <charconv>
#include <exception>

namespace dvk {
namespace {

// The first line only: libpq's messages may run over several.
QString serverText(const char *text)
{
    QString s = QString::fromUtf8(text ? text : "").trimmed();
    return s.section(QLatin1Char('\n'), 0, 0);
}

// The reasons a clerk can act on, in Spanish; the rest as the server gives them.
QString reasonFor(const QString &state, const QString &serverMessage)
{
    if (state.startsWith(QLatin1String("08")))
        return QStringLiteral("Se perdió la conexión con el servidor");
    // The same three codes as in PgError::busy(); a change to one belongs in the other.
    if (state == QLatin1String("55P03") || state == QLatin1String("40P01") || state == QLatin1String("40001"))
        return QStringLiteral("La tabla está en uso por otro proceso");
    if (state == QLatin1String("42501") || state == QLatin1String("25006"))
        return QStringLiteral("La tabla no puede escribirse");
    if (state == QLatin1String("53100"))
        return OutputFile::reason(ENOSPC);
    if (state == QLatin1String("23505"))
        return QStringLiteral("Ya existe un registro con esa clave");
    if (state.startsWith(QLatin1String("28")))
        return QStringLiteral("El servidor rechazó el usuario o la contraseña");
    if (state == QLatin1String("57P01") || state == QLatin1String("57P02") || state == QLatin1String("57P03"))
        return QStringLiteral("El servidor se está deteniendo o no acepta conexiones");
    return serverMessage;
}

} // namespace

// A lock not had in time reads "La tabla está en uso por otro proceso (55P03)".
PgError::PgError(const QString &text, const QString &state, const QString &constraint)
    : std::runtime_error(QStringLiteral("%1 (%2)").arg(text, state).toStdString()), m_state(state), m_constraint(constraint)
{
}

bool PgError::busy() const
{
    return m_state == QLatin1String("55P03") || m_state == QLatin1String("40P01") || m_state == QLatin1String("40001");
}

bool PgError::connectionLost() const
{
    return m_state.startsWith(QLatin1String("08")) || m_state.startsWith(QLatin1String("57P"));
}

// ---------------------------------------------------------------- values

QString PgParams::add(const FieldValue &value)
{
    // An amount goes out as its whole cents and a date as its day number, so 12.34 is sent as
    // "1234". Readers of such columns get these same integers back.
    QByteArray text;
    std::visit(
        [&](const auto &v) {
            using T = std::decay_t<decltype(v)>;
            char buffer[64];
            if constexpr (std::is_same_v<T, std::int64_t>) {
                text = QByteArray::number(qlonglong(v));
            } else if constexpr (std::is_same_v<T, double>) {
                // Shortest text that reads back to the same double, whatever the locale.
                const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
                text = QByteArray(buffer, int(end - buffer));
            } else if constexpr (std::is_same_v<T, Decimal>) {
                text = QByteArray::number(qlonglong(v.cents()));
            } else if constexpr (std::is_same_v<T, Date>) {
                text = QByteArray::number(v.dayNumber());
            } else {
                text = v.toUtf8();
            }
        },
        value);
    m_values.push_back(text);
    // Counted after the push, so the first value is "$1", as PostgreSQL numbers them.
    return QStringLiteral("$%1").arg(m_values.size());
}

PgRows::PgRows(pg_result *result) : m_result(result) {}

PgRows::~PgRows()
{
    if (m_result)
        PQclear(m_result);
}

PgRows::PgRows(PgRows &&other) noexcept : m_result(other.m_result)
{
    // Emptied so that only one of the two objects clears the result.
    other.m_result = nullptr;
}

int PgRows::count() const
{
    return m_result ? PQntuples(m_result) : 0;
}

std::string_view PgRows::text(int row, int column) const
{
    // The view points into the result and ends with this PgRows. An SQL NULL reads as empty text.
    return {PQgetvalue(m_result, row, column), size_t(PQgetlength(m_result, row, column))};
}

// Text that does not start with a number, or is empty, gives 0, and reading stops at the first
// character that does not fit: "12.5" gives 12.
std::int64_t PgRows::integer(int row, int column) const
{
    const std::string_view t = text(row, column);
    std::int64_t value = 0;
    std::from_chars(t.data(), t.data() + t.size(), value);
    return value;
}

double PgRows::real(int row, int column) const
{
    const std::string_view t = text(row, column);
    double value = 0;
    std::from_chars(t.data(), t.data() + t.size(), value);
    return value;
}

QString PgRows::string(int row, int column) const
{
    const std::string_view t = text(row, column);
    return QString::fromUtf8(t.data(), qsizetype(t.size()));
}

// ---------------------------------------------------------------- connection

PgConnection::~PgConnection()
{
    close();
}

void PgConnection::close()
{
    m_transaction = false;
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
    m_prepared.clear();
}

void PgConnection::connect(const QString &uri)
{
    close();
    const QByteArray dbname = uri.toUtf8();
    // Found only when remembered under exactly this text.
    const QByteArray password = pgCredentials::passwordFor(uri).toUtf8();
    // The location's own settings win over these: they come after them.
    const char *keys[] = {"connect_timeout", "application_name", "client_encoding", "password", "dbname", nullptr};
    // libpq skips a key whose value is null, so without a remembered password its own sources,
    // such as a password file, still apply.
    const char *values[] = {"10", "Dorvika Sellado", "UTF8", password.isEmpty() ? nullptr : password.constData(),
                            dbname.constData(), nullptr};
    m_conn = PQconnectdbParams(keys, values, 1);
    if (!m_conn)
        throw PgError(QStringLiteral("No hay memoria para conectar con el servidor"), QStringLiteral("08001"));
    if (PQstatus(m_conn) != CONNECTION_OK) {
        // Copied before close(), which frees the connection and its message with it.
        const QString text = serverText(PQerrorMessage(m_conn));
        close();
        // A failed login leaves no result to read an SQLSTATE from, so the refusal is told by the
        // message's words and given the code 28P01.
        const bool refused = text.contains(QLatin1String("password"), Qt::CaseInsensitive)
                             || text.contains(QLatin1String("authentication"), Qt::CaseInsensitive);
        throw PgError(refused ? reasonFor(QStringLiteral("28P01"), text)
                              : QStringLiteral("No se pudo conectar con el servidor: %1").arg(text),
                      refused ? QStringLiteral("28P01") : QStringLiteral("08001"));
    }
    // The server's notices ("does not exist, skipping") are for a console, not the clerk's.
    PQsetNoticeProcessor(m_conn, [](void *, const char *) {}, nullptr);
    // Every statement's result in the same words and numbers, whatever the server's defaults.
    PQclear(PQexec(m_conn, "SET datestyle = ISO; SET extra_float_digits = 1;"));
}

bool PgConnection::inTransaction() const
{
    // libpq reports UNKNOWN for a broken connection, so a lost one counts as outside a
    // transaction.
    return m_conn && PQtransactionStatus(m_conn) != PQTRANS_IDLE && PQtransactionStatus(m_conn) != PQTRANS_UNKNOWN;
}

bool PgConnection::transactionFailed() const
{
    return !m_conn || PQstatus(m_conn) == CONNECTION_BAD || PQtransactionStatus(m_conn) == PQTRANS_INERROR;
}

PgError PgConnection::lost() const
{
    return PgError(reasonFor(QStringLiteral("08006"), {}), QStringLiteral("08006"));
}

// Must run before the result is cleared, since the fields it reads lie inside it. A missing
// result, or one without an SQLSTATE, did not come from the server and is taken as a lost
// connection.
PgError PgConnection::failure(pg_result *result) const
{
    const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    if (!state || PQstatus(m_conn) == CONNECTION_BAD)
        return lost();
    const char *constraint = PQresultErrorField(result, PG_DIAG_CONSTRAINT_NAME);
    const QString code = QString::fromLatin1(state);
    return PgError(reasonFor(code, serverText(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY))), code,
                   QString::fromUtf8(constraint ? constraint : ""));
}

// A connection lost between transactions is taken up again: nothing of
// a transaction can be lost with it, the server rolled that back.
void PgConnection::ready()
{
    if (!m_conn)
        throw lost();
    // PQstatus knows only of a loss that an earlier call ran into. The statement that first meets
    // it fails, and the one after it reconnects here.
    if (PQstatus(m_conn) == CONNECTION_OK)
        return;
    if (m_transaction)
        throw lost();
    PQreset(m_conn);
    // The new session has none of the old statements; a kept name would make exec() run one the
    // server does not know.
    m_prepared.clear();
    if (PQstatus(m_conn) != CONNECTION_OK)
        throw lost();
    // The new session starts from the server's defaults, so connect()'s settings are made again.
    PQclear(PQexec(m_conn, "SET datestyle = ISO; SET extra_float_digits = 1;"));
}

PgRows PgConnection::exec(const QString &sql, const PgParams &params)
{
    ready();
    std::vector<const char *> values;
    // These pointers borrow from params, which must stay unchanged until the statement is done.
    for (const QByteArray &v : params.values())
        values.push_back(v.constData());
    auto it = m_prepared.find(sql);
    if (it == m_prepared.end()) {
        // Names run "s0", "s1" and so on. A statement is entered only once prepared, so a failed
        // one leaves its number to the next.
        const QByteArray name = "s" + QByteArray::number(qulonglong(m_prepared.size()));
        pg_result *made = PQprepare(m_conn, name.constData(), sql.toUtf8().constData(), params.size(), nullptr);
        if (PQresultStatus(made) != PGRES_COMMAND_OK) {
            const PgError e = failure(made);
            PQclear(made);
            throw e;
        }
        PQclear(made);
        it = m_prepared.emplace(sql, name).first;
    }
    pg_result *result = PQexecPrepared(m_conn, it->second.constData(), params.size(), values.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const PgError e = failure(result);
        PQclear(result);
        throw e;
    }
    return PgRows(result);
}

// The statement is sent unprepared and its rows are taken as they arrive. The visitor must not run
// another statement on this connection, as that would discard the rows still to come.
void PgConnection::stream(const QString &sql, const PgParams &params, const std::function<bool(const PgRows &)> &visit)
{
    ready();
    std::vector<const char *> values;
    for (const QByteArray &v : params.values())
        values.push_back(v.constData());
    if (!PQsendQueryParams(m_conn, sql.toUtf8().constData(), params.size(), nullptr, values.data(), nullptr, nullptr, 0))
        throw lost();
    // Each row now comes as a result of its own with status SINGLE_TUPLE; an empty TUPLES_OK
    // closes the set.
    PQsetSingleRowMode(m_conn);
    bool wanted = true;
    std::optional<PgError> error;
    std::exception_ptr visitFailed;
    // Every result is taken, also after the visit stopped or threw: the
    // connection serves the next statement only once this one is done.
    while (pg_result *result = PQgetResult(m_conn)) {
        // Clears the row at the end of each turn, so the visitor must copy whatever it keeps.
        PgRows rows(result);
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_SINGLE_TUPLE) {
            if (wanted && !error && !visitFailed) {
                try {
                    wanted = visit(rows);
                } catch (...) {
                    visitFailed = std::current_exception();
                }
            }
        } else if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && !error) {
            // The server can fail after rows were already visited; the caller then has those rows
            // and still gets the error.
            error = failure(result);
        }
    }
    // The visitor's own exception goes before an error of the server.
    if (visitFailed)
        std::rethrow_exception(visitFailed);
    if (error)
        throw *error;
}

} // namespace dvk
