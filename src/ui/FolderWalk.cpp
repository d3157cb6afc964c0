/*
 * Keeps a drive index, a path and its folder list in step by sending each move through setPath,
 * which adds the final slash, picks the drive again if needed and reads the folders. open comes
 * first, since until then there is no path. Both it and chooseDrive set the drive before the path,
 * so that setPath can keep that choice.
 */
#include "FolderWalk.h"

#include <QDir>
#include <QFileInfo>

namespace dvk {

namespace {
QString withSeparator(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}
} // namespace

FolderWalk::FolderWalk(std::vector<Drive> drives) : m_drives(std::move(drives)) {}

void FolderWalk::open(QString &variable)
{
    if (!variable.isEmpty()) {
        const QFileInfo info(variable);
        // Symbolic links are resolved, so the drive is looked up for the real location.
        if (info.isDir())
            variable = withSeparator(info.canonicalFilePath());
        else
            variable.clear();
    }
    if (!variable.isEmpty()) {
        m_drive = driveOf(m_drives, variable);
        setPath(variable);
        return;
    }
    // With no drives this stays -1, which chooseDrive ignores.
    int start = int(m_drives.size()) - 1;
    for (size_t i = 0; i < m_drives.size(); ++i)
        if (m_drives[i].kind == Drive::Kind::Fixed) {
            start = int(i);
            break;
        }
    chooseDrive(start);
}

QString FolderWalk::currentRow() const
{
    if (m_drive >= 0 && m_path == m_drives[size_t(m_drive)].root)
        return m_path;
    QString row = m_path;
    row.chop(1);
    return row;
}

void FolderWalk::choose(int row)
{
    if (row <= 0) {
        const QString root = m_drive >= 0 ? m_drives[size_t(m_drive)].root : QStringLiteral("/");
        if (m_path.size() <= root.size())
            return setPath(m_path);   // a drive's root stays where it is
        // From "/home/docs/", chop gives "/home/docs", whose last slash is at 5, so left(6) gives
        // "/home/".
        QString up = m_path;
        up.chop(1);
        up = up.left(up.lastIndexOf(QLatin1Char('/')) + 1);
        return setPath(up);
    }
    // Row 1 is folder 0; a row past the end does nothing.
    if (row <= m_folders.size())
        setPath(m_path + m_folders[row - 1] + QLatin1Char('/'));
}

void FolderWalk::chooseDrive(int index)
{
    if (index < 0 || index >= int(m_drives.size()))
        return;
    m_drive = index;
    m_path = m_drives[size_t(index)].root;
    setPath(m_path);
}

void FolderWalk::setPath(const QString &path)
{
    m_path = withSeparator(path);
    // Walking into a volume mounted below the drive stays on that drive, so it can walk back up.
    if (m_drive < 0 || !m_path.startsWith(m_drives[size_t(m_drive)].root))
        m_drive = driveOf(m_drives, m_path);
    m_folders = QDir(m_path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
}

} // namespace dvk
