/*
 * Reads the heading in two steps that can each fail, opening the settings table and then finding
 * the car record.
 */
#include "RegistryHeading.h"

#include "Session.h"
#include "SettingsRecord.h"
#include "Tables.h"

namespace dvk {

Result RegistryHeading::read(Session &session, RegistryHeading &into)
{
    // Cleared first, so neither a failure nor a missing record leaves an earlier heading's values
    // behind.
    into = {};
    const OpenOutcome opened = session.open(TableId::Dorvika);
    if (!opened.opened())
        return Result::failed(*opened.fatal);
    Table &settings = session.table(TableId::Dorvika);
    const Result read = readSettingsRecord(settings, Competence::Cars);
    if (read.isFailed())
        return read;
    if (read.isDone()) {
        into.code = settings.buffer().real(field::settings::CODIGO);
        into.name = settings.buffer().text(field::settings::REGISTRO);
    }
    return Result::done();
}

} // namespace dvk
