#pragma once

#include "Result.h"

#include <QSaveFile>
#include <QString>
#include <memory>

namespace dvk {

// A text-line file for someone else to read: one record a line, Windows-1252,
// CR LF, trailing blanks removed. Lines go to a temporary file that takes the
// final name only on commit, so a failed or cancelled run leaves nothing.
class LineFile {
public:
    explicit LineFile(const QString &fileName, int lineWidth = 120);
    ~LineFile();

    Result open();
    // Fails on a character outside Windows-1252, a line wider than the file's
    // record, or a write error; nothing more is written after a failure.
    Result append(const QString &line);
    Result commit();
    void cancel();

    const QString &fileName() const { return m_fileName; }

private:
    StandardMessage failure(StdMsg id, const QString &error) const;

    QString m_fileName;
    int m_lineWidth;
    std::unique_ptr<QSaveFile> m_file;
    bool m_failed = false;
};

} // namespace dvk
