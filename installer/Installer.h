#pragma once

#include <QString>

namespace dvk {

// What a new installation starts with; the clerk edits the registry data later.
struct InstallOptions {
    QString folder;
    QString password;          // empty: a random one, never shown
    QString ownerKey;          // a digest kept from another installation (its backup's); empty: from the password
    double carCode = 1;        // up to 32000: the car registry
    double motorcycleCode = 32001;
    double year = 0;           // 0: the current year
    QString defaults;          // files laid into the new folder; empty: the program's own
    bool shareWithGroup = false;   // the owner's group may read and write the data too
};

// The working year a new installation gets from these options.
int workingYear(const InstallOptions &options);

// Lays out a new working folder: its data folders, the default files, the
// owner key setting and the two registry-settings records. An existing folder is never touched.
// Returns an empty text on success, otherwise what went wrong, in Spanish.
QString install(const InstallOptions &options);

} // namespace dvk
