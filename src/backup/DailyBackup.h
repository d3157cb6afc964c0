#pragma once

#include "BackupRun.h"

#include <QDate>

namespace dvk {

class Progress;

// The backup the program makes by itself at its first close of each day,
// into Respaldos/ of the working folder, keeping the newest ten.
class DailyBackup {
public:
    static constexpr int kept = 10;
    static QString folder(const QString &workingFolder);
    // Whether today's archive is still to be made.
    static bool due(const QString &workingFolder, const QDate &today);
    // Makes it and then drops the oldest beyond ten.
    static BackupResult make(const BackupSource &source, Progress *progress);
};

} // namespace dvk
