#pragma once

#include "BackupManifest.h"
#include "BackupRun.h"
#include "StepOutcome.h"

#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace dvk {

class Progress;

// Puts the data of an archive back into the working folder, in two steps.
// check() reads and verifies the whole archive, unpacking it beside the
// working files, and refuses another installation's; nothing is touched.
// replace(), once the caller has closed every connection to the tables,
// keeps the current data as a safety archive, then renames the unpacked
// files in; on a failure midway the previous files go back where they were.
class ArchiveRestore {
public:
    // How a file is moved; a test puts a failing one in.
    using Rename = std::function<bool(const QString &from, const QString &to)>;

    ArchiveRestore(BackupSource installation, QString ownerKey);
    ~ArchiveRestore();

    StepOutcome check(const QString &archive, Progress *progress);
    const BackupManifest &manifest() const { return m_manifest; }

    StepOutcome replace(Progress *progress);
    // The safety archive of the data as it was, once replace() made it.
    const QString &safetyArchive() const { return m_safetyArchive; }

    void setRename(Rename rename) { m_rename = std::move(rename); }

    // An archive of this registry from another installation is refused;
    // adopted, its files take this installation's key before the checks.
    void setAdoptOtherInstallation(bool adopt) { m_adopt = adopt; }
    // After a check refused only for that: the archive's files carry another key.
    bool fromOtherInstallation() const { return m_otherInstallation; }

    static QString safetyArchiveName(const QDateTime &when);

private:
    struct Moved {
        QString from;
        QString to;
    };
    bool move(const QString &from, const QString &to, std::vector<Moved> &done);
    bool undo(std::vector<Moved> &done);

    BackupSource m_installation;
    QString m_ownerKey;
    std::unique_ptr<QTemporaryDir> m_staging;
    BackupManifest m_manifest;
    QString m_safetyArchive;
    Rename m_rename;
    bool m_adopt = false;
    bool m_otherInstallation = false;
};

} // namespace dvk
