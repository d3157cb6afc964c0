#include "LineFile.h"

#include "Text.h"

namespace dvk {

LineFile::LineFile(const QString &fileName, int lineWidth) : m_fileName(fileName), m_lineWidth(lineWidth) {}

LineFile::~LineFile()
{
    cancel();
}

StandardMessage LineFile::failure(StdMsg id, const QString &error) const
{
    StandardMessage m;
    m.id = id;
    m.file = m_fileName;
    m.errorText = error;
    return m;
}

Result LineFile::open()
{
    m_file = std::make_unique<QSaveFile>(m_fileName);
    m_failed = false;
    if (!m_file->open(QIODevice::WriteOnly)) {
        const QString error = QStringLiteral("%1 (%2)").arg(m_file->errorString()).arg(int(m_file->error()));
        m_file.reset();
        return Result::failed(failure(StdMsg::OpenError, error));
    }
    return Result::done();
}

Result LineFile::append(const QString &line)
{
    if (!m_file || m_failed)
        return Result::failed(failure(StdMsg::TableNotOpen, {}));
    QByteArray bytes;
    try {
        const QString value = text::trimmed(line);
        text::check(value, m_lineWidth);
        bytes = text::toWindows1252(value);
    } catch (const TextError &e) {
        m_failed = true;
        return Result::failed(failure(StdMsg::AddError, QString::fromUtf8(e.what())));
    }
    bytes += "\r\n";
    if (m_file->write(bytes) != bytes.size()) {
        m_failed = true;
        return Result::failed(failure(StdMsg::AddError, QStringLiteral("%1 (%2)").arg(m_file->errorString()).arg(int(m_file->error()))));
    }
    return Result::done();
}

Result LineFile::commit()
{
    if (!m_file || m_failed)
        return Result::failed(failure(StdMsg::AddError, QStringLiteral("archivo no completado")));
    const bool ok = m_file->commit();
    const QString error = QStringLiteral("%1 (%2)").arg(m_file->errorString()).arg(int(m_file->error()));
    m_file.reset();
    if (!ok)
        return Result::failed(failure(StdMsg::AddError, error));
    return Result::done();
}

void LineFile::cancel()
{
    if (m_file)
        m_file->cancelWriting();
    m_file.reset();
}

} // namespace dvk
