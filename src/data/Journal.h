#pragma once

#include "Record.h"
#include "TableDef.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace dvk {

// One change of one record, as the journal of its store keeps it. Every
// text is stored as it stands here; the hash covers all of them.
struct JournalEntry {
    std::int64_t number = 0;   // 1, 2, ... in its store
    QString when;              // local date and time with its offset: 2026-12-19T09:56:36-03:00
    QString station;           // the host name
    QString user;              // the operating-system user
    QString procedure;         // the window or procedure that wrote
    QString table;             // the declaration's name: "Recibos"
    QString recordKey;         // "NRORECIBO=123"
    QString action;            // journal::added, changed or deleted
    QString changes;           // JSON: [{"campo":..,"antes":..,"despues":..}], texts as stored
    QString previousHash;      // hex SHA-256 of the entry before; empty for the first
    QString hash;              // hex SHA-256 over the content and previousHash
};

// Where a store's journal stands: its last entry's number and hash.
struct JournalHead {
    std::int64_t entries = 0;
    QString lastHash;
    bool operator==(const JournalHead &) const = default;
};

// Which entries to read. Empty texts and unset dates do not filter.
struct JournalFilter {
    QString table;
    QString recordKey;
    QString station;
    QDate from;                // on the entry's own local date
    QDate to;
    bool oldestFirst = false;  // newest first unless set
};

// One field of a change; a side that does not exist (before an add, after
// a delete) is null.
struct JournalChange {
    QString field;
    std::optional<QString> before;
    std::optional<QString> after;
};

namespace journal {

inline const QString added = QStringLiteral("alta");
inline const QString changed = QStringLiteral("modificación");
inline const QString deleted = QStringLiteral("baja");

// A value as the journal keeps it: the plain text of an amount, a date as
// yyyy-MM-dd (empty for none), a real in its shortest exact form.
QString storedText(const FieldValue &value);
// The record's readable key: its first unique key (else its first), "NRORECIBO=123",
// parts joined by ", ". What the journal files a record under.
QString recordKey(const Record &record);
// The fields that differ (all of them when one side is missing).
std::vector<JournalChange> changesBetween(const Record *before, const Record *after);
QString changesText(const std::vector<JournalChange> &changes);
std::vector<JournalChange> parseChanges(const QString &text);

// The hash an entry must carry: SHA-256 over every text of it, each with its
// length, and its number.
QString hashOf(const JournalEntry &entry);

// A new entry after `head`, stamped now with this station, user and procedure.
JournalEntry entryAfter(const JournalHead &head, const QString &table, const QString &recordKey,
                        const QString &action, const std::vector<JournalChange> &changes);

QString station();
QString systemUser();

} // namespace journal

// The window or procedure that the journal names for the writes of this
// thread while the scope lives; scopes nest, the innermost names.
class JournalScope {
public:
    explicit JournalScope(const QString &procedure);
    ~JournalScope();
    JournalScope(const JournalScope &) = delete;
    JournalScope &operator=(const JournalScope &) = delete;

    // The innermost scope's name, or "Programa" when none is set.
    static QString current();

private:
    QString m_previous;
    bool m_hadPrevious;
};

// Where a journal's chain breaks, if it does.
struct JournalBreak {
    enum class Kind { Edited, Removed, Inserted, Broken };
    Kind kind = Kind::Broken;
    std::int64_t number = 0;   // the entry at fault (for Removed, the first missing)
    QString text;              // Spanish, naming the entry
};

// Walks entries in order, one at a time, and tells where the chain breaks.
// Each entry is held until the next is seen, to tell an insert from an edit.
class JournalChainCheck {
public:
    // false once a break is found: nothing more need be read.
    bool add(const JournalEntry &entry);
    // After the last entry.
    std::optional<JournalBreak> finish();
    JournalHead head() const { return m_head; }

private:
    std::optional<JournalBreak> judge(const JournalEntry &entry, const JournalEntry *next);

    JournalHead m_head;                   // of the entries accepted so far
    QString m_beforeLast;                 // the hash before the last accepted
    std::optional<JournalEntry> m_held;
    std::optional<JournalBreak> m_break;
};

} // namespace dvk
