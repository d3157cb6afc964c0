#pragma once

// Working folders on the tests' PostgreSQL server: the server setting of a
// fresh database, and the installer's commands run as a script runs them.
#include "PgTestServer.h"
#include "ServerSetting.h"

#include <QDir>
#include <QProcess>
#include <QUrl>
#include <gtest/gtest.h>

namespace serverfolders {

// The role of the test cluster that logs in with its password only.
inline const QString passwordRole = QStringLiteral("dvk_clave");
inline const QString rolePassword = QStringLiteral("clave de prueba");

// A new empty database; owned by `owner` when given.
inline QString database(const QString &owner = {})
{
    if (owner.isEmpty())
        return pgtest::freshDatabase();
    const QString base = pgtest::server();
    const QString name = QStringLiteral("dvk_%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    const QString error =
        pgtest::exec(base + QStringLiteral("/postgres"), QStringLiteral("CREATE DATABASE \"%1\" OWNER \"%2\"").arg(name, owner));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return base + QLatin1Char('/') + name;
}

// The database's address as a clerk gives it, without a user.
inline QString address(const QString &database)
{
    QUrl url(database);
    url.setUserName({});
    return url.toString();
}

inline dvk::serverSetting::Server server(const QString &database, const QString &user = QStringLiteral("dvk"),
                                         const QString &password = {})
{
    return {address(database), user, password};
}

// The first value of a query on the database as the test's superuser, or the server's error.
inline QString value(const QString &database, const QString &sql)
{
    PGconn *conn = PQconnectdb(database.toUtf8().constData());
    QString text;
    if (PQstatus(conn) != CONNECTION_OK) {
        text = QString::fromUtf8(PQerrorMessage(conn));
    } else {
        PGresult *r = PQexec(conn, sql.toUtf8().constData());
        text = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 ? QString::fromUtf8(PQgetvalue(r, 0, 0))
                                                                         : QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
    }
    PQfinish(conn);
    return text;
}

struct Ran {
    int exitCode = -1;
    QString out, err;
};

inline Ran run(const QString &program, const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    Ran r;
    if (!p.waitForFinished(60000)) {
        ADD_FAILURE() << program.toStdString() << " did not end";
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The process's current folder for a while: control() reads the tables of the folder it runs in.
class InFolder {
public:
    explicit InFolder(const QString &folder) : m_before(QDir::currentPath()) { EXPECT_TRUE(QDir::setCurrent(folder)); }
    ~InFolder() { QDir::setCurrent(m_before); }
    InFolder(const InFolder &) = delete;
    InFolder &operator=(const InFolder &) = delete;

private:
    QString m_before;
};

} // namespace serverfolders
