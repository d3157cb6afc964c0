#pragma once

#include "ServerSetting.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <optional>

namespace dvk {

// The options that name a server and its login, alike for every command
// that takes them: --servidor, --servidor-usuario and the password from
// --servidor-password-stdin or --servidor-password-file.
class ServerOptions {
public:
    ServerOptions();
    void addTo(QCommandLineParser &parser) const;
    // The help lines of the options; `database` says what the database must be.
    static QString help(const QString &database);

    bool given(const QCommandLineParser &parser) const { return parser.isSet(m_address); }
    bool passwordFromStdin(const QCommandLineParser &parser) const { return parser.isSet(m_passwordStdin); }
    // The server named, with its password read; nullopt and `error` when
    // the options are wrong, or name no server (an empty `error` then).
    std::optional<serverSetting::Server> read(const QCommandLineParser &parser, QString &error) const;

private:
    QCommandLineOption m_address;
    QCommandLineOption m_user;
    QCommandLineOption m_passwordStdin;
    QCommandLineOption m_passwordFile;
    QCommandLineOption m_password;   // known only to say why it is gone
};

} // namespace dvk
