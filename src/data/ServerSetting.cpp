/*
 * Keeps a working folder's server in a small key=value text file and builds from it the connection
 * URI and the table locations. A typed address passes through fromAddress, which applies refusal
 * and splits off the user; write stores the result, and read gives it back after applying refusal
 * again. connection joins address and user into a URI and hands the password to pgCredentials
 * beside it, and location appends a table's path to that URI. No state is held here; what goes
 * wrong comes back as Spanish text.
 */
#include "ServerSetting.h"

#include "FileModes.h"
#include "postgres/PgCredentials.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace dvk::serverSetting {
namespace {

// write puts these keys in the file and read compares them exactly, case included. A changed
// spelling would make read skip that line in files already written.
const QString addressKey = QStringLiteral("direccion");
const QString userKey = QStringLiteral("usuario");
const QString passwordKey = QStringLiteral("clave");

// ::write may take fewer bytes than asked, so `done` marks where the next call goes on: of 100
// bytes with 60 taken, the second call asks for 40 from offset 60. Empty input succeeds without a
// call.
bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        // Interrupted by a signal before a byte was taken: the same range is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 also counts as failure, since going on without progress could loop
        // forever.
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

QString settingFile(const QString &workingFolder)
{
    return QDir(workingFolder).filePath(QStringLiteral("Servidor.ini"));
}

bool present(const QString &workingFolder)
{
    return QFileInfo::exists(settingFile(workingFolder));
}

QString refusal(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString usage = QStringLiteral("postgresql://SERVIDOR[:PUERTO]/BASE");
    if (!url.isValid() || (url.scheme() != QLatin1String("postgresql") && url.scheme() != QLatin1String("postgres")))
        return QStringLiteral("La dirección del servidor debe tener la forma %1.").arg(usage);
    // A password typed there would be seen in the command line and shown in messages.
    if (!url.password().isEmpty() || QUrlQuery(url).hasQueryItem(QStringLiteral("password")))
        return QStringLiteral("La dirección del servidor no puede llevar la contraseña: use --servidor-password-stdin "
                              "o --servidor-password-file.");
    // path() includes its leading slash, so "/datos" passes, "/" names no database and "/a/b" has
    // one level too many. A fragment is refused because location uses "#" to separate the server
    // from the table's path.
    if (url.host().isEmpty() || url.path().size() < 2 || url.path().mid(1).contains(QLatin1Char('/')) || url.hasFragment())
        return QStringLiteral("La dirección del servidor debe tener la forma %1.").arg(usage);
    return {};
}

std::optional<Server> fromAddress(const QString &address, const QString &user, QString &error)
{
    error = refusal(address);
    if (!error.isEmpty())
        return std::nullopt;
    QUrl url(address, QUrl::StrictMode);
    Server s;
    s.user = user;
    if (!url.userName().isEmpty()) {
        // With a user in both places the two must be equal; an empty `user` gives way to the one
        // in the address.
        if (!user.isEmpty() && user != url.userName()) {
            error = QStringLiteral("La dirección del servidor nombra al usuario %1 y --servidor-usuario a %2.")
                        .arg(url.userName(), user);
            return std::nullopt;
        }
        // userName() is decoded: "%40" in the address becomes "@" here, and connection encodes it
        // again.
        s.user = url.userName();
        url.setUserName({});
    }
    s.address = url.toString(QUrl::FullyEncoded);
    return s;
}

std::optional<Server> read(const QString &workingFolder, QString &problem)
{
    problem.clear();
    QFile file(settingFile(workingFolder));
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("no puede leerse");
        return std::nullopt;
    }
    Server s;
    // Each value as written, to the end of its line: a password may hold any character.
    for (const QByteArray &raw : file.readAll().split('\n')) {
        QString line = QString::fromUtf8(raw);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Skips lines without "=" (index -1), with an empty key (index 0) and comments.
        if (equals <= 0 || line.startsWith(QLatin1Char('#')))
            continue;
        const QString key = line.left(equals).trimmed();
        // Only the first "=" separates, so "clave=a=b " gives the password "a=b " with its blank;
        // address and user are trimmed below. When a key is repeated, the last line wins.
        const QString value = line.mid(equals + 1);
        if (key == addressKey)
            s.address = value.trimmed();
        else if (key == userKey)
            s.user = value.trimmed();
        else if (key == passwordKey)
            s.password = value;
    }
    // The file can be edited by hand, so its address must meet the same rules as a typed one, a
    // password inside it being refused too.
    if (s.address.isEmpty() || !refusal(s.address).isEmpty()) {
        problem = QStringLiteral("no nombra el servidor");
        return std::nullopt;
    }
    return s;
}

QString write(const QString &workingFolder, const Server &server)
{
    const QString name = settingFile(workingFolder);
    // A line break inside a value would make read see another line, and read drops a final
    // carriage return from a password.
    if (server.password.contains(QLatin1Char('\n')) || server.password.contains(QLatin1Char('\r'))
        || server.user.contains(QLatin1Char('\n')))
        return QStringLiteral("La contraseña y el usuario del servidor deben ser de una línea.");
    // One arg call fills all six places in a single pass, so a password holding "%3" is stored as
    // typed.
    const QByteArray text = QStringLiteral("# El servidor de datos de esta instalación. Solo su dueño lo lee: no lo copie.\n"
                                           "%1=%2\n%3=%4\n%5=%6\n")
                                .arg(addressKey, server.address, userKey, server.user, passwordKey, server.password)
                                .toUtf8();
    // The text goes to a second name in the same folder, so the rename stays within one file
    // system. A leftover under that name is unlinked first, as an existing file would keep its old
    // modes.
    const QString temporary = name + QStringLiteral(".nuevo");
    const QByteArray temporaryName = QFile::encodeName(temporary);
    ::unlink(temporaryName.constData());
    const int fd = fileModes::createFile(temporaryName, O_WRONLY | O_CLOEXEC, fileModes::of(workingFolder).file);
    if (fd < 0)
        return QStringLiteral("No se pudo escribir %1.").arg(name);
    // Synced before the rename, so that the final name does not come to stand for data not yet on
    // disk.
    const bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    // close is the first operand, so the descriptor is released even after a failed write. rename
    // runs only when everything before it succeeded; until then the old file is untouched.
    if (::close(fd) != 0 || !written || ::rename(temporaryName.constData(), QFile::encodeName(name).constData()) != 0) {
        ::unlink(temporaryName.constData());
        return QStringLiteral("No se pudo escribir %1.").arg(name);
    }
    return {};
}

QString connection(const Server &server)
{
    QUrl url(server.address);
    if (!server.user.isEmpty())
        url.setUserName(server.user);
    // Encoded as libpq reads a URI: a user's "@" or space stays one character of the name.
    const QString uri = url.toString(QUrl::FullyEncoded);
    // The password goes in with exactly the string returned, user included.
    pgCredentials::remember(uri, server.password);
    return uri;
}

QString location(const QString &connection, const QString &workingFolder, const QString &path)
{
    if (connection.isEmpty())
        return path;
    // Both forms of a path end up alike: in the folder "/datos", "/datos/General/Rubros.DVK" and
    // "./General/Rubros.DVK" both give "General/Rubros.DVK".
    const QString inside = QDir::isAbsolutePath(path) ? QDir(workingFolder).relativeFilePath(path) : QDir::cleanPath(path);
    return connection + QLatin1Char('#') + inside;
}

} // namespace dvk::serverSetting
