/*
 * Converts a backup's manifest to JSON and back, and counts the receipts it lists. toJson() writes
 * what fromJson() reads, so a key changed in one must change in the other. Reading is all or
 * nothing: a manifest is returned once its program mark, registry code, date and each file entry
 * have passed, otherwise nullopt. The receipt counts come from the record counts stored per file,
 * without opening a table.
 */
#include "BackupManifest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace dvk {

namespace {
// Written by toJson() and compared exactly by fromJson(): changing it makes archives already
// written unreadable.
const QString program = QStringLiteral("Dorvika Sellado");

bool isReceiptFile(const QString &path)
{
    return path.startsWith(QLatin1String("AUTOS/SELLADOS/")) || path.startsWith(QLatin1String("MOTOS/SELLADOS/"));
}
} // namespace

// The name after the folder has 1 to 64 characters and cannot start with a dot or hyphen. The
// pattern alone would let "General/a..b" through, so ".." is refused separately. ArchiveRestore
// joins these paths to the working folder and renames files there, so the folder list also limits
// what a restore can touch.
bool isTableFilePath(const QString &path)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(General|AUTOS/SELLADOS|MOTOS/SELLADOS)/[A-Za-z0-9_][A-Za-z0-9_.-]{0,63}$"));
    return pattern.match(path).hasMatch() && !path.contains(QLatin1String(".."));
}

QByteArray BackupManifest::toJson() const
{
    QJsonArray list;
    for (const File &f : files) {
        QJsonObject counts;
        for (const auto &[table, n] : f.records)
            counts.insert(table, double(n));
        QJsonObject file{{QStringLiteral("path"), f.path},
                         {QStringLiteral("size"), double(f.size)},
                         {QStringLiteral("sha256"), f.sha256},
                         {QStringLiteral("records"), counts}};
        // Left out when unset, so that reading back tells a file without a journal from one with
        // zero entries.
        if (f.journalEntries)
            file.insert(QStringLiteral("journal"), QJsonObject{{QStringLiteral("entries"), double(*f.journalEntries)},
                                                               {QStringLiteral("lastHash"), f.journalHash}});
        list.append(file);
    }
    QJsonObject root{{QStringLiteral("program"), program},
                           {QStringLiteral("version"), version},
                           {QStringLiteral("registryCode"), int(registryCode)},
                           {QStringLiteral("registryName"), registryName},
                           {QStringLiteral("createdAt"), createdAt.toString(Qt::ISODate)},
                           {QStringLiteral("files"), list}};
    if (!ownerKey.isEmpty())
        root.insert(QStringLiteral("ownerKey"), ownerKey);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<BackupManifest> BackupManifest::fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("program")).toString() != program)
        return std::nullopt;
    BackupManifest m;
    m.version = root.value(QStringLiteral("version")).toString();
    // A missing or non-numeric code becomes -1 and is refused. The upper bound keeps the cast
    // below from wrapping: 70000 would turn into 4464.
    const int code = root.value(QStringLiteral("registryCode")).toInt(-1);
    if (code < 0 || code > 65535)
        return std::nullopt;
    m.registryCode = std::uint16_t(code);
    m.registryName = root.value(QStringLiteral("registryName")).toString();
    m.createdAt = QDateTime::fromString(root.value(QStringLiteral("createdAt")).toString(), Qt::ISODate);
    if (!m.createdAt.isValid())
        return std::nullopt;
    m.ownerKey = root.value(QStringLiteral("ownerKey")).toString();
    for (const QJsonValue &v : root.value(QStringLiteral("files")).toArray()) {
        const QJsonObject o = v.toObject();
        File f;
        f.path = o.value(QStringLiteral("path")).toString();
        f.size = std::int64_t(o.value(QStringLiteral("size")).toDouble(-1));
        f.sha256 = o.value(QStringLiteral("sha256")).toString();
        // One bad entry refuses the whole manifest, as a shortened list would pass for the full
        // data set. A missing size reads as -1 and fails here.
        if (!isTableFilePath(f.path) || f.size < 0 || f.sha256.size() != 64)
            return std::nullopt;
        const QJsonObject counts = o.value(QStringLiteral("records")).toObject();
        for (auto it = counts.begin(); it != counts.end(); ++it)
            f.records[it.key()] = std::int64_t(it.value().toDouble());
        if (const QJsonValue journal = o.value(QStringLiteral("journal")); journal.isObject()) {
            f.journalEntries = std::int64_t(journal.toObject().value(QStringLiteral("entries")).toDouble());
            f.journalHash = journal.toObject().value(QStringLiteral("lastHash")).toString();
        }
        m.files.push_back(std::move(f));
    }
    // Also catches a missing "files" key, which reads as an empty array.
    if (m.files.empty())
        return std::nullopt;
    return m;
}

std::int64_t BackupManifest::receiptCount() const
{
    return receiptCount(QStringLiteral("AUTOS")) + receiptCount(QStringLiteral("MOTOS"));
}

// The slash is added so that the whole folder name has to match. Files with no "records" count add
// nothing: counts of 120 and 30 plus one without give 150.
std::int64_t BackupManifest::receiptCount(const QString &competenceFolder) const
{
    std::int64_t n = 0;
    for (const File &f : files)
        if (isReceiptFile(f.path) && f.path.startsWith(competenceFolder + QLatin1Char('/'))) {
            const auto it = f.records.find(QStringLiteral("records"));
            if (it != f.records.end())
                n += it->second;
        }
    return n;
}

} // namespace dvk
