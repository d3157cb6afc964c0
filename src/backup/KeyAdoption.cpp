#include "KeyAdoption.h"

#include "SqliteFile.h"

#include <QDir>

namespace dvk::keyAdoption {

namespace {
const QString ownerName = QStringLiteral("owner");
}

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

StepOutcome adopt(const QString &folder, const std::vector<BackupManifest::File> &files, const QString &key)
{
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
