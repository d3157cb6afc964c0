#pragma once

#include <QString>
#include <optional>

namespace dvk {

// A working folder whose tables live on a PostgreSQL server keeps the
// server, the user and its password in "Servidor.ini", readable by the
// owner alone (and the group, where the working folder is the group's):
// the password is nowhere else, and never in a location, a message or a log.
// A folder without the file keeps its tables in its own files.
namespace serverSetting {

struct Server {
    QString address;    // "postgresql://HOST[:PORT]/DB", without user or password
    QString user;
    QString password;
};

QString settingFile(const QString &workingFolder);
bool present(const QString &workingFolder);

// Why `address` cannot name a database of a server, in Spanish; empty when it can.
QString refusal(const QString &address);
// The address as given, with a user it carries moved into `user` (which
// must then be empty or the same); nullopt and `error` when refused.
std::optional<Server> fromAddress(const QString &address, const QString &user, QString &error);

// nullopt and `problem` ("no puede leerse", "no nombra el servidor") when
// the file cannot give a server.
std::optional<Server> read(const QString &workingFolder, QString &problem);
// Written whole or not at all, with the folder's modes from its first
// byte. Empty on success, otherwise what went wrong, in Spanish.
QString write(const QString &workingFolder, const Server &server);

// The server's part of every table's location: the address with its user.
// The password is remembered for this process's connections to it.
QString connection(const Server &server);
// A table's location: `path` (inside the working folder, or relative to
// it) on the server, or the path itself when `connection` is empty.
QString location(const QString &connection, const QString &workingFolder, const QString &path);

} // namespace serverSetting
} // namespace dvk
