/*
 * Finds one settings record through the key "x_Id", searching by the competence's mark in an
 * otherwise cleared buffer.
 */
#include "SettingsRecord.h"

#include "Table.h"

namespace dvk {

Result readSettingsRecord(Table &settings, Competence competence)
{
    settings.clearBuffer();
    settings.buffer().setText(field::settings::DORVIKA, settingsMarkOf(competence));
    const Result read = settings.fetch(QStringLiteral("x_Id"));
    if (!read.isDone())
        settings.clearBuffer();
    return read;
}

} // namespace dvk
