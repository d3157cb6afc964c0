#pragma once

#include "ServerSetting.h"

#include <QString>
#include <optional>

namespace dvk {

// What a new installation starts with; the clerk edits the registry data later.
struct InstallOptions {
    QString folder;
    QString password;          // empty: a random one, never shown
    QString ownerKey;          // a digest kept from another installation (its backup's); empty: from the password
    double carCode = 1;        // the car registry
    double motorcycleCode = 32001;
    double year = 0;           // 0: the current year
    QString defaults;          // files laid into the new folder; empty: the program's own
    bool shareWithGroup = false;   // the owner's group may read and write the data too
    std::optional<serverSetting::Server> server;   // the tables on this server's database: empty, or this installation's
};

// What every new installation keeps to, the first-start dialog's fields and
// the installer's options alike: the car registry up to 32000, the
// motorcycle registry above it, a working year of four figures.
namespace installLimits {
constexpr int carCodeMin = 1;
constexpr int carCodeMax = 32000;
constexpr int motorcycleCodeMin = 32001;
constexpr int motorcycleCodeMax = 99999;
constexpr int yearMin = 1900;
constexpr int yearMax = 2999;
} // namespace installLimits

// Why these codes and year cannot be installed, in Spanish; empty when they
// can. A code or year that is no whole number (NaN included) is refused.
QString refusal(const InstallOptions &options);

// The working year a new installation gets from these options.
int workingYear(const InstallOptions &options);

// Lays out a new working folder: its data folders, the default files, the
// owner key setting and the two registry-settings records. An existing folder is never touched,
// and nothing is made for options refusal() refuses. With a server, the
// folder also keeps the server setting, and the working year's tables are
// laid out on the server's database, which must hold no table at all, or
// be this installation's already (same owner key, from the same owner
// password): then the folder is one more station on the tables there.
// Returns an empty text on success, otherwise what went wrong, in Spanish.
QString install(const InstallOptions &options);

} // namespace dvk
