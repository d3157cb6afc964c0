#include "StoreFixture.h"

#include "AppContext.h"
#include "Main.h"
#include "PlacementStore.h"
#include "ProcedureRegistry.h"
#include "Procedures.h"
#include "ProgramIdentity.h"

#include <QApplication>
#include <QDialog>
#include <QMdiSubWindow>

using namespace dvk;

namespace {

QList<QSize> sizes(const QIcon &icon)
{
    return icon.availableSizes();
}

class ProgramIdentity : public StoreFixture {};

} // namespace

// The desktop groups the windows under the menu entry's icon only when every
// window carries it and the application names its desktop entry.
TEST_F(ProgramIdentity, EveryWindowCarriesTheProgramsIconAndTheDesktopEntrysName)
{
    programIdentity::apply(*static_cast<QApplication *>(QCoreApplication::instance()));
    EXPECT_EQ(QGuiApplication::desktopFileName(), "dorvika-sellado");
    EXPECT_EQ(QCoreApplication::applicationName(), "DorvikaSellado");
    const QList<QSize> drawn = {{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}};
    EXPECT_EQ(sizes(programIdentity::icon()), drawn);
    EXPECT_FALSE(programIdentity::icon().pixmap(16, 16).isNull());

    PlacementStore placements(path("DvkSell2.INI"));
    ProcedureRegistry procedures;
    registerProcedures(procedures);
    AppContext context(state, placements);
    Main frame(context, procedures);
    EXPECT_EQ(sizes(frame.windowIcon()), drawn);
    QMdiSubWindow *list = frame.start(QStringLiteral("Rubros_Ver"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(sizes(list->windowIcon()), drawn);
    QDialog box;   // a message box or a report preview, a top-level window of its own
    EXPECT_EQ(sizes(box.windowIcon()), drawn);
}
