#pragma once

#include "BackupRun.h"

#include <QByteArray>

namespace dvk {

class Progress;

// The backup the program makes by itself when it closes, into Respaldos/ of
// the working folder, whenever the data changed since the last one; the
// newest ten are kept.
class DailyBackup {
public:
    static constexpr int kept = 10;
    static QString folder(const QString &workingFolder);
    // Whether the data changed since the last archive was made.
    static bool due(const QString &workingFolder, const QString &server = {});
    // Makes it and then drops the oldest beyond ten.
    static BackupResult make(const BackupSource &source, Progress *progress);

    // What the last archive was made of, beside the archives.
    static QString markFile(const QString &workingFolder);
    // A cheap sign of change, as the store gives it.
    static QByteArray dataMark(const QString &workingFolder, const QString &server = {});
};

} // namespace dvk
