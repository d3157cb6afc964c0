/*
 * Turns a server location into its connection URI, table file and server table name, and renders
 * locations for messages without a password. The parser splits at the first "#", refuses a URI
 * that carries a password, and derives the table name from the file, with long names shortened to
 * fit the server. Nothing here connects to a server or keeps state.
 */
#include "PgLocation.h"

#include <QCryptographicHash>
#include <QUrl>
#include <QUrlQuery>

namespace dvk {

bool PgLocation::isPg(const QString &location)
{
    return location.startsWith(QLatin1String("postgresql://")) || location.startsWith(QLatin1String("postgres://"));
}

QString PgLocation::shown(const QString &location)
{
    const qsizetype hash = location.indexOf(QLatin1Char('#'));
    // The URI is parsed without its "#" part, which goes back on unaltered at the end.
    const QUrl url(hash < 0 ? location : location.left(hash));
    QUrlQuery query(url);
    for (const auto &[key, value] : query.queryItems())
        if (key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0)
            query.removeAllQueryItems(key);
    QUrl clean = url;
    clean.setQuery(query);
    return clean.toString(QUrl::RemovePassword) + (hash < 0 ? QString() : location.mid(hash));
}

QString PgLocation::serverName(const QString &name)
{
    constexpr int longest = 63;   // the server's limit, beyond which it cuts names silently
    if (name.toUtf8().size() <= longest)
        return name;
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex().left(8));
    // A cut name keeps 54 characters: 63 less the 8 hash digits and the underscore. parse passes
    // ASCII only, so characters and bytes agree.
    return name.left(longest - hash.size() - 1) + QLatin1Char('_') + hash;
}

std::optional<PgLocation> PgLocation::parse(const QString &location, QString &error)
{
    const qsizetype hash = location.indexOf(QLatin1Char('#'));
    if (!isPg(location) || hash < 0 || hash == location.size() - 1) {
        error = QStringLiteral("la ubicación del servidor no nombra la tabla");
        return std::nullopt;
    }
    PgLocation at;
    at.server = location.left(hash);
    at.file = location.mid(hash + 1);
    const QUrl url(at.server);
    if (!url.isValid()) {
        error = QStringLiteral("la dirección del servidor no es válida");
        return std::nullopt;
    }
    if (!url.password().isEmpty() || url.query().contains(QLatin1String("password"), Qt::CaseInsensitive)) {
        error = QStringLiteral("la dirección del servidor no puede llevar la contraseña");
        return std::nullopt;
    }
    QString base = at.file;
    const qsizetype slash = base.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    // A dot counts only after the last slash: in "a.b/c" it belongs to the folder and stays.
    if (dot > slash)
        base.truncate(dot);
    QString name;
    for (const QChar c : base.toLower())
        name += (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                    ? c
                    : QLatin1Char('_');
    // The prefix is reserved for the system's own tables, such as dvk_tables; a file in a folder
    // "dvk" meets it too.
    if (name.isEmpty() || name.startsWith(QLatin1String("dvk_"))) {
        error = QStringLiteral("la ubicación del servidor no nombra la tabla");
        return std::nullopt;
    }
    at.table = serverName(name);
    return at;
}

} // namespace dvk
