#pragma once

#include "Journal.h"
#include "StepOutcome.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace dvk {

// The data of a working folder as the backup and the restore see it: a set
// of tables, each named by where the working folder keeps it ("General/
// Rubros.DVK", "/" between folders), copied out at one moment and put back
// whole. A copy is the engine's own dump of one table, made under a folder
// of the caller's at the table's name; the caller packs, hashes and unpacks
// it without reading it. Copies are checked and changed only through here.
//
// Every function on a copy reads or writes that copy alone and keeps no
// state: several threads may run them at once, each on its own copy.
class StoreSnapshot {
public:
    using Counts = std::map<QString, std::int64_t>;   // records per stored table of a copy
    // The share of the work done (0..1); false once it is to stop there.
    using Report = std::function<bool(double)>;

    struct Taken {
        QString table;
        Counts records;   // as of the moment the copy holds
    };

    // What a check of a copy found.
    struct CopyCheck {
        enum class Found { Sound, Unreadable, Damaged };
        Found found = Found::Sound;
        QString reason;    // why it does not open, or what is wrong, in the clerk's words
        QString damage;    // unless sound, what is wrong with it taken as a damaged copy
        std::optional<Counts> records;   // when sound and counted
    };

    // What the journal a copy carries proves.
    struct CopyJournal {
        bool kept = false;                    // the copy has one; a file laid out before has none
        JournalHead head;                     // as far as its chain holds
        std::optional<JournalBreak> broken;
        QString error;                        // it could not be read: why
        // The head the copy proves: none without a journal, or with one not whole.
        std::optional<JournalHead> provenHead() const
        {
            if (!kept || broken || !error.isEmpty())
                return std::nullopt;
            return head;
        }
    };

    virtual ~StoreSnapshot() = default;
    StoreSnapshot(const StoreSnapshot &) = delete;
    StoreSnapshot &operator=(const StoreSnapshot &) = delete;

    // --- The working folder's data.

    // Its tables now, in a stable order.
    virtual QStringList tables() = 0;
    // Changes whenever a table's data may have changed, whoever changed it.
    virtual QByteArray changeMark() = 0;
    // Every table held at one moment before the first is copied, then each
    // copied under `into`: what others save meanwhile is wholly in or out.
    virtual StepOutcome take(const QString &into, std::vector<Taken> &taken, const Report &report) = 0;
    // What the store keeps of `table` in the working folder, relative to it,
    // in the order they are set aside (the table itself last); empty for a
    // table kept elsewhere. The restore's journal moves them.
    virtual QStringList storedParts(const QString &table) = 0;
    // Lets go of what this process holds on tables nobody has open, before
    // their data is replaced.
    virtual void release() = 0;
    // For tables kept elsewhere (no storedParts): puts the copies under
    // `from`, each at its table's name, in place of the data of `tables`,
    // and drops every other table of the store, all at once or not at all.
    // Table files are put in by the restore's journal instead.
    virtual StepOutcome replaceAll(const QString &from, const QStringList &tables, const Report &report) = 0;

    // --- A copy at `copy` (a path under the caller's folder).

    // Every page and record read back, with the records counted; `whole`
    // also checks every index against its table. Stops once `stop` is set.
    virtual CopyCheck checkCopy(const QString &copy, bool whole, const std::atomic<bool> *stop) const = 0;
    // The copy checked as strictly as the table layer opens `table`, and for
    // the rules of its records the program relies on (declared types, no two
    // records on one unique key). What is wrong; empty when nothing. The
    // owner key is not judged here.
    virtual QString strictProblem(const QString &copy, const QString &table) const = 0;
    // The owner key digest the copy carries (empty when it has none);
    // nullopt, with `error` said, when it does not open.
    virtual std::optional<QString> ownerKeyOf(const QString &copy, QString &error) const = 0;
    // Gives the copy `key` as its owner key digest; what failed, empty when done.
    virtual QString setOwnerKey(const QString &copy, const QString &key) const = 0;
    // The number in `field` of the record whose `keyField` is `keyValue`;
    // nullopt when the copy has none or cannot be read.
    virtual std::optional<double> numberIn(const QString &copy, const QString &field, const QString &keyField,
                                           const QString &keyValue) const = 0;
    // Walks the chain of the copy's journal, oldest first, every entry hashed.
    // Stops, with `error` said, once `stop` is set.
    virtual CopyJournal journalOf(const QString &copy, const std::atomic<bool> *stop) const = 0;

protected:
    StoreSnapshot() = default;
};

// The store of the working folder at `workingFolder`, as the backup sees it:
// its table files, or its tables on the server `server` names (the server's
// part of a table's location, "postgresql://HOST:PORT/DB") when given.
std::unique_ptr<StoreSnapshot> storeSnapshotAt(const QString &workingFolder, const QString &server = {});
// The server's part of a table's location; empty for a table file.
QString storeServerOf(const QString &location);

} // namespace dvk
