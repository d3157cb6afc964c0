#include "AppContext.h"
#include "Control.h"
#include "Main.h"
#include "MessageService.h"
#include "PlacementStore.h"
#include "ProcedureRegistry.h"
#include "Procedures.h"
#include "ProgramIdentity.h"
#include "ProgramState.h"
#include "Session.h"
#include "Startup.h"
#include "ControlRunner.h"
#include "TableOpening.h"
#include "Translations.h"
#include "WindowBehaviour.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QDir>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    dvk::programIdentity::apply(app);
    dvk::installTranslations(app);
    dvk::installWindowBehaviour(app);

    const QDir folder = QDir::current();
    dvk::PlacementStore &placements = dvk::WindowPlacement::store();
    dvk::ProgramState state;
    dvk::startup::prepare(state, folder);
    if (!dvk::tellOpening(dvk::runControl(state, nullptr)))
        return 0;

    // The frame keeps the settings table open for its whole life.
    dvk::Session frameSession(state);
    if (!dvk::openTables(frameSession, {dvk::TableId::Dorvika}))
        return 0;

    dvk::AppContext context(state, placements);
    context.setFrameSession(&frameSession, {dvk::TableId::Dorvika});
    dvk::ProcedureRegistry procedures;
    dvk::registerProcedures(procedures);
    dvk::Main frame(context, procedures);
    dvk::WindowPlacement::attach(&frame, QStringLiteral("Main"), placements, true);
    frame.show();
    frame.showDayPicture();
    app.exec();

    frameSession.table(dvk::TableId::Dorvika).close();
    placements.writeSectorsMarker();
    return 0;
}
