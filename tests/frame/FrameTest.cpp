#include "ActiveWindow.h"
#include "StoreFixture.h"

#include "FocusHighlight.h"
#include "FrameBackground.h"
#include "Main.h"
#include "PlacementStore.h"
#include "ProcedureRegistry.h"
#include "ProcedureWindow.h"
#include "Procedures.h"
#include "WindowBehaviour.h"
#include "WindowPlacement.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QtTest/QTest>

#include <map>

// Resources of a static library are brought in by hand, from the global namespace.
static void initResources() { Q_INIT_RESOURCE(app); }

using namespace dvk;

namespace {

class Frame : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        initResources();
        placements = std::make_unique<PlacementStore>(path("DvkSell2.INI"));
        registerProcedures(procedures);
        state.setVersionText(QStringLiteral(" 2.021-11a2"));
        state.setCodReg(42);
        state.setNombreRegistro(QStringLiteral("Registro Seccional Paraná"));
    }

    // Each menu as "caption: item, item, -, item" with "-" for a separator.
    static QStringList menus(QMainWindow &frame)
    {
        QStringList all;
        for (QAction *top : frame.menuBar()->actions()) {
            QStringList items;
            if (top->menu())
                for (QAction *a : top->menu()->actions())
                    items << (a->isSeparator() ? QStringLiteral("-") : a->text());
            all << top->text() + ": " + items.join(", ");
        }
        return all;
    }

    std::unique_ptr<PlacementStore> placements;
    ProcedureRegistry procedures;
};

} // namespace

TEST_F(Frame, TitleMenusAndToolbarAsTheClerksKnowThem)
{
    Main frame(state, *placements, procedures);
    EXPECT_EQ(frame.windowTitle(), "Dorvika Sellado - V.  2.021-11a2");
    const QStringList expected = {
        QString::fromUtf8("&Archivos: Rubros, Rubros Motos, Períodos, CUIT, Sellados, -, Datos del Registro Principal, "
                          "Datos del Registro , -, Configurar &Impresora"),
        QString::fromUtf8("&Reportes: Totales Diarios, Control Diario, Depósitos"),
        "&Exportar: Generar Archivo, Exportar a Excel",
        "E&ditar: Cortar &x, &Copiar, Pegar &v",
        QString::fromUtf8("&Ventanas: T&ítulos, &Cascada"),
        "&Backup: Respaldar, Recuperar Backup",
        "&Salir: ",
    };
    EXPECT_EQ(menus(frame), expected);
    const QList<QAction *> bar = frame.menuBar()->actions();
    EXPECT_EQ(bar.last()->statusTip(), "Salir del Sistema");
    EXPECT_EQ(bar[4]->statusTip(), "Create and Arrange windows");
    EXPECT_EQ(bar[0]->menu()->actions().last()->statusTip(), "Setup Printer");

    auto *toolbar = frame.findChild<QToolBar *>();
    ASSERT_NE(toolbar, nullptr);
    QStringList buttons;
    for (QAction *a : toolbar->actions())
        if (!a->text().isEmpty() && !a->isSeparator())
            buttons << a->text();
    EXPECT_EQ(buttons.mid(0, 4), QStringList({"Sellados Autos", "Sellados Motos", "Exportar", "Salir "}));
    EXPECT_EQ(frame.findChild<QLabel *>("registryCode")->text(), "00042");
    EXPECT_EQ(frame.findChild<QLabel *>("registryName")->text(), QString::fromUtf8("Registro Seccional Paraná"));
}

TEST_F(Frame, ItemsWithoutTheirWindowYetAreDisabled)
{
    Main frame(state, *placements, procedures);
    for (QAction *top : frame.menuBar()->actions()) {
        if (!top->menu())
            continue;
        for (QAction *a : top->menu()->actions()) {
            if (a->objectName().isEmpty())
                continue;
            SCOPED_TRACE(a->objectName().toStdString());
            EXPECT_EQ(a->isEnabled(), procedures.find(a->objectName()) != nullptr);
        }
    }
}

TEST_F(Frame, EveryStartIsANewWindowWithItsOwnSession)
{
    Main frame(state, *placements, procedures);
    ASSERT_TRUE(showActive(frame));
    QMdiSubWindow *first = frame.start("Rubros_Ver");
    QMdiSubWindow *second = frame.start("Rubros_Ver");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    auto *a = qobject_cast<ProcedureWindow *>(first->widget());
    auto *b = qobject_cast<ProcedureWindow *>(second->widget());
    ASSERT_TRUE(a && b);
    EXPECT_NE(&a->session(), &b->session());
    EXPECT_EQ(frame.workspace()->subWindowList().size(), 2);
    EXPECT_EQ(frame.start("NoExiste"), nullptr);

    // Closing the frame closes its windows and each remembers its placement.
    frame.close();
    EXPECT_TRUE(placements->read("Rubros_Ver").has_value());
}

TEST(DayPicture, WednesdayKeepsTheLogoAndDaysHaveNoLeadingZero)
{
    struct Case {
        Date day;
        std::optional<QString> picture;
    };
    for (const Case &c : {Case{Date::fromYmd(2026, 12, 16), std::nullopt},            // a Wednesday
                          Case{Date::fromYmd(2026, 12, 1), QString("fondos/1.jpg")},   // a Tuesday
                          Case{Date::fromYmd(2026, 12, 18), QString("fondos/18.jpg")}}) {
        SCOPED_TRACE(c.day.toDisplayText().toStdString());
        EXPECT_EQ(dayPicture(c.day), c.picture);
    }
}

TEST_F(Frame, PlacementOffEveryScreenIsBroughtBack)
{
    Placement far;
    far.position = QPoint(50000, 50000);
    far.size = QSize(400, 300);
    placements->write("Main", far);
    QWidget window;
    window.resize(200, 100);
    WindowPlacement::attach(&window, "Main", *placements, true);
    EXPECT_EQ(window.size(), QSize(400, 300));
    bool visible = false;
    for (QScreen *screen : QGuiApplication::screens())
        visible = visible || screen->availableGeometry().intersects(window.geometry());
    EXPECT_TRUE(visible);

    // Maximized at closing: no position or size is kept.
    window.show();
    window.showMaximized();
    window.close();
    const std::optional<Placement> saved = placements->read("Main");
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->maximized);
    EXPECT_FALSE(saved->position.has_value());
}

// A maximized window hides its highlighted control when another window takes
// over the maximized state; the highlight must not pull its frame and marker
// out of the widget tree while Qt is walking it.
TEST_F(Frame, MaximizedWindowsSurviveOpeningAndSwitchingOthers)
{
    installWindowBehaviour(*qApp);
    Main frame(state, *placements, procedures);
    ASSERT_TRUE(showActive(frame));
    auto settle = [] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    QMdiSubWindow *cars = frame.start("Sellados_Ver");
    ASSERT_NE(cars, nullptr);
    settle();
    cars->showMaximized();
    settle();
    QMdiSubWindow *motos = frame.start("SelladosM_Ver");
    ASSERT_NE(motos, nullptr);
    settle();
    QMdiSubWindow *periods = frame.start("Periodos_VEr");
    ASSERT_NE(periods, nullptr);
    settle();
    FocusHighlight *highlight = FocusHighlight::install(*qApp);
    for (QMdiSubWindow *w : {cars, motos, periods, cars, motos}) {
        frame.workspace()->setActiveSubWindow(w);
        settle();
        EXPECT_TRUE(w->isMaximized());
        // The control that had the focus there shows its highlight again.
        QWidget *lit = highlight->highlighted(w->widget());
        ASSERT_NE(lit, nullptr);
        ASSERT_NE(highlight->frameFor(lit), nullptr);
        EXPECT_TRUE(highlight->frameFor(lit)->isVisible());
    }
    // A remembered maximized placement opens maximized, over another maximized window.
    periods->close();
    settle();
    QMdiSubWindow *again = frame.start("Periodos_VEr");
    ASSERT_NE(again, nullptr);
    settle();
    EXPECT_TRUE(again->isMaximized());
    frame.workspace()->setActiveSubWindow(cars);
    settle();
    frame.close();
}

// Every window opens wholly inside the visible workspace, a remembered
// placement that no longer fits is brought in, and "Cascada" keeps sizes.
TEST_F(Frame, WindowsStayWhollyInsideTheWorkspace)
{
    Placement off;
    off.position = QPoint(700, 500);
    off.size = QSize(900, 700);
    placements->write("Cuit_Ver", off);
    Main frame(state, *placements, procedures);
    frame.resize(1000, 700);
    ASSERT_TRUE(showActive(frame));
    const QRect area = frame.workspace()->viewport()->rect();
    auto inside = [&](QMdiSubWindow *w) { return area.contains(w->geometry()); };
    std::vector<QMdiSubWindow *> opened;
    for (const char *procedure : {"Sellados_Ver", "SelladosM_Ver", "Rubros_Ver", "RubrosM_Ver", "Periodos_VEr",
                                  "Cuit_Ver", "Sellados_Ver", "SelladosM_Ver"}) {
        SCOPED_TRACE(procedure);
        QMdiSubWindow *w = frame.start(procedure);
        ASSERT_NE(w, nullptr);
        QCoreApplication::processEvents();
        EXPECT_TRUE(inside(w)) << w->geometry().x() << "," << w->geometry().y() << " " << w->width() << "x"
                               << w->height();
        opened.push_back(w);
    }
    std::map<QMdiSubWindow *, QSize> before;
    for (QMdiSubWindow *w : opened)
        before[w] = w->size();
    QMenu *windows = nullptr;
    for (QAction *top : frame.menuBar()->actions())
        if (top->text() == "&Ventanas")
            windows = top->menu();
    ASSERT_NE(windows, nullptr);
    emit windows->aboutToShow();
    for (QAction *a : windows->actions())
        if (a->text() == "&Cascada")
            a->trigger();
    QCoreApplication::processEvents();
    for (QMdiSubWindow *w : opened) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(inside(w));
        EXPECT_EQ(w->size(), before[w]);
    }
    frame.close();
    // What is remembered fits: no window shrunk by the cascade.
    const std::optional<Placement> cars = placements->read("Sellados_Ver");
    ASSERT_TRUE(cars && cars->size);
    EXPECT_GE(cars->size->width(), 500);
}
