#pragma once

#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <gtest/gtest.h>
#include <libpq-fe.h>

// The throw-away cluster CTest starts for the tests (tests/support/pg_cluster.sh),
// found where the build put it (DVK_TEST_PG, which the environment may
// override). Without it a test on the server fails, never skips.
namespace pgtest {

inline QString server()
{
    const QByteArray state = qEnvironmentVariableIsSet("DVK_TEST_PG") ? qgetenv("DVK_TEST_PG") : QByteArray(DVK_TEST_PG);
    QFile port(QString::fromLocal8Bit(state) + QStringLiteral("/port"));
    if (state.isEmpty() || !port.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no PostgreSQL test server: run the tests through ctest, which starts one (DVK_TEST_PG)";
        return QStringLiteral("postgresql://dvk@127.0.0.1:1");
    }
    return QStringLiteral("postgresql://dvk@127.0.0.1:%1").arg(QString::fromLatin1(port.readAll().trimmed()));
}

// Runs SQL on a database of the test server; the server's error otherwise.
inline QString exec(const QString &database, const QString &sql)
{
    PGconn *conn = PQconnectdb(database.toUtf8().constData());
    QString error;
    if (PQstatus(conn) != CONNECTION_OK) {
        error = QString::fromUtf8(PQerrorMessage(conn));
    } else {
        PGresult *r = PQexec(conn, sql.toUtf8().constData());
        if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
            error = QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
    }
    PQfinish(conn);
    return error;
}

// A new empty database, for one test's working folder.
inline QString freshDatabase()
{
    const QString base = server();
    const QString name = QStringLiteral("dvk_%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    const QString error = exec(base + QStringLiteral("/postgres"), QStringLiteral("CREATE DATABASE \"%1\"").arg(name));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return base + QLatin1Char('/') + name;
}

} // namespace pgtest
