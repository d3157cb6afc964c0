/*
 * Makes a new working folder and, when a server is given, lays out the working year's tables on
 * its database. install() checks the options and settles the owner key, then turns to the server,
 * and after that writes to disk: folders, default files, closed permissions, owner key, server
 * setting and finally the two registry records. Checks and steps mostly report with a text that is
 * empty for success, and the first failure ends the run. The owner key joins both halves: the
 * tables are opened with the same key the folder records.
 */
#include "Installer.h"

#include "Control.h"
#include "FileModes.h"
#include "OwnerKey.h"
#include "ProgramData.h"
#include "ServerSetting.h"
#include "postgres/PgConnection.h"
#include "postgres/PgDatabase.h"
#include "postgres/PgLocation.h"
#include "Table.h"
#include "Tables.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRandomGenerator>

namespace dvk {
namespace {

// Paths inside the working folder. Migration.cpp looks for the yearly tables in General,
// AUTOS/SELLADOS and MOTOS/SELLADOS under these same spellings, so a rename here has to be made
// there too.
const char *const dataFolders[] = {"General", "AUTOS/SELLADOS", "MOTOS/SELLADOS", "ATER", "Planillas", "Reportes", "fondos", "Respaldos"};

QString randomPassword()
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString password;
    // sizeof counts the closing zero byte, hence the - 1: the 57 characters give bounded(57), an
    // index from 0 to 56. Without it a zero byte could end up in the password.
    for (int i = 0; i < 8; ++i)
        password += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet) - 1)]);
    return password;
}

QString addSettings(Table &t, const QString &mark, double code, const QString &name, double year)
{
    // install() uses one Table for both registry records, so the buffer is emptied before the next
    // one is filled in.
    t.clearBuffer();
    t.buffer().setText(field::settings::DORVIKA, mark);
    t.buffer().setReal(field::settings::CODIGO, code);
    t.buffer().setText(field::settings::REGISTRO, name);
    t.buffer().setReal(field::settings::ANO, year);
    const Result r = t.add();
    return r.isDone() ? QString() : r.error().errorText;
}

// Every file of the defaults tree, at the same path in the new folder. A tree
// that is not there (a build without defaults) lays nothing.
QFileDevice::Permissions privateModes(bool group, bool folder)
{
    // A folder needs the execute bit to be entered; a file does not get it here. In octal, a file
    // ends up 0600, or 0660 with the group, and a folder 0700 or 0770; other users get nothing in
    // either case.
    QFileDevice::Permissions modes = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (folder)
        modes |= QFileDevice::ExeOwner;
    if (group)
        modes |= QFileDevice::ReadGroup | QFileDevice::WriteGroup | (folder ? QFileDevice::ExeGroup : QFileDevice::Permissions());
    return modes;
}

// The working folder and every folder under it, to the owner (and group) only.
bool closeFolders(const QString &folder, bool group)
{
    // Goes from the top down. The owner keeps read and execute on a folder whose modes were just
    // set, so the iterator can still walk into it.
    if (!QFile::setPermissions(folder, privateModes(group, true)))
        return false;
    QDirIterator folders(folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (folders.hasNext())
        if (!QFile::setPermissions(folders.next(), privateModes(group, true)))
            return false;
    return true;
}

// A file's path relative to `defaults` is kept under `folder`: General/x.txt there becomes
// General/x.txt here, with its folders made on the way. QFile::copy() does not overwrite, so a
// target already present ends the work with an error. The copy brings the source's modes along, so
// they are set anew, keeping just the owner's execute bit: 0755 becomes 0700, or 0760 with the
// group.
QString layDefaults(const QString &defaults, const QString &folder, bool group)
{
    QDirIterator files(defaults, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        const QString target = QDir(folder).filePath(QDir(defaults).relativeFilePath(source));
        if (!fileModes::makeFolders(QFileInfo(target).path(), fileModes::owner(group).folder) || !QFile::copy(source, target))
            return QStringLiteral("No se pudo copiar %1 a %2.").arg(source, target);
        // The office replaces these files with its own; nobody else reads them.
        QFile::setPermissions(target, (QFile::permissions(target) & QFileDevice::ExeOwner) | privateModes(group, false));
    }
    return {};
}

// Why the server's database cannot take this installation's folder; empty
// when it can. A database laid out under one owner key that is this owner
// password's (or the key given) takes one more station of that installation:
// `stationKey` is then that key, for the new folder to open the tables with.
QString serverRefusal(const QString &connection, const InstallOptions &options, QString &stationKey)
{
    stationKey.clear();
    const QString shown = PgLocation::shown(connection);
    PgDatabaseSurvey found;
    try {
        found = pgDatabase::survey(connection);
    } catch (const PgError &e) {
        return QStringLiteral("No se pudo usar la base de datos %1: %2").arg(shown, QString::fromUtf8(e.what()));
    }
    if (found.laidOut && found.foreign.isEmpty() && found.owners.size() == 1) {
        const QString &owner = found.owners.front();
        // A given owner key is compared as it stands, and the password is then not looked at. With
        // neither given the installation's password is a random one, so there is no match and a
        // laid-out database is refused.
        const bool same = options.ownerKey.isEmpty() ? !options.password.isEmpty() && ownerKey::matches(owner, options.password)
                                                     : owner == options.ownerKey;
        if (same) {
            stationKey = owner;
            return {};
        }
    }
    // Tested before the foreign tables, so a database that holds both kinds gets this message.
    if (found.laidOut)
        return QStringLiteral("La base de datos %1 ya tiene las tablas de otra instalación de Dorvika Sellado: no se modifica.")
            .arg(shown);
    // Three names at the most are shown: five foreign tables read as the first three followed by
    // ", ...".
    if (!found.foreign.isEmpty())
        return QStringLiteral("La base de datos %1 tiene tablas que no son de Dorvika Sellado (%2): no se modifica. "
                              "Use una base de datos vacía.")
            .arg(shown, found.foreign.mid(0, 3).join(QStringLiteral(", ")) + (found.foreign.size() > 3 ? QStringLiteral(", ...") : QString()));
    return {};
}

// The tables of the working year, laid out on the server by the table layer itself.
QString layOutServerTables(const QString &connection, const QString &folder, double year, const QString &key)
{
    // The last three files are named with the year, so a station that works in another year asks
    // for other tables.
    const std::pair<TableId, QString> tables[] = {
        {TableId::Dorvika, QDir(folder).filePath(fileNames::settings())},
        {TableId::Rubros, fileNames::categories(folder)},
        {TableId::BaseCuit, fileNames::directory(folder)},
        {TableId::Periodos, fileNames::periods(folder, year)},
        {TableId::Recibos, fileNames::carReceipts(folder, year)},
        {TableId::RecibosM, fileNames::motorcycleReceipts(folder, year)},
    };
    for (const auto &[id, file] : tables) {
        // Opening a table with the key is what lays it out. install() comes through here for a
        // further station too, so tables of its working year are there before its folder is made.
        Table t(tableDef(id));
        const OpenOutcome opened = t.open(serverSetting::location(connection, folder, file), key);
        if (!opened.opened())
            return QStringLiteral("No se pudo crear la tabla %1 en el servidor: %2").arg(tableDef(id).name, opened.fatal->errorText);
    }
    return {};
}

} // namespace

QString refusal(const InstallOptions &options)
{
    using namespace installLimits;
    // The range test has to come before the cast: NaN fails the comparisons and a huge value fails
    // the upper one, and converting either to qint64 would be undefined. A value such as 12.5
    // passes the range, but the cast makes it 12, which differs, so it is refused.
    const auto within = [](double value, int low, int high) {
        return value >= low && value <= high && value == double(qint64(value));
    };
    if (!within(options.carCode, carCodeMin, carCodeMax))
        return QStringLiteral("El código del registro de autos debe ser un número entero de %1 a %2.").arg(carCodeMin).arg(carCodeMax);
    if (!within(options.motorcycleCode, motorcycleCodeMin, motorcycleCodeMax))
        return QStringLiteral("El código del registro de motos debe ser un número entero de %1 a %2.")
            .arg(motorcycleCodeMin)
            .arg(motorcycleCodeMax);
    // 0 stands for the current year.
    if (options.year != 0 && !within(options.year, yearMin, yearMax))
        return QStringLiteral("El año de trabajo debe tener cuatro cifras, de %1 a %2.").arg(yearMin).arg(yearMax);
    return {};
}

int workingYear(const InstallOptions &options)
{
    // Expects options that refusal() accepts: the year is then 0 or a whole number, and int()
    // loses nothing.
    return options.year > 0 ? int(options.year) : QDate::currentDate().year();
}

QString install(const InstallOptions &options)
{
    // A relative folder is resolved against the current directory once, here, so the steps and
    // messages below speak of one path.
    const QString folder = QDir::cleanPath(QDir(options.folder).absolutePath());
    if (const QString refused = refusal(options); !refused.isEmpty())
        return refused;
    if (QFileInfo::exists(folder))
        return QStringLiteral("La carpeta %1 ya existe: no se modifica.").arg(folder);
    // A given owner key goes before the password. A random password is gone once its key is
    // derived; the key is what the folder keeps.
    QString key = !options.ownerKey.isEmpty()
                            ? options.ownerKey
                            : ownerKey::derive(options.password.isEmpty() ? randomPassword() : options.password);
    const double year = workingYear(options);
    // The server first: a login that may not lay tables out leaves no folder behind.
    QString connection;
    QString stationKey;
    if (options.server) {
        if (const QString refused = serverSetting::refusal(options.server->address); !refused.isEmpty())
            return refused;
        connection = serverSetting::connection(*options.server);
        if (const QString refused = serverRefusal(connection, options, stationKey); !refused.isEmpty())
            return refused;
        // The tables there open under the key they were laid out with, so it takes the place of
        // the one settled above, for the layout below and for the folder's own setting.
        if (!stationKey.isEmpty())
            key = stationKey;
        if (const QString error = layOutServerTables(connection, folder, year, key); !error.isEmpty())
            return error;
    }
    // Private from the start: nothing is ever written into a folder open to others.
    for (const char *sub : dataFolders)
        if (!fileModes::makeFolders(QDir(folder).filePath(QString::fromLatin1(sub)), fileModes::owner(options.shareWithGroup).folder))
            return QStringLiteral("No se pudo crear la carpeta %1.").arg(QDir(folder).filePath(QString::fromLatin1(sub)));
    const QString laid = layDefaults(options.defaults.isEmpty() ? programData::defaultsFolder() : options.defaults, folder,
                                     options.shareWithGroup);
    if (!laid.isEmpty())
        return laid;
    // Comes after the defaults, which may have brought folders of their own, and before the owner
    // key is written into the folder.
    if (!closeFolders(folder, options.shareWithGroup))
        return QStringLiteral("No se pudieron cerrar los permisos de la carpeta %1.").arg(folder);

    if (!ownerKey::write(folder, key))
        return QStringLiteral("No se pudo escribir %1.").arg(ownerKey::settingFile(folder));
    if (options.server)
        if (const QString error = serverSetting::write(folder, *options.server); !error.isEmpty())
            return error;
    // A further station shares the registry data the first one recorded.
    if (!stationKey.isEmpty())
        return {};
    // Without a server `connection` is still empty here. With one, the settings table was laid out
    // above and is now opened again to take its records.
    Table settings(tableDef(TableId::Dorvika));
    const OpenOutcome opened = settings.open(serverSetting::location(connection, folder, QDir(folder).filePath(fileNames::settings())), key);
    if (!opened.opened())
        return QStringLiteral("No se pudo crear la tabla de datos del registro: %1").arg(opened.fatal->errorText);
    // The mark tells the two records apart: "*" is the car registry and "&" the motorcycle one,
    // both with the same year. The second is not tried when the first fails.
    QString error = addSettings(settings, QStringLiteral("*"), options.carCode,
                                QStringLiteral("REGISTRO SECCIONAL (COMPLETAR NOMBRE)"), year);
    if (error.isEmpty())
        error = addSettings(settings, QStringLiteral("&"), options.motorcycleCode,
                            QStringLiteral("REGISTRO SECCIONAL MOTOS (COMPLETAR NOMBRE)"), year);
    if (!error.isEmpty())
        return QStringLiteral("No se pudieron grabar los datos del registro: %1").arg(error);
    return {};
}

} // namespace dvk
