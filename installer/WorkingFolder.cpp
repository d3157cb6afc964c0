#include "WorkingFolder.h"

#include "OwnerKey.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QStandardPaths>

namespace dvk::workingFolder {

QString settingFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("dorvika-sellado.conf"));
}

namespace {

// The value as the clerk wrote it: QSettings would split it at commas and
// read backslashes as escapes.
QString namedFolder()
{
    QFile file(settingFile());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && line.left(equals).trimmed() == QLatin1String("carpeta"))
            return line.mid(equals + 1).trimmed();
    }
    return {};
}

} // namespace

QString chosen()
{
    const QDir home = QDir::home();
    QString named = namedFolder();
    if (named.isEmpty())
        return home.filePath(QStringLiteral("DorvikaSellado"));
    if (named == QLatin1String("~"))
        return home.path();
    if (named.startsWith(QLatin1String("~/")))
        named = named.mid(2);
    return QDir::cleanPath(home.absoluteFilePath(named));
}

State state(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.exists() && !info.isSymLink())
        return State::Missing;
    // The owner key setting is what the installer writes into every working folder.
    return info.isDir() && QFileInfo::exists(ownerKey::settingFile(folder)) ? State::Installed : State::Foreign;
}

} // namespace dvk::workingFolder
