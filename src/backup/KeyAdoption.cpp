/*
 * Gives the unpacked files of an archive this installation's owner key, after two checks that only
 * read. The settings record must hold the expected registry code, and the files must all carry one
 * and the same key. Rewriting starts once both pass, so an archive refused by them keeps its
 * unpacked files as they were.
 */
#include "KeyAdoption.h"

#include "Control.h"
#include "StoreSnapshot.h"
#include "Tables.h"

#include <QDir>

namespace dvk::keyAdoption {

namespace {

// The car registry's code as the settings record "*" holds it; -1 when it cannot be read.
double storedRegistryCode(const StoreSnapshot &store, const QString &settingsCopy)
{
    // -1 can never equal a registry code, which is an unsigned 16-bit number.
    return store.numberIn(settingsCopy, field::settings::CODIGO, field::settings::DORVIKA, QStringLiteral("*")).value_or(-1);
}

} // namespace

QString commonKey(const QString &folder, const std::vector<BackupManifest::File> &files, QString &problem)
{
    problem.clear();
    QString common;
    const std::unique_ptr<StoreSnapshot> store = storeSnapshotAt(folder);
    for (const BackupManifest::File &f : files) {
        QString error;
        const std::optional<QString> key = store->ownerKeyOf(QDir(folder).filePath(f.path), error);
        if (!key) {
            problem = QStringLiteral("%1 no abre: %2").arg(f.path, error);
            return {};
        }
        if (key->isEmpty()) {
            problem = QStringLiteral("%1 no tiene clave de propietario").arg(f.path);
            return {};
        }
        // Empty `common` means no file was read yet, which works because empty keys were refused
        // above. With keys A, A, B the third file is the one named.
        if (!common.isEmpty() && *key != common) {
            // One archive is one installation's: a mixture is not adopted whole.
            problem = QStringLiteral("sus archivos son de distintas instalaciones (%1)").arg(f.path);
            return {};
        }
        common = *key;
    }
    return common;
}

StepOutcome adopt(const QString &folder, const std::vector<BackupManifest::File> &files, const QString &key,
                  std::uint16_t registryCode)
{
    const std::unique_ptr<StoreSnapshot> store = storeSnapshotAt(folder);
    const double stored = storedRegistryCode(*store, QDir(folder).filePath(fileNames::settings()));
    // Every 16-bit code is exact in a double, so comparing for equality loses nothing.
    if (stored != double(registryCode))
        return StepOutcome::failed(
            stored < 0 ? QStringLiteral("El respaldo no tiene los datos del registro (%1)").arg(fileNames::settings())
                       : QStringLiteral("El respaldo tiene los datos del registro %1, no de este registro (%2)")
                             .arg(stored)
                             .arg(registryCode));
    QString problem;
    const QString current = commonKey(folder, files, problem);
    if (current.isEmpty())
        return StepOutcome::failed(QStringLiteral("El respaldo no se puede tomar para esta instalación: %1").arg(problem));
    if (current == key)
        return StepOutcome::done();
    // Stops at the first failure: the files before it already carry the new key, so the folder may
    // then hold two keys and commonKey would refuse it.
    for (const BackupManifest::File &f : files)
        if (const QString error = store->setOwnerKey(QDir(folder).filePath(f.path), key); !error.isEmpty())
            return StepOutcome::failed(QStringLiteral("No se pudo preparar %1 para esta instalación: %2").arg(f.path, error));
    return StepOutcome::done();
}

} // namespace dvk::keyAdoption
