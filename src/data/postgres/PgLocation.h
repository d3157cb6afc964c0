#pragma once

#include <QString>
#include <optional>

namespace dvk {

// A table on a PostgreSQL server: "postgresql://HOST:PORT/DB?OPTIONS#General/Peri2026.DVK".
// Before "#" the server, as libpq reads a connection URI; after it the
// table file's place in the working folder, which names the table on the
// server: folders and name, without the extension, in lower case, every
// other character an underscore ("general_peri2026", "autos_sellados_rec2026").
// A location is shown in messages, so it never carries a password.
struct PgLocation {
    QString server;   // the connection URI
    QString file;     // "General/Peri2026.DVK"
    QString table;    // "general_peri2026"

    static bool isPg(const QString &location);
    // The location as messages may show it: never a password, even one typed into it.
    static QString shown(const QString &location);
    // nullopt with `error` set when the location cannot name a table.
    static std::optional<PgLocation> parse(const QString &location, QString &error);
    // A server name of at most 63 bytes: longer ones end in a hash of the whole.
    static QString serverName(const QString &name);
};

} // namespace dvk
