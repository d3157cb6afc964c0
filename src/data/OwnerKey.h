#pragma once

#include <QString>

namespace dvk {

// The owner password never travels in the clear: the installation keeps only
// a salted digest of it, every table file records that digest, and a file
// opens only under the digest it was made with.
namespace ownerKey {

// A new digest of the password with a fresh random salt: "sha256:<salt>:<digest>".
QString derive(const QString &password);
// Whether the key is the digest of this password.
bool matches(const QString &key, const QString &password);

// The installation setting, in the working folder: "Instalacion.ini".
QString settingFile(const QString &workingFolder);
QString read(const QString &workingFolder);                 // empty when missing
// The key, or why there is none ("no existe", "no puede leerse", "no tiene
// la clave de propietario") for a message that names the setting file.
QString read(const QString &workingFolder, QString &problem);
// Written readable by the owner only (and the group, where the working folder is the group's).
bool write(const QString &workingFolder, const QString &key);

} // namespace ownerKey
} // namespace dvk
