#pragma once

#include "OutputFile.h"
#include "Result.h"

#include <QString>

namespace dvk {

// A text-line file for someone else to read: one record a line, Windows-1252,
// CR LF, trailing blanks removed. Lines go to a temporary file that takes the
// final name only on commit, so a failed or cancelled run leaves nothing.
class LineFile {
public:
    explicit LineFile(const QString &fileName, int lineWidth = 120);

    Result open();
    // Fails on a character outside Windows-1252, a line wider than the file's
    // record, or a write error; nothing more is written after a failure.
    Result append(const QString &line);
    // `count` lines already as the file holds them: Windows-1252, each
    // within the record's width, without trailing blanks, ended by CR LF.
    Result appendLines(const QByteArray &lines, std::int64_t count);
    Result commit(OutputFile::Commit kind = OutputFile::Commit::Final);
    // After a commit: the earlier file of that name back, or none.
    Result revert() { return m_file.revert(); }
    void cancel();

    const QString &fileName() const { return m_file.fileName(); }
    std::int64_t lineCount() const { return m_lines; }
    // After a commit: whether an earlier file of that name was replaced.
    bool replacedEarlier() const { return m_file.replacedEarlier(); }

private:
    StandardMessage failure(StdMsg id, const QString &error) const;

    OutputFile m_file;
    int m_lineWidth;
    bool m_opened = false;
    bool m_failed = false;
    std::int64_t m_lines = 0;
};

} // namespace dvk
