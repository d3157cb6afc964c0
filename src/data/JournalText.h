#pragma once

#include "Journal.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace dvk {

namespace journal {

// Entries that change no record: what the clerk was asked and answered, a
// period liquidated, a working folder restored from an archive.
inline const QString asked = QStringLiteral("pregunta");
inline const QString liquidated = QStringLiteral("liquidación");
inline const QString restored = QStringLiteral("restauración");

// The details such entries carry, as the fields of a change.
namespace detail {
inline const QString QUESTION = QStringLiteral("PREGUNTA");
inline const QString ANSWER = QStringLiteral("RESPUESTA");
inline const QString ARCHIVE = QStringLiteral("RESPALDO");
inline const QString ARCHIVE_MADE = QStringLiteral("HECHO");
inline const QString INSTALLATION = QStringLiteral("INSTALACION");
} // namespace detail

// Whether the entry is an add, change or delete of its record.
bool changesRecord(const JournalEntry &entry);

// The entry's time as stored, with its offset; invalid when unreadable.
QDateTime timeOf(const JournalEntry &entry);
// "19/12/2026 09:56:36", the entry's own local time.
QString timeText(const JournalEntry &entry);
// "Alta", "Modificación", "Pregunta".
QString actionText(const QString &action);
// "Recibos Autos", "Categorías": a journaled table as the clerk knows it.
QString tableText(const QString &table);

// A field as its form names it ("Base Imponible"); a field no form shows keeps its name.
QString fieldLabel(const QString &table, const QString &field);
// A value as the lists show it: amounts with two decimals and grouped
// thousands, dates dd/mm/yyyy, CUITs with their dashes; a side that does not
// exist is empty.
QString valueText(const QString &table, const QString &field, const std::optional<QString> &stored);
// One line per field: "Base Imponible: 150,000.00 → 200,000.00" on a change,
// "Base Imponible: 150,000.00" on an add or delete (fields left empty are not told).
QStringList changeLines(const JournalEntry &entry);

} // namespace journal
} // namespace dvk
