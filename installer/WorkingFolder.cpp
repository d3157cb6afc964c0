#include "WorkingFolder.h"

#include "OwnerKey.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace dvk::workingFolder {

QString settingFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("dorvika-sellado.conf"));
}

QString chosen()
{
    const QDir home = QDir::home();
    QString named = QSettings(settingFile(), QSettings::IniFormat).value(QStringLiteral("carpeta")).toString().trimmed();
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
