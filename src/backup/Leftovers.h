#pragma once

#include <QString>

namespace dvk {

// What killed runs of the program leave behind: the temporary files of its
// outputs and archives, new table files half laid out, the copies a backup makes in the system's temporary
// folder, a restore's unpacked folder, and more safety archives than are
// worth keeping. A leftover is removed only when no running copy owns it:
// its name carries its owner (ProcessOwner), and a restore's folder is
// removed only while no other copy works in the working folder.
namespace leftovers {

inline constexpr int safetyArchivesKept = 5;

// At start, once an interrupted restore has been settled: the working
// folder, its output folders and the temporary folder.
void removeAt(const QString &workingFolder);
// Before a backup: the destination folder and the temporary folder.
void removeBeforeBackup(const QString &workingFolder, const QString &destinationFolder);

// The temporary files of killed outputs in one folder (not below it).
void removeOutputsIn(const QString &folder);
// Table files a killed run was laying out, in one table folder.
void removeNewTablesIn(const QString &folder);
// Killed backups' copies in the system's temporary folder.
void removeTemporaryCopies();
// A restore's unpacked folders, while this process has the folder alone.
void removeRestoreFolders(const QString &workingFolder);
// The newest safety archives of the working folder, the rest removed.
void keepNewestSafetyArchives(const QString &workingFolder);

// The QTemporaryDir template of a backup's copies, with this process's mark.
QString temporaryCopiesTemplate();

} // namespace leftovers
} // namespace dvk
