/*
 * Fills the program state in a fixed order: the settings table's location is known before the
 * one-shot programs run, and leftovers are removed last, once those programs have ended.
 */
#include "Startup.h"

#include "Control.h"
#include "Leftovers.h"
#include "OneShotPrograms.h"
#include "OwnerKey.h"
#include "ProgramState.h"
#include "ServerSetting.h"

namespace dvk::startup {

void prepare(ProgramState &state, const QDir &folder, const QString &server)
{
    state.setVersionText(versionText);
    state.setOwnerKey(ownerKey::read(folder.absolutePath()));
    state.setServer(server);
    state.setFileName(TableId::Dorvika, serverSetting::location(server, folder.absolutePath(), fileNames::settings()));
    runOneShotPrograms(folder);
    state.setWorkingFolder(folder.absolutePath());
    leftovers::removeAt(folder.absolutePath());
}

} // namespace dvk::startup
