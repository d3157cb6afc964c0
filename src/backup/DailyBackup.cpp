#include "DailyBackup.h"

#include "OutputFile.h"
#include "StoreSnapshot.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace dvk {

namespace {

const QString ownNames = QStringLiteral("Respaldo-\?\?\?\?\?\?\?\?-\?\?\?\?\?\?.zip");

QStringList archives(const QString &workingFolder)
{
    return QDir(DailyBackup::folder(workingFolder)).entryList({ownNames}, QDir::Files, QDir::Name | QDir::Reversed);
}

// Two closes within a second keep both archives: the later takes the next free second.
QString freeName(const QString &folder)
{
    QDateTime when = QDateTime::currentDateTime();
    for (;;) {
        const QString name = when.toString(QStringLiteral("'Respaldo-'yyyyMMdd-HHmmss'.zip'"));
        if (!QFileInfo::exists(QDir(folder).filePath(name)))
            return name;
        when = when.addSecs(1);
    }
}

} // namespace

QString DailyBackup::folder(const QString &workingFolder)
{
    return QDir(workingFolder).filePath(QStringLiteral("Respaldos"));
}

QString DailyBackup::markFile(const QString &workingFolder)
{
    return QDir(folder(workingFolder)).filePath(QStringLiteral(".ultimo-respaldo"));
}

QByteArray DailyBackup::dataMark(const QString &workingFolder, const QString &server)
{
    return storeSnapshotAt(workingFolder, server)->changeMark();
}

bool DailyBackup::due(const QString &workingFolder, const QString &server)
{
    if (archives(workingFolder).isEmpty())
        return true;
    QFile last(markFile(workingFolder));
    if (!last.open(QIODevice::ReadOnly))
        return true;
    return last.readAll() != dataMark(workingFolder, server);
}

BackupResult DailyBackup::make(const BackupSource &source, Progress *progress)
{
    // Taken before the copies: a change while they are made shows at the next close.
    const QByteArray mark = dataMark(source.workingFolder, source.server);
    BackupResult result = BackupRun::make(source, folder(source.workingFolder), freeName(folder(source.workingFolder)), progress);
    if (!result.outcome.isDone())
        return result;
    OutputFile recorded(markFile(source.workingFolder));
    if (recorded.open().isDone() && recorded.write(mark).isDone())
        recorded.commit();   // without it the next close makes one more archive, no harm
    // The names sort by their date; only the program's own are counted.
    const QStringList all = archives(source.workingFolder);
    for (qsizetype i = kept; i < all.size(); ++i)
        QFile::remove(QDir(folder(source.workingFolder)).filePath(all[i]));
    return result;
}

} // namespace dvk
