#include "DailyBackup.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace dvk {

namespace {
QStringList archives(const QString &workingFolder, const QString &pattern)
{
    return QDir(DailyBackup::folder(workingFolder)).entryList({pattern}, QDir::Files, QDir::Name | QDir::Reversed);
}
} // namespace

QString DailyBackup::folder(const QString &workingFolder)
{
    return QDir(workingFolder).filePath(QStringLiteral("Respaldos"));
}

bool DailyBackup::due(const QString &workingFolder, const QDate &today)
{
    return archives(workingFolder, today.toString(QStringLiteral("'Respaldo-'yyyyMMdd'-*.zip'"))).isEmpty();
}

BackupResult DailyBackup::make(const BackupSource &source, Progress *progress)
{
    const QString name = QDateTime::currentDateTime().toString(QStringLiteral("'Respaldo-'yyyyMMdd-HHmmss'.zip'"));
    BackupResult result = BackupRun::make(source, folder(source.workingFolder), name, progress);
    if (!result.outcome.isDone())
        return result;
    // The names sort by their date; only the program's own are counted.
    const QStringList all = archives(source.workingFolder, QStringLiteral("Respaldo-\?\?\?\?\?\?\?\?-\?\?\?\?\?\?.zip"));
    for (qsizetype i = kept; i < all.size(); ++i)
        QFile::remove(QDir(folder(source.workingFolder)).filePath(all[i]));
    return result;
}

} // namespace dvk
