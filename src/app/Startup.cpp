#include "Startup.h"

#include "Control.h"
#include "Leftovers.h"
#include "OneShotPrograms.h"
#include "OwnerKey.h"
#include "ProgramState.h"

namespace dvk::startup {

void prepare(ProgramState &state, const QDir &folder)
{
    state.setVersionText(versionText);
    state.setOwnerKey(ownerKey::read(folder.absolutePath()));
    state.setFileName(TableId::Dorvika, fileNames::settings());
    runOneShotPrograms(folder);
    state.setWorkingFolder(folder.absolutePath());
    leftovers::removeAt(folder.absolutePath());
}

} // namespace dvk::startup
