#pragma once

#include "StoreSnapshot.h"

namespace dvk {

// The working folder's table files as one snapshot: each held by a read
// transaction at the same moment, copied through SQLite's online backup
// into a file of its own, without -wal or -shm beside it. The copies are
// table files, checked as SQLite checks a file and as the table layer
// opens one.
class SqliteSnapshot final : public StoreSnapshot {
public:
    explicit SqliteSnapshot(QString workingFolder) : m_folder(std::move(workingFolder)) {}

    QStringList tables() override;
    QByteArray changeMark() override;
    StepOutcome take(const QString &into, std::vector<Taken> &taken, const Report &report) override;
    QStringList storedParts(const QString &table) override;
    void release() override;
    StepOutcome replaceAll(const QString &from, const QStringList &tables, const Report &report) override;

    CopyCheck checkCopy(const QString &copy, bool whole, const std::atomic<bool> *stop) const override;
    QString strictProblem(const QString &copy, const QString &table) const override;
    std::optional<QString> ownerKeyOf(const QString &copy, QString &error) const override;
    QString setOwnerKey(const QString &copy, const QString &key) const override;
    std::optional<double> numberIn(const QString &copy, const QString &field, const QString &keyField,
                                   const QString &keyValue) const override;
    CopyJournal journalOf(const QString &copy, const std::atomic<bool> *stop) const override;

private:
    QString m_folder;
};

} // namespace dvk
