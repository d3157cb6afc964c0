#pragma once

#include "Session.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace dvk {

// The receipt forms' use of the CUIT directory `BaseCuit`: find the name of a
// CUIT and add the name typed for a CUIT not there yet. Entries are found by
// the first 13 characters of the CUIT, the width of the directory's field.
// Works on the session's handle and buffer of the directory.
class CuitDirectory {
public:
    explicit CuitDirectory(Session &session);

    // The directory's form of a CUIT: its first 13 characters.
    static QString keyOf(const QString &cuit);

    // The name of the first entry of the CUIT, staged entries first; nullopt
    // when there is none (a directory that cannot be read counts as not having it).
    std::optional<QString> nameOf(const QString &cuit);

    // Adds an entry when the directory does not have the CUIT yet; an entry
    // that exists is never changed. True when the entry was added.
    bool addIfMissing(const QString &cuit, const QString &name);

    // The same entry kept aside, to be written with the receipt it came
    // with (see Additions); nameOf finds it meanwhile. True when staged.
    bool stage(const QString &cuit, const QString &name);
    void dropStaged() { m_staged.clear(); }

    // The staged entries written in one transaction of the directory, held
    // open until commit(): a receipt's store commits it once the receipt is
    // stored, so the receipt and the names it adds are written together.
    // Not committed, nothing is added and the entries stay staged. A
    // directory that cannot be written never stops the store.
    class Additions {
    public:
        explicit Additions(CuitDirectory &directory);
        ~Additions();
        void commit();
        Additions(const Additions &) = delete;
        Additions &operator=(const Additions &) = delete;

    private:
        CuitDirectory &m_directory;
        std::unique_ptr<Table::Transaction> m_transaction;
    };

private:
    Table &table();
    std::optional<QString> storedName(const QString &key);
    // The entry as the directory would hold it; nullopt when its fields cannot.
    std::optional<Record> entry(const QString &cuit, const QString &name);

    Session &m_session;
    std::vector<Record> m_staged;
};

} // namespace dvk
