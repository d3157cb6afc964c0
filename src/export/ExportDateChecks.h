#pragma once

#include "Date.h"
#include "OwnMessage.h"

#include <vector>

namespace dvk {

// The checks of the export dialog's dates, in the order the clerk meets
// them: incomplete, reversed, of different years, more than 7 days apart.
// The agency export runs all four, the spreadsheet export the first three.
class ExportDateChecks {
public:
    struct Raised {
        OwnMessage message;
        bool mayGoOn;   // "&Acepta" (button 1) goes on; otherwise the only way is to correct
    };

    // Every check the dates raise; none after one that can only be corrected.
    // A range that need not be a week (the spreadsheet's) skips the last check.
    static std::vector<Raised> raisedBy(Date from, Date to, bool oneWeek = true);
};

} // namespace dvk
