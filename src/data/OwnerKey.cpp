#include "OwnerKey.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRandomGenerator>
#include <QSettings>

namespace dvk::ownerKey {
namespace {

constexpr int rounds = 20000;

QByteArray digest(const QByteArray &salt, const QString &password)
{
    QByteArray value = salt + password.toUtf8();
    for (int i = 0; i < rounds; ++i)
        value = QCryptographicHash::hash(value + salt, QCryptographicHash::Sha256);
    return value.toHex();
}

} // namespace

QString derive(const QString &password)
{
    QByteArray salt(16, Qt::Uninitialized);
    for (char &c : salt)
        c = char(QRandomGenerator::system()->bounded(256));
    const QByteArray hexSalt = salt.toHex();
    return QStringLiteral("sha256:%1:%2").arg(QString::fromLatin1(hexSalt), QString::fromLatin1(digest(hexSalt, password)));
}

QString settingFile(const QString &workingFolder)
{
    return QDir(workingFolder).filePath(QStringLiteral("Instalacion.ini"));
}

QString read(const QString &workingFolder)
{
    QSettings s(settingFile(workingFolder), QSettings::IniFormat);
    return s.value(QStringLiteral("Propietario/Clave")).toString();
}

bool write(const QString &workingFolder, const QString &key)
{
    QSettings s(settingFile(workingFolder), QSettings::IniFormat);
    s.setValue(QStringLiteral("Propietario/Clave"), key);
    s.sync();
    return s.status() == QSettings::NoError;
}

} // namespace dvk::ownerKey
