#pragma once

#include "BackupManifest.h"
#include "BackupRun.h"
#include "RestoreJournal.h"
#include "StepOutcome.h"

#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace dvk {

class Progress;

// Puts the data of an archive back into the working folder, in two steps.
// check() reads and verifies the whole archive, unpacking it beside the
// working files, opens every file as the table layer would and refuses
// another installation's; nothing is touched. replace(), once the caller has
// closed every connection to the tables, keeps the current data as a safety
// archive, writes the restore's journal, then sets the current table files
// aside (those the archive lacks too: the archive is the whole data set) and
// renames the unpacked files in. On a failure midway the previous files go
// back where they were; after a crash the next start settles the journal.
// Tables kept on a server are replaced there instead, by their store, in one
// transaction that leaves them as they were when it fails.
class ArchiveRestore {
public:
    using Rename = RestoreJournal::Rename;

    ArchiveRestore(BackupSource installation, QString ownerKey);
    ~ArchiveRestore();

    StepOutcome check(const QString &archive, Progress *progress);
    const BackupManifest &manifest() const { return m_manifest; }

    StepOutcome replace(Progress *progress);
    // The safety archive of the data as it was, once replace() made it.
    const QString &safetyArchive() const { return m_safetyArchive; }

    // Why the restore done could not be journaled; empty when it was.
    const QString &unjournaled() const { return m_unjournaled; }

    // Today's table files the archive has no copy of, set aside by replace().
    const QStringList &notInArchive() const { return m_notInArchive; }

    void setRename(Rename rename) { m_rename = std::move(rename); }
    void setBeforeStep(RestoreJournal::BeforeStep beforeStep) { m_beforeStep = std::move(beforeStep); }

    // An archive of this registry from another installation is refused;
    // adopted, its files take this installation's key before the checks.
    void setAdoptOtherInstallation(bool adopt) { m_adopt = adopt; }
    // After a check refused only for that: the archive's files carry another key.
    bool fromOtherInstallation() const { return m_otherInstallation; }

    static QString safetyArchiveName(const QDateTime &when);

private:
    RestoreJournal plan();
    StepOutcome replaceElsewhere();
    void step() const;
    // Whether the archive is another installation's, taken as this one's.
    bool adopted() const { return m_adopt && !m_manifest.ownerKey.isEmpty() && m_manifest.ownerKey != m_ownerKey; }

    BackupSource m_installation;
    QString m_ownerKey;
    std::unique_ptr<QTemporaryDir> m_staging;
    BackupManifest m_manifest;
    QString m_safetyArchive;
    QString m_archive;
    QString m_unjournaled;
    QStringList m_notInArchive;
    Rename m_rename;
    RestoreJournal::BeforeStep m_beforeStep;
    bool m_adopt = false;
    bool m_otherInstallation = false;
};

} // namespace dvk
