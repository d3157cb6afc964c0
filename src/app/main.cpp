#include "Control.h"
#include "Main.h"
#include "PlacementStore.h"
#include "ProcedureRegistry.h"
#include "ProgramState.h"
#include "Session.h"
#include "Startup.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QDir>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(app);
    app.setWindowIcon(QIcon(QStringLiteral(":/dorvika/icon.png")));

    const QDir folder = QDir::current();
    dvk::PlacementStore placements(folder.filePath(dvk::startup::settingsFileName));
    dvk::ProgramState state;
    dvk::startup::prepare(state, folder);
    dvk::control(state);

    // The frame keeps the settings table open for its whole life.
    dvk::Session frameSession(state);
    frameSession.open(dvk::TableId::Dorvika);

    dvk::ProcedureRegistry procedures;
    dvk::Main frame(state, placements, procedures);
    dvk::WindowPlacement::attach(&frame, QStringLiteral("Main"), placements, true);
    frame.show();
    frame.showDayPicture();
    app.exec();

    frameSession.table(dvk::TableId::Dorvika).close();
    placements.writeSectorsMarker();
    return 0;
}
