#pragma once

#include "Session.h"

#include <QString>
#include <optional>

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

    // The name of the first entry of the CUIT; nullopt when there is none
    // (a directory that cannot be read counts as not having it).
    std::optional<QString> nameOf(const QString &cuit);

    // Adds an entry when the directory does not have the CUIT yet; an entry
    // that exists is never changed. True when the entry was added.
    bool addIfMissing(const QString &cuit, const QString &name);

private:
    Table &table();

    Session &m_session;
};

} // namespace dvk
