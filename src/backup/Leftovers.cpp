#include "Leftovers.h"
#include "RestoreJournal.h"

#include "ProcessOwner.h"
#include "TableFileModes.h"
#include "WorkingFolderLock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace dvk::leftovers {

namespace {

constexpr const char *copiesPrefix = "dorvika-";
constexpr const char *restorePrefix = ".recuperando-";

// A name made before the owner was written into it is judged by its age:
// no run of the program writes one file for a whole day.
bool untouchedForADay(const QFileInfo &info)
{
    return info.lastModified().secsTo(QDateTime::currentDateTime()) > 24 * 3600;
}

bool ownerGone(const QRegularExpressionMatch &m)
{
    return processOwner::of(m.captured(1).toLongLong(), m.captured(2).toLongLong(), m.captured(3))
           == processOwner::State::Gone;
}

} // namespace

void removeOutputsIn(const QString &folder)
{
    // "<name>.<owner>-<random>.tmp", with libzip's own ".XXXXXX" or a kept ".anterior" after it.
    static const QRegularExpression owned(QStringLiteral("^.+\\.%1-[0-9a-f]+\\.tmp(\\.[^.]+)?$").arg(QLatin1String(processOwner::pattern)));
    static const QRegularExpression ownerless(QStringLiteral("^.+\\.[0-9a-f]{1,6}\\.tmp(\\.[^.]+)?$"));
    const QDir dir(folder);
    for (const QFileInfo &info : dir.entryInfoList({QStringLiteral("*.tmp"), QStringLiteral("*.tmp.*")}, QDir::Files | QDir::Hidden)) {
        const QString name = info.fileName();
        const QRegularExpressionMatch m = owned.match(name);
        if (m.hasMatch() ? ownerGone(m) : (ownerless.match(name).hasMatch() && untouchedForADay(info)))
            QFile::remove(info.absoluteFilePath());
    }
}

void removeNewTablesIn(const QString &folder)
{
    // "<table file>.nuevo-<owner>-<n>": a table file being laid out before it takes its name.
    static const QRegularExpression owned(QStringLiteral("^.+\\.nuevo-%1-\\d+$").arg(QLatin1String(processOwner::pattern)));
    for (const QFileInfo &info : QDir(folder).entryInfoList({QStringLiteral("*.nuevo-*")}, QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch m = owned.match(info.fileName());
        if (m.hasMatch() && ownerGone(m))
            QFile::remove(info.absoluteFilePath());
    }
}

void removeTemporaryCopies()
{
    static const QRegularExpression owned(QStringLiteral("^%1%2-.+$").arg(QLatin1String(copiesPrefix), QLatin1String(processOwner::pattern)));
    // Before owners were named, the copies took the program's name alone.
    QStringList names{QLatin1String(copiesPrefix) + QLatin1Char('*')};
    if (!QCoreApplication::applicationName().isEmpty())
        names << QCoreApplication::applicationName() + QStringLiteral("-??????");
    const QDir temp(QDir::tempPath());
    for (const QFileInfo &info : temp.entryInfoList(names, QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (info.isSymLink())
            continue;
        const QRegularExpressionMatch m = owned.match(info.fileName());
        const bool gone = m.hasMatch() ? ownerGone(m)
                                       : QDir(info.absoluteFilePath()).exists(QStringLiteral("General")) && untouchedForADay(info);
        if (gone)
            QDir(info.absoluteFilePath()).removeRecursively();
    }
}

void removeRestoreFolders(const QString &workingFolder)
{
    const QDir dir(workingFolder);
    const QFileInfoList found =
        dir.entryInfoList({QLatin1String(restorePrefix) + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    // A pending journal still needs what its folder holds to finish or undo the restore.
    if (found.isEmpty() || RestoreJournal::pending(workingFolder))
        return;
    // A copy checking an archive holds the folder shared until it is done.
    WorkingFolderLock lock(workingFolder);
    if (!lock.takeAlone())
        return;
    for (const QFileInfo &info : found)
        if (!info.isSymLink())
            QDir(info.absoluteFilePath()).removeRecursively();
}

void keepNewestSafetyArchives(const QString &workingFolder)
{
    const QDir dir(workingFolder);
    // The names sort by their date.
    const QStringList all = dir.entryList({QStringLiteral("Respaldo-anterior-\?\?\?\?\?\?\?\?-\?\?\?\?\?\?.zip")}, QDir::Files,
                                          QDir::Name | QDir::Reversed);
    for (qsizetype i = safetyArchivesKept; i < all.size(); ++i)
        QFile::remove(dir.filePath(all[i]));
}

void removeAt(const QString &workingFolder)
{
    removeRestoreFolders(workingFolder);
    removeOutputsIn(workingFolder);
    for (const QString &sub : tableFileModes::outputFolders())
        removeOutputsIn(QDir(workingFolder).filePath(sub));
    for (const char *tables : {"General", "AUTOS/SELLADOS", "MOTOS/SELLADOS"})
        removeNewTablesIn(QDir(workingFolder).filePath(QLatin1String(tables)));
    removeTemporaryCopies();
    keepNewestSafetyArchives(workingFolder);
}

void removeBeforeBackup(const QString &workingFolder, const QString &destinationFolder)
{
    removeOutputsIn(destinationFolder);
    removeTemporaryCopies();
    keepNewestSafetyArchives(workingFolder);
}

QString temporaryCopiesTemplate()
{
    return QDir(QDir::tempPath()).filePath(QLatin1String(copiesPrefix) + processOwner::mark() + QStringLiteral("-XXXXXX"));
}

} // namespace dvk::leftovers
