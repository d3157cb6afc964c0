#pragma once

#include <QString>
#include <QStringList>

namespace dvk {

// What a database of the server holds before an installation lays its
// tables there or a program starts on it: the tables of this system
// (named in dvk_tables) with their owner keys, and any other table.
struct PgDatabaseSurvey {
    bool laidOut = false;         // dvk_tables is there
    QStringList ours;             // tables named in dvk_tables
    QStringList owners;           // every owner key of those, once each
    QStringList foreign;          // tables of something else
    QStringList withRecords;      // of ours, those holding a record

    bool empty() const { return !laidOut && foreign.isEmpty(); }
    // Whether every table of this system there belongs to `ownerKey`.
    bool ownedBy(const QString &ownerKey) const { return owners.isEmpty() || owners == QStringList{ownerKey}; }
};

namespace pgDatabase {

// Throws PgError when the server cannot be reached or refuses the login.
PgDatabaseSurvey survey(const QString &server);

} // namespace pgDatabase
} // namespace dvk
