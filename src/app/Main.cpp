/*
 * Builds the program's frame and starts the windows of its procedures. A menu entry or toolbar
 * button carries a procedure name, which start() looks up in the registry to get the factory that
 * makes the window, with a new session over the shared program state. The context holds that
 * state, the printer and the open windows; the frame displays them and has the context close the
 * windows before it closes itself. A filter on the whole application gives Alt+letter to the
 * active window's buttons ahead of the menu bar.
 */
#include "Main.h"

#include "AppContext.h"
#include "FrameBackground.h"
#include "HelpViewer.h"
#include "ProcedureRegistry.h"
#include "ProcedureWindow.h"
#include "PrinterSetup.h"
#include "ProgramIdentity.h"
#include "ProgramState.h"
#include "Session.h"
#include "WorkspaceStart.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPrinter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

namespace dvk {

Main::Main(AppContext &context, const ProcedureRegistry &procedures, QWidget *parent)
    : QMainWindow(parent), m_context(context), m_procedures(procedures), m_workspace(new FrameBackground(this))
{
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(title(context.state().versionText()));
    context.setWorkspace(m_workspace);
    setWindowIcon(programIdentity::icon());
    setCentralWidget(m_workspace);
    // The logo is set from the start, so showDayPicture() has only to replace it when it finds a
    // picture.
    m_workspace->setPicture(QPixmap(QStringLiteral(":/dorvika/logo.png")));
    m_workspace->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_workspace->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    createMenus();
    createToolBar();
    statusBar();
    // This writes into the labels made by createToolBar(), so it has to come after it.
    refreshRegistry();
    resize(1024, 720);
    // The filter sits on the application because keys go to the focused widget inside a window,
    // not to the frame. It reads m_workspace, which is set by now.
    qApp->installEventFilter(this);
}

// The child widgets are deleted by the base classes, after this body has run and Main's own part
// is gone. start() ties each window's destroyed signal to refreshRegistry(), which would then run
// on a frame already half destroyed.
Main::~Main()
{
    // Windows deleted along with the frame must not call back into it.
    for (QObject *child : m_workspace->findChildren<QObject *>())
        disconnect(child, nullptr, this, nullptr);
}

QString Main::title(const QString &versionText)
{
    return QStringLiteral("Dorvika Sellado - V. ") + versionText;
}

// Every call makes a new action named after its procedure. Names can repeat: Sellados_Ver and
// Exportar_Elige each have a menu entry and a toolbar button, so a search by object name may find
// either.
QAction *Main::procedureAction(const QString &text, const QString &procedure)
{
    auto *action = new QAction(text, this);
    action->setObjectName(procedure);
    // A window still to be built shows as unavailable rather than as an empty window.
    action->setEnabled(m_procedures.find(procedure) != nullptr);
    connect(action, &QAction::triggered, this, [this, procedure] { start(procedure); });
    return action;
}

void Main::createMenus()
{
    QMenu *files = menuBar()->addMenu(QStringLiteral("&Archivos"));
    files->addAction(procedureAction(QStringLiteral("Rubros"), QStringLiteral("Rubros_Ver")));
    files->addAction(procedureAction(QStringLiteral("Rubros Motos"), QStringLiteral("RubrosM_Ver")));
    files->addAction(procedureAction(QString::fromUtf8("Períodos"), QStringLiteral("Periodos_VEr")));
    files->addAction(procedureAction(QStringLiteral("CUIT"), QStringLiteral("Cuit_Ver")));
    files->addAction(procedureAction(QStringLiteral("Sellados"), QStringLiteral("Sellados_Ver")));
    files->addSeparator();
    files->addAction(procedureAction(QStringLiteral("Datos del Registro Principal"), QStringLiteral("Dorvika_Ver")));
    files->addAction(procedureAction(QStringLiteral("Datos del Registro "), QStringLiteral("DorvikaM_Ver")));
    files->addSeparator();
    QAction *printerSetup = files->addAction(QStringLiteral("Configurar &Impresora"));
    printerSetup->setStatusTip(QStringLiteral("Configurar impresora"));
    // The printer is asked for when the entry is chosen, not while the menus are being built.
    connect(printerSetup, &QAction::triggered, this, [this] {
        PrinterSetup dialog(printer(), this);
        dialog.exec();
    });

    QMenu *reports = menuBar()->addMenu(QStringLiteral("&Reportes"));
    reports->addAction(procedureAction(QStringLiteral("Totales Diarios"), QStringLiteral("TotalesDiarios_Elige")));
    reports->addAction(procedureAction(QStringLiteral("Control Diario"), QStringLiteral("DetalleDiario_elige")));
    // Before the last, which the clerks reach with Up as the menu opens.
    reports->addAction(procedureAction(QStringLiteral("Historial de cambios"), QStringLiteral("Historial_Elige")));
    reports->addAction(procedureAction(QString::fromUtf8("Depósitos"), QStringLiteral("Periodos_elige")));

    QMenu *exports = menuBar()->addMenu(QStringLiteral("&Exportar"));
    exports->addAction(procedureAction(QStringLiteral("Generar Archivo"), QStringLiteral("Exportar_Elige")));
    exports->addAction(procedureAction(QStringLiteral("Exportar a Excel"), QStringLiteral("Excel_Elige")));

    QMenu *edit = menuBar()->addMenu(QStringLiteral("E&ditar"));
    connect(edit->addAction(QStringLiteral("Cortar &x")), &QAction::triggered, this, [this] { editFocused("cut"); });
    connect(edit->addAction(QStringLiteral("&Copiar")), &QAction::triggered, this, [this] { editFocused("copy"); });
    connect(edit->addAction(QStringLiteral("Pegar &v")), &QAction::triggered, this, [this] { editFocused("paste"); });

    m_windowMenu = menuBar()->addMenu(QStringLiteral("&Ventanas"));
    m_windowMenu->menuAction()->setStatusTip(QStringLiteral("Crear y ordenar ventanas"));
    connect(m_windowMenu, &QMenu::aboutToShow, this, &Main::fillWindowMenu);
    // Filled once here so the menu has entries before its first opening; after that, each
    // aboutToShow rebuilds it.
    fillWindowMenu();

    QMenu *backup = menuBar()->addMenu(QStringLiteral("&Backup"));
    backup->addAction(procedureAction(QStringLiteral("Respaldar"), QStringLiteral("BackUp1")));
    backup->addAction(procedureAction(QStringLiteral("Recuperar Backup"), QStringLiteral("Backup_Rec")));

    QAction *quit = menuBar()->addAction(QStringLiteral("&Salir"));
    quit->setStatusTip(QStringLiteral("Salir del Sistema"));
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QMenu *help = menuBar()->addMenu(QStringLiteral("A&yuda"));
    // The text after the tab only displays F1 in the shortcut column; it binds no key to the
    // action.
    QAction *guide = help->addAction(QString::fromUtf8("&Guía rápida\tF1"));
    guide->setObjectName(QStringLiteral("guide"));
    connect(guide, &QAction::triggered, this, [] { HelpViewer::open(); });
}

void Main::fillWindowMenu()
{
    // Clearing deletes the actions the menu owns and their connections with them, so repeated
    // openings do not pile up entries.
    m_windowMenu->clear();
    connect(m_windowMenu->addAction(QString::fromUtf8("T&ítulos")), &QAction::triggered, m_workspace,
            &QMdiArea::tileSubWindows);
    connect(m_windowMenu->addAction(QStringLiteral("&Cascada")), &QAction::triggered, m_workspace,
            [this] { cascadeInWorkspace(m_workspace); });
    const QList<QMdiSubWindow *> windows = m_workspace->subWindowList();
    if (!windows.isEmpty())
        m_windowMenu->addSeparator();
    int n = 0;
    for (QMdiSubWindow *window : windows) {
        // The first nine windows get their digit as mnemonic: n = 0 gives "&1" and the title,
        // while n = 9 gives a plain "10", since a mnemonic is a single key. The title is filled in
        // last, so a percent sign in it is not taken for a marker.
        const QString text = n < 9 ? QStringLiteral("&%1 %2").arg(n + 1).arg(window->windowTitle())
                                   : QStringLiteral("%1 %2").arg(n + 1).arg(window->windowTitle());
        QAction *action = m_windowMenu->addAction(text);
        action->setCheckable(true);
        action->setChecked(window == m_workspace->activeSubWindow());
        // The entry can outlast its window, for the list is rebuilt only when the menu opens. The
        // QPointer turns null when the window is deleted, and the action then does nothing.
        connect(action, &QAction::triggered, this, [this, window = QPointer<QMdiSubWindow>(window)] {
            if (window)
                m_workspace->setActiveSubWindow(window);
        });
        ++n;
    }
}

void Main::createToolBar()
{
    QToolBar *bar = addToolBar(QStringLiteral("Herramientas"));
    bar->setObjectName(QStringLiteral("toolbar"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QStyle *s = style();
    QAction *cars = procedureAction(QStringLiteral("Sellados Autos"), QStringLiteral("Sellados_Ver"));
    cars->setIcon(s->standardIcon(QStyle::SP_FileDialogDetailedView));
    QAction *motos = procedureAction(QStringLiteral("Sellados Motos"), QStringLiteral("SelladosM_Ver"));
    motos->setIcon(s->standardIcon(QStyle::SP_FileDialogListView));
    QAction *exportAction = procedureAction(QStringLiteral("Exportar"), QStringLiteral("Exportar_Elige"));
    exportAction->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
    auto *quit = new QAction(s->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Salir "), this);
    connect(quit, &QAction::triggered, this, &QWidget::close);
    bar->addAction(cars);
    bar->addAction(motos);
    bar->addAction(exportAction);
    bar->addAction(quit);
    bar->addSeparator();
    m_registryCode = new QLabel(bar);
    m_registryCode->setObjectName(QStringLiteral("registryCode"));
    m_registryName = new QLabel(bar);
    m_registryName->setObjectName(QStringLiteral("registryName"));
    QFont bold = m_registryCode->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    m_registryCode->setFont(bold);
    m_registryName->setFont(bold);
    m_registryCode->setContentsMargins(12, 0, 12, 0);
    bar->addWidget(m_registryCode);
    bar->addWidget(m_registryName);
}

QPrinter &Main::printer()
{
    return m_context.printer();
}

void Main::refreshRegistry()
{
    const ProgramState &state = m_context.state();
    // At least five digits, filled with zeros on the left: 123 is shown as "00123", and a longer
    // code is not cut.
    m_registryCode->setText(QStringLiteral("%1").arg(state.codReg(), 5, 10, QLatin1Char('0')));
    m_registryName->setText(state.nombreRegistro().left(50));
}

void Main::showDayPicture()
{
    const std::optional<QString> file = dayPicture(Date::today());
    // Nothing is reset on a day without a picture; the one already set stays.
    if (!file)
        return;
    const QPixmap picture(*file);
    // A missing or unreadable picture leaves the logo.
    if (!picture.isNull())
        m_workspace->setPicture(picture);
}

void Main::editFocused(const char *slot)
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return;
    // Cut, copy and paste are slots of the line edit inside a spin box, not of the spin box
    // itself, so the call is redirected there.
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(focused))
        focused = spin->findChild<QLineEdit *>();
    // The slot is called by name because the focused widget may be of any class; on one that has
    // no such slot the call fails and nothing is edited.
    if (focused)
        QMetaObject::invokeMethod(focused, slot);
}

QMdiSubWindow *Main::start(const QString &procedure)
{
    // The result is nullptr both for a name the registry does not know and for a factory that
    // makes no window, so callers must test it.
    const ProcedureRegistry::Factory *create = m_procedures.find(procedure);
    if (!create)
        return nullptr;
    ProcedureWindow *window = (*create)(std::make_shared<Session>(m_context.state()), m_context);
    if (!window)
        return nullptr;
    // A settings window runs control as it closes: the toolbar shows the registry it left.
    connect(window, &QObject::destroyed, this, &Main::refreshRegistry);
    return m_context.start(window);
}

bool Main::eventFilter(QObject *watched, QEvent *event)
{
    // Alt+letter belongs to the active window's own buttons before the menu
    // bar: "&Agregar" in a list, not "&Archivos".
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        // Qt sends ShortcutOverride before the key press. Accepting it keeps the key from being
        // used as a shortcut, so it comes back as an ordinary KeyPress, and only then is the
        // button clicked. Handling both events is what makes one keystroke give one click.
        const auto *key = static_cast<QKeyEvent *>(event);
        // The modifiers must be exactly Alt: Ctrl+Alt or Alt+Shift with the same letter passes
        // through untouched.
        if (key->modifiers() == Qt::AltModifier && !key->text().isEmpty() && key->text().at(0).isLetter()) {
            QMdiSubWindow *active = m_workspace->activeSubWindow();
            // When another top-level window is active, such as a dialog over the frame, the key is
            // left to that window.
            if (active && active->widget() && QApplication::activeWindow() == this) {
                // Both sides are compared in lower case: Alt+A looks for "&a", which "&Agregar"
                // contains. The first visible and enabled button that matches takes the key; with
                // no match the event goes on to the menu bar.
                const QString mnemonic = QLatin1Char('&') + key->text().toLower();
                for (QAbstractButton *b : active->widget()->findChildren<QAbstractButton *>()) {
                    if (b->isVisible() && b->isEnabled() && b->text().toLower().contains(mnemonic)) {
                        event->accept();
                        if (event->type() == QEvent::KeyPress)
                            b->animateClick();
                        return true;
                    }
                }
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void Main::closeEvent(QCloseEvent *event)
{
    // The windows are closed first because each may refuse; a single refusal keeps the frame open
    // too.
    if (!m_context.closeAllWindows()) {
        event->ignore();   // a window kept itself open (a save question answered Cancel)
        return;
    }
    QMainWindow::closeEvent(event);
}

} // namespace dvk
