#include "KeyAdoption.h"

#include "Control.h"
#include "SqliteFile.h"
#include "Tables.h"

#include <QDir>
#include <sqlite3.h>

namespace dvk::keyAdoption {

namespace {

const QString ownerName = QStringLiteral("owner");

// The car registry's code as the settings record "*" holds it; -1 when it cannot be read.
double storedRegistryCode(const QString &settingsFile)
{
    SqliteFile db;
    if (!db.open(settingsFile, SqliteFile::Mode::Check))
        return -1;
    const QByteArray sql = QStringLiteral("SELECT %1 FROM records WHERE %2 = ?")
                               .arg(field::settings::CODIGO, field::settings::DORVIKA)
                               .toUtf8();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db.handle(), sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        return -1;
    sqlite3_bind_text(st, 1, "*", 1, SQLITE_STATIC);
    const double code = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_double(st, 0) : -1;
    sqlite3_finalize(st);
    return code;
}

} // namespace

QString commonKey(const QString &folder, const std::vector<BackupManifest::File> &files, QString &problem)
{
    problem.clear();
    QString common;
    for (const BackupManifest::File &f : files) {
        SqliteFile db;
        if (!db.open(QDir(folder).filePath(f.path), SqliteFile::Mode::Check)) {
            problem = QStringLiteral("%1 no abre: %2").arg(f.path, db.error());
            return {};
        }
        const QString key = db.metaValue(ownerName);
        if (key.isEmpty()) {
            problem = QStringLiteral("%1 no tiene clave de propietario").arg(f.path);
            return {};
        }
        if (!common.isEmpty() && key != common) {
            // One archive is one installation's: a mixture is not adopted whole.
            problem = QStringLiteral("sus archivos son de distintas instalaciones (%1)").arg(f.path);
            return {};
        }
        common = key;
    }
    return common;
}

StepOutcome adopt(const QString &folder, const std::vector<BackupManifest::File> &files, const QString &key,
                  std::uint16_t registryCode)
{
    const double stored = storedRegistryCode(QDir(folder).filePath(fileNames::settings()));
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
    for (const BackupManifest::File &f : files) {
        SqliteFile db;
        if (!db.open(QDir(folder).filePath(f.path), SqliteFile::Mode::Create) || !db.setMetaValue(ownerName, key)
            || !db.close())
            return StepOutcome::failed(
                QStringLiteral("No se pudo preparar %1 para esta instalación: %2").arg(f.path, db.error()));
    }
    return StepOutcome::done();
}

} // namespace dvk::keyAdoption
