/*
 * Puts the head of a copy's proven journal into its manifest entry, and later compares a journal
 * read from the copy with that head, passing entries that carry none.
 */
#include "JournalProof.h"

namespace dvk::journalProof {

void record(BackupManifest::File &file, const StoreSnapshot::CopyJournal &journal)
{
    // Both fields are set together, so an old head is cleared when the copy proves none.
    const std::optional<JournalHead> head = journal.provenHead();
    file.journalEntries = head ? std::optional<std::int64_t>(head->entries) : std::nullopt;
    file.journalHash = head ? head->lastHash : QString();
}

bool carriesHead(const BackupManifest::File &file) { return file.journalEntries.has_value(); }

QString mismatch(const BackupManifest::File &file, const StoreSnapshot::CopyJournal &journal)
{
    if (!carriesHead(file))
        return {};
    if (!journal.error.isEmpty())
        return QStringLiteral("no se pudo leer el historial de %1: %2").arg(file.path, journal.error);
    if (!journal.kept)
        return QStringLiteral("falta el historial de %1").arg(file.path);
    if (journal.broken)
        return QStringLiteral("el historial de %1 fue alterado: %2").arg(file.path, journal.broken->text);
    // Counts come before the hash to tell the kind of change: against a manifest of 120, 118
    // entries means cut and 125 means added.
    const std::int64_t expected = *file.journalEntries;
    if (journal.head.entries < expected)
        return QStringLiteral("el historial de %1 fue recortado: tiene %2 entradas y el manifiesto registra %3")
            .arg(file.path)
            .arg(journal.head.entries)
            .arg(expected);
    if (journal.head.entries > expected)
        return QStringLiteral("el historial de %1 tiene entradas agregadas: tiene %2 y el manifiesto registra %3")
            .arg(file.path)
            .arg(journal.head.entries)
            .arg(expected);
    // Equal counts can still hide rewritten entries; the last hash tells them apart.
    if (journal.head.lastHash != file.journalHash)
        return QStringLiteral("el historial de %1 no es el del manifiesto: su última entrada no coincide").arg(file.path);
    return {};
}

} // namespace dvk::journalProof
