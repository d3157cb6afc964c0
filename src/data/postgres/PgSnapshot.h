#pragma once

#include "StoreSnapshot.h"
#include "sqlite/SqliteSnapshot.h"

namespace dvk {

// A working folder's tables on a PostgreSQL server, as the backup sees
// them. A backup is one REPEATABLE READ READ ONLY transaction over every
// table of this system and the journal, each table written into a table
// file as the table layer lays one out, with its journal chain: so the
// archive is the same whatever engine made it, and every check of a copy
// is the table files' own. A restore replaces every table's records and
// chain in one transaction, the tables locked against everybody.
class PgSnapshot final : public StoreSnapshot {
public:
    PgSnapshot(QString workingFolder, QString server);

    QStringList tables() override;
    QByteArray changeMark() override;
    StepOutcome take(const QString &into, std::vector<Taken> &taken, const Report &report) override;
    QStringList storedParts(const QString &) override { return {}; }
    void release() override {}
    StepOutcome replaceAll(const QString &from, const QStringList &tables, const Report &report) override;

    CopyCheck checkCopy(const QString &copy, bool whole, const std::atomic<bool> *stop) const override
    {
        return m_copies.checkCopy(copy, whole, stop);
    }
    QString strictProblem(const QString &copy, const QString &table) const override
    {
        return m_copies.strictProblem(copy, table);
    }
    std::optional<QString> ownerKeyOf(const QString &copy, QString &error) const override
    {
        return m_copies.ownerKeyOf(copy, error);
    }
    QString setOwnerKey(const QString &copy, const QString &key) const override { return m_copies.setOwnerKey(copy, key); }
    std::optional<double> numberIn(const QString &copy, const QString &field, const QString &keyField,
                                   const QString &keyValue) const override
    {
        return m_copies.numberIn(copy, field, keyField, keyValue);
    }
    CopyJournal journalOf(const QString &copy, const std::atomic<bool> *stop) const override
    {
        return m_copies.journalOf(copy, stop);
    }

private:
    QString m_server;
    SqliteSnapshot m_copies;
};

} // namespace dvk
