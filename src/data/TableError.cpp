/*
 * Turns a caught exception into text and a code: an SQLite::Exception, recognised by its dynamic
 * type, gives its own, any other gives what() and the general SQLITE_ERROR.
 */
#include "TableError.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

namespace dvk {

QString tableErrorText(const std::exception &e)
{
    if (const auto *sqlite = dynamic_cast<const SQLite::Exception *>(&e))
        return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(sqlite->getErrorStr()), QString::number(sqlite->getErrorCode()));
    return QString::fromUtf8(e.what());
}

int tableErrorCode(const std::exception &e)
{
    if (const auto *sqlite = dynamic_cast<const SQLite::Exception *>(&e))
        return sqlite->getErrorCode();
    return SQLITE_ERROR;
}

} // namespace dvk
