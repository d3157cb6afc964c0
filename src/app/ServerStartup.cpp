/*
 * Decides whether a folder set up for a server may start, going from the cheapest test to the
 * dearest: setting present, setting readable, server answering, tables found, owner key matching.
 * The first test that fails fills the problem and ends the check. An empty result alone does not
 * mean failure, since a folder without a server setting gives one too; callers must look at the
 * problem.
 */
#include "ServerStartup.h"

#include "ServerSetting.h"
#include "postgres/PgConnection.h"
#include "postgres/PgDatabase.h"
#include "postgres/PgLocation.h"

#include <QFileInfo>

namespace dvk::serverStartup {

QString check(const QString &workingFolder, const QString &ownerKey, std::optional<StandardMessage> &problem)
{
    problem.reset();
    if (!serverSetting::present(workingFolder))
        return {};
    const auto fail = [&](const QString &shown, const QString &why) {
        problem = StandardMessage{StdMsg::OpenError, shown, why, {}, {}};
        return QString();
    };
    const QString setting = serverSetting::settingFile(workingFolder);
    QString unreadable;
    const std::optional<serverSetting::Server> server = serverSetting::read(workingFolder, unreadable);
    if (!server)
        return fail(setting, unreadable);
    const QString connection = serverSetting::connection(*server);
    const QString shown = PgLocation::shown(connection);
    const QString settingName = QFileInfo(setting).fileName();
    PgDatabaseSurvey found;
    try {
        found = pgDatabase::survey(connection);
    } catch (const PgError &e) {
        // SQLSTATE class 28 is a refused authorization, such as 28P01 for a wrong password; every
        // other PgError is shown as a failed connection.
        if (e.state().startsWith(QLatin1String("28")))
            return fail(shown, QStringLiteral("el servidor rechazó el usuario o la contraseña de %1").arg(settingName));
        return fail(shown, QStringLiteral("no se puede conectar con el servidor; revise que esté en marcha y que "
                                          "este equipo llegue a él por la red"));
    }
    if (!found.laidOut || found.ours.isEmpty())
        return fail(shown, QStringLiteral("la base de datos del servidor no tiene las tablas de esta instalación"));
    if (!found.ownedBy(ownerKey))
        return fail(shown, QStringLiteral("la base de datos del servidor es de otra instalación (otra clave de propietario)"));
    return connection;
}

} // namespace dvk::serverStartup
