#include "ActiveWindow.h"
#include "StoreFixture.h"

#include "AppContext.h"
#include "FocusHighlight.h"
#include "FrameBackground.h"
#include "HelpViewer.h"
#include "ListWindow.h"
#include "Main.h"
#include "Periodos_VEr.h"
#include "PlacementStore.h"
#include "ProcedureRegistry.h"
#include "ProcedureWindow.h"
#include "RefusalNote.h"
#include "Procedures.h"
#include "Rubros_abm.h"
#include "ScriptedMessages.h"
#include "TableOpening.h"
#include "WindowBehaviour.h"
#include "WindowPlacement.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPrinter>
#include <QTextBrowser>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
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
        context = std::make_unique<AppContext>(state, *placements);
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
    std::unique_ptr<AppContext> context;
    ProcedureRegistry procedures;
};

} // namespace

TEST_F(Frame, TitleMenusAndToolbarAsTheClerksKnowThem)
{
    Main frame(*context, procedures);
    EXPECT_EQ(frame.windowTitle(), "Dorvika Sellado - V.  2.021-11a2");
    const QStringList expected = {
        QString::fromUtf8("&Archivos: Rubros, Rubros Motos, Períodos, CUIT, Sellados, -, Datos del Registro Principal, "
                          "Datos del Registro , -, Configurar &Impresora"),
        QString::fromUtf8("&Reportes: Totales Diarios, Control Diario, Historial de cambios, Depósitos"),
        "&Exportar: Generar Archivo, Exportar a Excel",
        "E&ditar: Cortar &x, &Copiar, Pegar &v",
        QString::fromUtf8("&Ventanas: T&ítulos, &Cascada"),
        "&Backup: Respaldar, Recuperar Backup",
        "&Salir: ",
        QString::fromUtf8("A&yuda: &Guía rápida\tF1"),
    };
    EXPECT_EQ(menus(frame), expected);
    const QList<QAction *> bar = frame.menuBar()->actions();
    EXPECT_EQ(bar[6]->statusTip(), "Salir del Sistema");
    EXPECT_EQ(bar[4]->statusTip(), "Crear y ordenar ventanas");
    EXPECT_EQ(bar[0]->menu()->actions().last()->statusTip(), "Configurar impresora");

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
    Main frame(*context, procedures);
    QStringList enabled;
    QStringList disabled;
    for (QAction *top : frame.menuBar()->actions()) {
        if (!top->menu())
            continue;
        for (QAction *a : top->menu()->actions())
            if (!a->isSeparator())
                (a->isEnabled() ? enabled : disabled) << a->text();
    }
    EXPECT_EQ(enabled, QStringList({"Rubros", "Rubros Motos", QString::fromUtf8("Períodos"), "CUIT", "Sellados",
                                    "Datos del Registro Principal", "Datos del Registro ", "Configurar &Impresora",
                                    "Totales Diarios", "Control Diario", "Historial de cambios",
                                    QString::fromUtf8("Depósitos"),
                                    "Generar Archivo", "Exportar a Excel", "Cortar &x", "&Copiar", "Pegar &v",
                                    QString::fromUtf8("T&ítulos"), "&Cascada", QString::fromUtf8("&Guía rápida\tF1")}));
    EXPECT_EQ(disabled, QStringList({"Respaldar", "Recuperar Backup"}));
}

TEST_F(Frame, EveryStartIsANewWindowWithItsOwnSession)
{
    Main frame(*context, procedures);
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
    Main frame(*context, procedures);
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
    // Only the window in front takes the focus: one behind it that Qt shows
    // again must not pull it back (two of them would take it from each other
    // without end, and what the clerk types would go astray).
    QTest::qWait(100);
    EXPECT_EQ(frame.workspace()->activeSubWindow(), cars);
    auto *locator = cars->widget()->findChild<QLineEdit *>(QStringLiteral("locator_FECHACOBRO"));
    ASSERT_NE(locator, nullptr);
    locator->setFocus(Qt::OtherFocusReason);
    settle();
    for (const char c : QByteArray("15062026")) {
        QTest::keyClick(QApplication::focusWidget(), c);
        QTest::qWait(20);
    }
    EXPECT_EQ(locator->text(), QStringLiteral("15062026"));
    EXPECT_EQ(frame.workspace()->activeSubWindow(), cars);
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
    Main frame(*context, procedures);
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

TEST_F(Frame, TheContextListsClosesAndReleasesEveryWindowAndTheFramesTables)
{
    Session frameSession(state);
    ASSERT_TRUE(openTables(frameSession, {TableId::Dorvika}));
    context->setFrameSession(&frameSession, {TableId::Dorvika});
    Main frame(*context, procedures);
    ASSERT_TRUE(showActive(frame));
    EXPECT_EQ(&context->printer(), &frame.printer());

    ASSERT_NE(frame.start("Rubros_Ver"), nullptr);
    ASSERT_NE(context->start(new Rubros_abm(std::make_shared<Session>(state), Competence::Cars)), nullptr);
    std::vector<ProcedureWindow *> open = context->windows();
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0]->procedure(), "Rubros_Ver");
    EXPECT_EQ(open[1]->procedure(), "Rubros_abm");

    // A form with something typed asks; "Cancelar" keeps it and everything it holds.
    auto *typed = qobject_cast<FieldEdit *>(open[1]->findChild<FieldEdit *>("TRAMITE"));
    ASSERT_NE(typed, nullptr);
    typed->setText("ALGO");
    {
        ScriptedMessages script;
        script.expect(StdMsg::SaveChanges, MessageService::Answer::Cancel);
        EXPECT_FALSE(context->releaseTables());
    }
    ASSERT_EQ(context->windows().size(), 1u);
    EXPECT_EQ(context->windows()[0]->procedure(), "Rubros_abm");
    EXPECT_TRUE(frameSession.table(TableId::Dorvika).isOpen());

    {
        ScriptedMessages script;
        script.expect(StdMsg::SaveChanges, MessageService::Answer::No);
        EXPECT_TRUE(context->releaseTables());
    }
    EXPECT_TRUE(context->windows().empty());
    EXPECT_FALSE(frameSession.table(TableId::Dorvika).isOpen());
    EXPECT_TRUE(context->reopenFrameTables());
    EXPECT_TRUE(frameSession.table(TableId::Dorvika).isOpen());
}

// The guide from the frame: F1 in a window of the workspace opens the page
// of that window; "Guía rápida" opens the contents, in the same viewer.
TEST_F(Frame, F1AndTheHelpMenuOpenTheGuide)
{
    ScriptedMessages messages;
    installWindowBehaviour(*qApp);
    Main frame(*context, procedures);
    ASSERT_TRUE(showActive(frame));
    QMdiSubWindow *categories = frame.start("Rubros_Ver");
    ASSERT_NE(categories, nullptr);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QWidget *inList = QApplication::focusWidget();
    ASSERT_NE(inList, nullptr);
    ASSERT_TRUE(categories->isAncestorOf(inList));
    QTest::keyClick(inList, Qt::Key_F1);
    HelpViewer *viewer = HelpViewer::current();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->browser()->source().fileName(), "inicio.html");
    EXPECT_EQ(viewer->browser()->source().fragment(), "rubros");

    frame.findChild<QAction *>("guide")->trigger();
    EXPECT_EQ(HelpViewer::current(), viewer);
    EXPECT_EQ(viewer->browser()->source().fileName(), "index.html");
    viewer->close();
    categories->close();
}

namespace {

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

bool inside(const QWidget *window, const QWidget *widget)
{
    return widget && window && (window == widget || window->isAncestorOf(widget));
}

// Waits for a window that closes after a button's animated press.
bool closesSoon(QPointer<QMdiSubWindow> &window)
{
    for (int i = 0; i < 100 && window && window->isVisible(); ++i)
        QTest::qWait(20);
    return !window || !window->isVisible();
}

// The letter after "&" in a text, or a null character.
QChar mnemonic(const QString &text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] != QLatin1Char('&'))
            return text[i + 1].toLower();
        ++i;
    }
    return {};
}

const char *const frameLists[] = {"Rubros_Ver", "RubrosM_Ver", "Periodos_VEr", "Cuit_Ver", "Sellados_Ver", "SelladosM_Ver"};
const char *const smallDialogs[] = {"TotalesDiarios_Elige", "DetalleDiario_elige", "Periodos_elige", "Exportar_Elige",
                                    "Excel_Elige"};

} // namespace

// A window that closes, by itself after its result or by the clerk, leaves
// the focus where it came from: in the window that opened it, or in the
// frame, never in a list that happened to be behind it (the next Enter
// would open a receipt there).
TEST_F(Frame, AClosedWindowLeavesTheFocusWithItsOpenerOrTheFrame)
{
    installWindowBehaviour(*qApp);
    Main frame(*context, procedures);
    ASSERT_TRUE(showActive(frame));
    QMdiArea *workspace = frame.workspace();
    QMdiSubWindow *cars = frame.start("Sellados_Ver");
    ASSERT_NE(cars, nullptr);
    settle();
    ASSERT_TRUE(inside(cars, QApplication::focusWidget()));

    for (const char *procedure : smallDialogs) {
        SCOPED_TRACE(procedure);
        workspace->setActiveSubWindow(cars);
        settle();
        QPointer<QMdiSubWindow> dialog = frame.start(procedure);
        ASSERT_NE(dialog, nullptr);
        settle();
        ASSERT_EQ(workspace->activeSubWindow(), dialog);
        // As the export does after "Se generó el archivo…".
        qobject_cast<ProcedureWindow *>(dialog->widget())->finish(Response::Completed);
        settle();
        ASSERT_FALSE(dialog && dialog->isVisible());
        EXPECT_EQ(workspace->activeSubWindow(), nullptr);
        EXPECT_FALSE(inside(cars, QApplication::focusWidget()));
        EXPECT_TRUE(inside(&frame, QApplication::focusWidget()));
    }

    // Opened by the period list, the listing's dialog goes back to it, even
    // when the clerk was in another window meanwhile.
    QMdiSubWindow *periods = frame.start("Periodos_VEr");
    ASSERT_NE(periods, nullptr);
    settle();
    auto *overview = qobject_cast<Periodos_VEr *>(periods->widget());
    ASSERT_NE(overview, nullptr);
    overview->listingButton()->click();
    settle();
    QPointer<QMdiSubWindow> listing = workspace->activeSubWindow();
    ASSERT_NE(listing, nullptr);
    ASSERT_NE(listing, periods);
    workspace->setActiveSubWindow(cars);
    settle();
    workspace->setActiveSubWindow(listing);
    settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    ASSERT_FALSE(listing && listing->isVisible());
    EXPECT_EQ(workspace->activeSubWindow(), periods);
    EXPECT_TRUE(inside(periods, QApplication::focusWidget()));

    // Its opener gone, the frame takes the focus.
    overview->listingButton()->click();
    settle();
    listing = workspace->activeSubWindow();
    ASSERT_NE(listing, periods);
    periods->close();
    settle();
    workspace->setActiveSubWindow(listing);
    settle();
    listing->close();
    settle();
    EXPECT_EQ(workspace->activeSubWindow(), nullptr);
    EXPECT_FALSE(inside(cars, QApplication::focusWidget()));
    frame.close();
}

// Esc closes every list and dialog the frame starts, a list also with
// something typed in its locator; "Cerrar" has an accelerator no other
// control of its list uses, and it closes the list.
TEST_F(Frame, EscAndCerrarsAcceleratorCloseEveryListAndDialog)
{
    installWindowBehaviour(*qApp);
    Main frame(*context, procedures);
    ASSERT_TRUE(showActive(frame));
    std::vector<const char *> all(std::begin(frameLists), std::end(frameLists));
    all.insert(all.end(), std::begin(smallDialogs), std::end(smallDialogs));
    for (const char *procedure : all) {
        SCOPED_TRACE(procedure);
        QPointer<QMdiSubWindow> window = frame.start(procedure);
        ASSERT_NE(window, nullptr);
        settle();
        ASSERT_TRUE(inside(window, QApplication::focusWidget()));
        // Half a date or a code typed: closing neither refuses nor looks it up.
        if (auto *list = qobject_cast<ListWindow *>(window->widget()); list && list->locator()) {
            QTest::keyClick(static_cast<QWidget *>(list->view()), '1');
            settle();
            ASSERT_EQ(QApplication::focusWidget(), list->locator());
        } else if (auto *entry = qobject_cast<FieldEdit *>(QApplication::focusWidget())) {
            entry->selectAll();
            QTest::keyClick(entry, '1');
        }
        ScriptedMessages none;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_EQ(RefusalNote::current(), nullptr);
        settle();
        EXPECT_FALSE(window && window->isVisible());
    }

    for (const char *procedure : frameLists) {
        SCOPED_TRACE(procedure);
        QPointer<QMdiSubWindow> window = frame.start(procedure);
        ASSERT_NE(window, nullptr);
        settle();
        auto *list = qobject_cast<ListWindow *>(window->widget());
        ASSERT_NE(list, nullptr);
        const QChar close = mnemonic(list->closeButton()->text());
        ASSERT_FALSE(close.isNull()) << list->closeButton()->text().toStdString();
        QStringList sameLetter;
        for (const QAbstractButton *b : list->findChildren<QAbstractButton *>())
            if (mnemonic(b->text()) == close)
                sameLetter << b->text();
        for (const QLabel *l : list->findChildren<QLabel *>())
            if (l->buddy() && mnemonic(l->text()) == close)
                sameLetter << l->text();
        for (int i = 0; i < list->tabBar()->count(); ++i)
            if (mnemonic(list->tabBar()->tabText(i)) == close)
                sameLetter << list->tabBar()->tabText(i);
        EXPECT_EQ(sameLetter, QStringList{list->closeButton()->text()});
        QTest::keyClick(QApplication::focusWidget(), close.toLatin1(), Qt::AltModifier);
        EXPECT_TRUE(closesSoon(window));
    }
    frame.close();
}

// A record form in the workspace takes Esc as its "Cancelar": the save
// question when something was typed, and "Cancelar" there keeps it open.
TEST_F(Frame, EscOnARecordFormAsksTheSaveQuestion)
{
    installWindowBehaviour(*qApp);
    Main frame(*context, procedures);
    ASSERT_TRUE(showActive(frame));
    QPointer<QMdiSubWindow> form = context->start(new Rubros_abm(std::make_shared<Session>(state), Competence::Cars));
    ASSERT_NE(form, nullptr);
    settle();
    auto *typed = form->widget()->findChild<FieldEdit *>("TRAMITE");
    ASSERT_NE(typed, nullptr);
    typed->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(typed, "ALGO");
    {
        ScriptedMessages script;
        script.expect(StdMsg::SaveChanges, MessageService::Answer::Cancel);
        QTest::keyClick(typed, Qt::Key_Escape);
        settle();
    }
    ASSERT_TRUE(form && form->isVisible());
    {
        ScriptedMessages script;
        script.expect(StdMsg::SaveChanges, MessageService::Answer::No);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        settle();
    }
    EXPECT_FALSE(form && form->isVisible());
    frame.close();
}

// Over a maximized list the small dialogs open at their own size, also
// where a maximized placement of theirs was remembered, and the list is
// still maximized when the clerk goes back to it.
TEST_F(Frame, SmallDialogsKeepTheirSizeOverAMaximizedWindow)
{
    Placement maximized;
    maximized.maximized = true;
    for (const char *procedure : smallDialogs)
        placements->write(procedure, maximized);
    installWindowBehaviour(*qApp);
    Main frame(*context, procedures);
    ASSERT_TRUE(showActive(frame));
    QMdiArea *workspace = frame.workspace();
    QMdiSubWindow *cars = frame.start("Sellados_Ver");
    ASSERT_NE(cars, nullptr);
    settle();
    cars->showMaximized();
    settle();
    for (const char *procedure : smallDialogs) {
        SCOPED_TRACE(procedure);
        QPointer<QMdiSubWindow> dialog = frame.start(procedure);
        ASSERT_NE(dialog, nullptr);
        settle();
        EXPECT_FALSE(dialog->isMaximized());
        EXPECT_LT(dialog->width(), workspace->viewport()->width());
        EXPECT_LT(dialog->height(), workspace->viewport()->height());
        const QSize size = dialog->size();
        workspace->setActiveSubWindow(cars);
        settle();
        EXPECT_TRUE(cars->isMaximized());
        workspace->setActiveSubWindow(dialog);
        settle();
        EXPECT_FALSE(dialog->isMaximized());
        EXPECT_EQ(dialog->size(), size);
        dialog->close();
        settle();
        EXPECT_TRUE(cars->isMaximized());
        const std::optional<Placement> remembered = placements->read(procedure);
        ASSERT_TRUE(remembered.has_value());
        EXPECT_FALSE(remembered->maximized);
        EXPECT_TRUE(remembered->position.has_value());
    }
    frame.close();
}
