/*
 * Puts the server's address, user and password on a command line and turns what was typed into one
 * server setting. A command first adds the options to its parser with addTo, parses, and only then
 * calls read, which hands the address and user to serverSetting and fills in the password from
 * standard input or a file. The result and the error text are read together: no server with an
 * empty error means that none was asked for.
 */
#include "ServerOptions.h"

#include "CommandSecret.h"

namespace dvk {

// An option with a value name, the third argument, takes a value; the stdin option has none and so
// is a plain switch. The descriptions stay empty because help() writes the text itself.
ServerOptions::ServerOptions()
    : m_address(QStringLiteral("servidor"), QString(), QStringLiteral("direccion")),
      m_user(QStringLiteral("servidor-usuario"), QString(), QStringLiteral("usuario")),
      m_passwordStdin(QStringLiteral("servidor-password-stdin"), QString()),
      m_passwordFile(QStringLiteral("servidor-password-file"), QString(), QStringLiteral("archivo")),
      m_password(QStringLiteral("servidor-password"), QString(), QStringLiteral("clave"))
{
}

void ServerOptions::addTo(QCommandLineParser &parser) const
{
    parser.addOptions({m_address, m_user, m_passwordStdin, m_passwordFile, m_password});
}

QString ServerOptions::help(const QString &database)
{
    return QStringLiteral("  --servidor postgresql://SERVIDOR[:PUERTO]/BASE\n"
                          "                           las tablas en esa base de datos de un servidor PostgreSQL,\n"
                          "                           %1\n"
                          "  --servidor-usuario USUARIO\n"
                          "                           el usuario del servidor (si se omite, el de la dirección o el del sistema)\n"
                          "  --servidor-password-stdin\n"
                          "                           lee la contraseña del servidor de la primera línea de la entrada estándar\n"
                          "  --servidor-password-file ARCHIVO\n"
                          "                           lee la contraseña del servidor de la primera línea de ARCHIVO\n"
                          "                           (el usuario y la contraseña se guardan en Servidor.ini, que solo lee el dueño)\n")
        .arg(database);
}

std::optional<serverSetting::Server> ServerOptions::read(const QCommandLineParser &parser, QString &error) const
{
    // Callers tell "no server named" from a mistake by this text, so nothing from an earlier step
    // may remain in it.
    error.clear();
    if (parser.isSet(m_password)) {
        error = QStringLiteral("La contraseña del servidor no se escribe en la línea de órdenes, donde otros usuarios la ven: "
                               "use --servidor-password-stdin o --servidor-password-file.");
        return std::nullopt;
    }
    if (parser.isSet(m_passwordStdin) && parser.isSet(m_passwordFile)) {
        error = QStringLiteral("Use --servidor-password-stdin o --servidor-password-file, no las dos.");
        return std::nullopt;
    }
    const bool login = parser.isSet(m_user) || parser.isSet(m_passwordStdin) || parser.isSet(m_passwordFile);
    // Without an address, a user or password option is a mistake; with none of them the error
    // stays empty.
    if (!parser.isSet(m_address)) {
        if (login)
            error = QStringLiteral("Las opciones del usuario y la contraseña del servidor van con --servidor.");
        return std::nullopt;
    }
    std::optional<serverSetting::Server> server = serverSetting::fromAddress(parser.value(m_address), parser.value(m_user), error);
    if (!server)
        return std::nullopt;
    // The secret is read last, once the address has been accepted, so a wrong address consumes no
    // standard input. Without either option the password stays as fromAddress left it.
    if (parser.isSet(m_passwordStdin) || parser.isSet(m_passwordFile)) {
        const std::optional<QString> line =
            commandSecret::read(parser, m_passwordStdin, m_passwordFile, QStringLiteral("contraseña del servidor"), error);
        if (!line)
            return std::nullopt;
        server->password = *line;
    }
    return server;
}

} // namespace dvk
