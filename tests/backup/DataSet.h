#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <map>
#include <sqlite3.h>

// What a working folder's tables hold, and whole copies of a folder: the
// crash tests and bench/faults compare a folder with the data sets it may
// be left with.
namespace dataSet {

// Every row of every table file, in stored order, per file.
inline std::map<QString, QStringList> of(const QString &folder)
{
    std::map<QString, QStringList> all;
    for (const QString &sub : {QStringLiteral("General"), QStringLiteral("AUTOS/SELLADOS"), QStringLiteral("MOTOS/SELLADOS")}) {
        const QDir dir(QDir(folder).filePath(sub));
        for (const QString &name : dir.entryList({QStringLiteral("*.DVK"), QStringLiteral("*.TPS")}, QDir::Files)) {
            QStringList &rows = all[sub + QLatin1Char('/') + name];
            sqlite3 *db = nullptr;
            sqlite3_open_v2(QFile::encodeName(dir.filePath(name)).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT * FROM records ORDER BY rowid", -1, &st, nullptr) != SQLITE_OK)
                rows << QStringLiteral("(unreadable)");
            while (st && sqlite3_step(st) == SQLITE_ROW) {
                QStringList values;
                for (int c = 0; c < sqlite3_column_count(st); ++c)
                    values << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
                rows << values.join(QLatin1Char('|'));
            }
            sqlite3_finalize(st);
            sqlite3_close(db);
        }
    }
    return all;
}

// Empties `folder` and copies every file and folder of `from` into it, hidden ones too.
inline bool copy(const QString &from, const QString &folder)
{
    QDirIterator old(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    while (old.hasNext()) {
        const QFileInfo entry(old.next());
        if (entry.isDir() ? !QDir(entry.filePath()).removeRecursively() : !QFile::remove(entry.filePath()))
            return false;
    }
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString target = QDir(folder).filePath(QDir(from).relativeFilePath(entry.filePath()));
        if (entry.isDir() ? !QDir().mkpath(target) : !(QDir().mkpath(QFileInfo(target).path()) && QFile::copy(entry.filePath(), target)))
            return false;
    }
    return true;
}

} // namespace dataSet
