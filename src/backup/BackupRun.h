#pragma once

#include "BackupManifest.h"
#include "StepOutcome.h"

namespace dvk {

class Progress;

// Who makes the backup: the working folder and what the manifest says of it.
struct BackupSource {
    QString workingFolder;
    QString version;
    std::uint16_t registryCode = 0;
    QString registryName;
    QString ownerKey;   // the digest the table files carry, for the manifest
    QString server = {};   // the server's part of the tables' locations; empty for table files
};

struct BackupResult {
    StepOutcome outcome;
    QString archive;            // where the verified archive is, once done
    BackupManifest manifest;
};

// One whole backup: a snapshot of every table file, packed under a temporary
// name in the destination folder, read back from there and verified, and only
// then renamed over `archiveName`. Whatever else happens, nothing is left in
// the folder and an older archive of that name stays as it was.
class BackupRun {
public:
    static constexpr const char *archiveName = "Respaldo.zip";

    static BackupResult make(const BackupSource &source, const QString &destinationFolder,
                             const QString &archiveFileName, Progress *progress);

    // A folder as the clerk typed it: trailing blanks dropped, a final
    // separator or not. Empty when nothing is left.
    static QString folderOf(const QString &typed);
    // Why a folder cannot take an archive, empty when it can.
    static QString unusableFolder(const QString &folder);
};

} // namespace dvk
