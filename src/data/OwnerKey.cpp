/*
 * Turns the owner password into a salted, repeated SHA-256 digest, checks passwords against it and
 * keeps it in an INI file. derive() and matches() share digest(), so both must pass it the salt in
 * the same form. The read() functions and write() only carry the finished key and never see the
 * password.
 */
#include "OwnerKey.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>

namespace dvk::ownerKey {
namespace {

// Not recorded in the key: with another count, matches() would refuse every key derived before.
constexpr int rounds = 20000;

QByteArray digest(const QByteArray &salt, const QString &password)
{
    QByteArray value = salt + password.toUtf8();
    // The salt enters each round again, and each round needs the result of the one before.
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
    // The salt goes into the digest as its 32 hexadecimal characters, not as the 16 raw bytes,
    // because matches() has only that text to work from.
    const QByteArray hexSalt = salt.toHex();
    return QStringLiteral("sha256:%1:%2").arg(QString::fromLatin1(hexSalt), QString::fromLatin1(digest(hexSalt, password)));
}

bool matches(const QString &key, const QString &password)
{
    const QStringList parts = key.split(QLatin1Char(':'));
    // Hexadecimal text holds no colon, so a well-formed key splits into exactly three parts;
    // anything else, an empty key included, matches no password.
    return parts.size() == 3 && parts[0] == QLatin1String("sha256")
           && parts[2].toLatin1() == digest(parts[1].toLatin1(), password);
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

QString read(const QString &workingFolder, QString &problem)
{
    const QFileInfo file(settingFile(workingFolder));
    problem.clear();
    // Checked before QSettings is used, which treats a missing file as empty settings and reports
    // no error.
    if (!file.exists())
        problem = QStringLiteral("no existe");
    else if (!file.isReadable() || !QFile(file.filePath()).open(QIODevice::ReadOnly))
        problem = QStringLiteral("no puede leerse");
    if (!problem.isEmpty())
        return {};
    QSettings s(file.filePath(), QSettings::IniFormat);
    const QString key = s.value(QStringLiteral("Propietario/Clave")).toString();
    if (s.status() != QSettings::NoError)
        problem = QStringLiteral("no puede leerse");
    else if (key.isEmpty())
        problem = QStringLiteral("no tiene la clave de propietario");
    return problem.isEmpty() ? key : QString();
}

bool write(const QString &workingFolder, const QString &key)
{
    const QString name = settingFile(workingFolder);
    {
        QSettings s(name, QSettings::IniFormat);
        s.setValue(QStringLiteral("Propietario/Clave"), key);
        s.sync();
        if (s.status() != QSettings::NoError)
            return false;
    }
    // Gives mode 0660 where the group may write in the working folder, otherwise 0600.
    const bool group = QFileInfo(workingFolder).permissions() & QFileDevice::WriteGroup;
    return QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                           | (group ? QFileDevice::ReadGroup | QFileDevice::WriteGroup : QFileDevice::Permissions()));
}

} // namespace dvk::ownerKey
