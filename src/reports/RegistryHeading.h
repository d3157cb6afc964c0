#pragma once

#include "Result.h"

#include <QString>

namespace dvk {

class Session;

// The registry's number and name that head every report: always those of
// the car settings record, also in motorcycle reports.
struct RegistryHeading {
    double code = 0;
    QString name;

    // Opens the settings table on the session and reads the car record; a
    // missing record leaves the heading blank.
    static Result read(Session &session, RegistryHeading &into);
};

} // namespace dvk
