#include "Installer.h"

#include "Control.h"
#include "OwnerKey.h"
#include "Table.h"
#include "Tables.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

// Resources of a static library are registered by hand, outside any namespace.
static void initInstallerResources() { Q_INIT_RESOURCE(installer); }

namespace dvk {
namespace {

const char *const dataFolders[] = {"General", "AUTOS/SELLADOS", "MOTOS/SELLADOS", "ATER", "fondos"};

QString randomPassword()
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString password;
    for (int i = 0; i < 8; ++i)
        password += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet) - 1)]);
    return password;
}

QString addSettings(Table &t, const QString &mark, double code, const QString &name, double year)
{
    t.clearBuffer();
    t.buffer().setText(field::settings::DORVIKA, mark);
    t.buffer().setReal(field::settings::CODIGO, code);
    t.buffer().setText(field::settings::REGISTRO, name);
    t.buffer().setReal(field::settings::ANO, year);
    const Result r = t.add();
    return r.isDone() ? QString() : r.error().errorText;
}

// The emblems of the settlement form; the office may put its own in their place.
const char *const logos[] = {"LogoRegistro.png", "LogoAgencia.png"};

} // namespace

QString install(const InstallOptions &options)
{
    const QString folder = QDir::cleanPath(QDir(options.folder).absolutePath());
    if (QFileInfo::exists(folder))
        return QStringLiteral("La carpeta %1 ya existe: no se modifica.").arg(folder);
    if (options.carCode > 32000 || options.motorcycleCode <= 32000)
        return QStringLiteral("El código del registro de autos debe ser hasta 32000 y el de motos mayor que 32000.");
    QDir root;
    for (const char *sub : dataFolders)
        if (!root.mkpath(QDir(folder).filePath(QString::fromLatin1(sub))))
            return QStringLiteral("No se pudo crear la carpeta %1.").arg(QDir(folder).filePath(QString::fromLatin1(sub)));

    const QString key = ownerKey::derive(options.password.isEmpty() ? randomPassword() : options.password);
    if (!ownerKey::write(folder, key))
        return QStringLiteral("No se pudo escribir %1.").arg(ownerKey::settingFile(folder));

    const double year = options.year > 0 ? options.year : QDate::currentDate().year();
    Table settings(tableDef(TableId::Dorvika));
    const OpenOutcome opened = settings.open(QDir(folder).filePath(fileNames::settings()), key);
    if (!opened.opened())
        return QStringLiteral("No se pudo crear la tabla de datos del registro: %1").arg(opened.fatal->errorText);
    QString error = addSettings(settings, QStringLiteral("*"), options.carCode,
                                QStringLiteral("REGISTRO SECCIONAL (COMPLETAR NOMBRE)"), year);
    if (error.isEmpty())
        error = addSettings(settings, QStringLiteral("&"), options.motorcycleCode,
                            QStringLiteral("REGISTRO SECCIONAL MOTOS (COMPLETAR NOMBRE)"), year);
    if (!error.isEmpty())
        return QStringLiteral("No se pudieron grabar los datos del registro: %1").arg(error);

    initInstallerResources();
    for (const char *logo : logos) {
        const QString target = QDir(folder).filePath(QString::fromLatin1(logo));
        if (!QFile::copy(QStringLiteral(":/installer/") + QString::fromLatin1(logo), target)
            || !QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner))
            return QStringLiteral("No se pudo escribir %1.").arg(target);
    }
    return {};
}

} // namespace dvk
