#include "TableError.h"

#include "OutputFile.h"
#include "SqliteFile.h"

#include <cerrno>

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

namespace dvk {

QString tableErrorText(const std::exception &e)
{
    if (const auto *sqlite = dynamic_cast<const SQLite::Exception *>(&e)) {
        // The reasons a clerk can act on, in Spanish; the rest as the store gives them.
        QString reason = QString::fromUtf8(sqlite->getErrorStr());
        switch (sqlite->getErrorCode() & 0xFF) {
        case SQLITE_FULL: reason = OutputFile::reason(ENOSPC); break;
        case SQLITE_READONLY: reason = QStringLiteral("La tabla no puede escribirse"); break;
        case SQLITE_BUSY: reason = QStringLiteral("La tabla está en uso por otro proceso"); break;
        // A damaged or unreadable file is said as the backup says it.
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_CANTOPEN:
        case SQLITE_IOERR:
        case SQLITE_NOMEM:
        case SQLITE_PERM: reason = SqliteFile::reason(sqlite->getErrorCode()); break;
        default: break;
        }
        return QStringLiteral("%1 (%2)").arg(reason, QString::number(sqlite->getErrorCode()));
    }
    return QString::fromUtf8(e.what());
}

int tableErrorCode(const std::exception &e)
{
    if (const auto *sqlite = dynamic_cast<const SQLite::Exception *>(&e))
        return sqlite->getErrorCode();
    return SQLITE_ERROR;
}

} // namespace dvk
