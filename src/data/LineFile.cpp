/*
 * Writes text lines through an OutputFile and keeps track of whether the file may still be
 * completed. The order is open, then append or appendLines, then commit or cancel. The first
 * failed write or unusable line sets m_failed, after which appends and commit are refused until
 * open is called again.
 */
#include "LineFile.h"

#include "Text.h"

namespace dvk {

LineFile::LineFile(const QString &fileName, int lineWidth) : m_file(fileName), m_lineWidth(lineWidth) {}

StandardMessage LineFile::failure(StdMsg id, const QString &error) const
{
    StandardMessage m;
    m.id = id;
    m.file = m_file.fileName();
    m.errorText = error;
    return m;
}

Result LineFile::open()
{
    m_failed = false;
    m_lines = 0;
    const Result opened = m_file.open();
    m_opened = opened.isDone();
    return opened;
}

Result LineFile::append(const QString &line)
{
    if (!m_opened || m_failed)
        return Result::failed(failure(StdMsg::TableNotOpen, {}));
    QByteArray bytes;
    try {
        const QString value = text::trimmed(line);
        // The width is checked on the trimmed text, before CR LF is added, so neither trailing
        // blanks nor the line ending count towards it.
        text::check(value, m_lineWidth);
        bytes = text::toWindows1252(value);
    } catch (const TextError &e) {
        m_failed = true;
        return Result::failed(failure(StdMsg::AddError, QString::fromUtf8(e.what())));
    }
    bytes += "\r\n";
    if (const Result written = m_file.write(bytes); written.isFailed()) {
        m_failed = true;
        return written;
    }
    ++m_lines;
    return Result::done();
}

Result LineFile::appendLines(const QByteArray &lines, std::int64_t count)
{
    if (!m_opened || m_failed)
        return Result::failed(failure(StdMsg::TableNotOpen, {}));
    if (const Result written = m_file.write(lines); written.isFailed()) {
        m_failed = true;
        return written;
    }
    // The count is taken from the caller without looking at the bytes, so a wrong one makes
    // lineCount() wrong.
    m_lines += count;
    return Result::done();
}

Result LineFile::commit(OutputFile::Commit kind)
{
    if (!m_opened || m_failed)
        return Result::failed(failure(StdMsg::AddError, QStringLiteral("archivo no completado")));
    // Cleared before the commit, so whatever its outcome, further appends or a second commit are
    // refused.
    m_opened = false;
    return m_file.commit(kind);
}

void LineFile::cancel()
{
    m_opened = false;
    m_file.discard();
}

} // namespace dvk
