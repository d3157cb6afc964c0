#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace dvk {

// What an archive says it holds, written into it as "manifest.json": who
// made it, when, and for every table file its size, digest and record counts.
struct BackupManifest {
    struct File {
        QString path;                               // relative to the working folder, "/" separated
        std::int64_t size = 0;
        QString sha256;                             // lower-case hex
        std::map<QString, std::int64_t> records;    // per table of the file
        // Where the file's journal stood (Table::journalHead()): its last
        // entry's number and hash, so the archive proves the journal it
        // carries. Absent for a file without one and in older archives.
        std::optional<std::int64_t> journalEntries;
        QString journalHash;
    };

    QString version;
    std::uint16_t registryCode = 0;
    QString registryName;
    QDateTime createdAt;
    // The installation's owner key digest as Instalacion.ini holds it (never
    // the password): what a new installation needs to open the files. Empty
    // in archives made before it was written.
    QString ownerKey;
    std::vector<File> files;

    static QString entryName() { return QStringLiteral("manifest.json"); }

    QByteArray toJson() const;
    // nullopt when the text is not a manifest of this program.
    static std::optional<BackupManifest> fromJson(const QByteArray &json);

    // The receipts held: the records of the car and motorcycle receipt files.
    std::int64_t receiptCount() const;
    // Those of one competence: the receipt files under "AUTOS/" or "MOTOS/".
    std::int64_t receiptCount(const QString &competenceFolder) const;
};

// Whether an archive entry names a table file where a working folder keeps
// one ("General/Rubros.DVK"): never an absolute path, a parent step or a
// folder of its own, so an archive cannot write outside the working folder.
bool isTableFilePath(const QString &path);

} // namespace dvk
