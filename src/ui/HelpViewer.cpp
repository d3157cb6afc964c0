/*
 * Opens the quick guide at the page that suits the window where F1 was pressed. An
 * application-wide filter catches the key and asks pageFor() for a page, which climbs from the
 * widget towards its window; open() checks that the guide exists, creates the viewer when there is
 * none and has show() load the page. The viewer is reached through a guarded pointer shared by
 * open() and current(). install() must have run for F1 to work.
 */
#include "HelpViewer.h"

#include "MessageService.h"
#include "ProcedureWindow.h"
#include "ProgramData.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace dvk {
namespace {

const char *const pageProperty = "dvkHelpPage";

// The pointer clears itself if the viewer is destroyed, so open() builds a new one. Closing merely
// hides the window, and the next F1 reuses it.
QPointer<HelpViewer> &viewer()
{
    static QPointer<HelpViewer> instance;
    return instance;
}

// The guide's page for each window, by the start of its procedure's name:
// the first that matches wins, so the exact names come before the families.
struct ProcedurePage {
    const char *prefix;
    const char *page;
};
// "Periodos_elige" also starts with "Periodo": listed after it, it would open semana.html#periodos
// instead of reportes.html#depositos.
const ProcedurePage procedurePages[] = {
    {"Periodos_elige", "reportes.html#depositos"},
    {"Periodo", "semana.html#periodos"},
    {"Exportar", "semana.html#archivo"},
    {"Excel", "reportes.html#planilla"},
    {"TotalesDiarios", "reportes.html#diarios"},
    {"DetalleDiario", "reportes.html#diarios"},
    {"Sellados", "recibos.html"},
    {"Cuit", "recibos.html#cuit"},
    {"Rubros", "inicio.html#rubros"},
    {"Dorvika", "inicio.html#registro"},
    {"BackUp1", "respaldos.html#respaldar"},
    {"Backup_Rec", "respaldos.html#recuperar"},
};

QString pageOfProcedure(const QString &procedure)
{
    for (const ProcedurePage &p : procedurePages)
        if (procedure.startsWith(QLatin1String(p.prefix)))
            return QLatin1String(p.page);
    return {};
}

// F1 wherever it is pressed, seen by the application before any control
// (a shortcut of the frame would not reach past a modal form).
class HelpKey : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt passes a key to the window's QWindow before the focus widget; testing for a widget
        // waits for the second, whose parents pageFor() can climb.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
            return false;
        // Holding F1 down opens the guide once; the repeats are swallowed.
        if (!key->isAutoRepeat())
            HelpViewer::open(HelpViewer::pageFor(static_cast<QWidget *>(watched)));
        return true;
    }
};

} // namespace

void HelpViewer::install(QApplication &app)
{
    app.installEventFilter(new HelpKey(&app));
}

QString HelpViewer::contentsFile()
{
    return programData::folder() + QStringLiteral("/ayuda/index.html");
}

void HelpViewer::setPage(QWidget *window, const QString &page)
{
    window->setProperty(pageProperty, page);
}

QString HelpViewer::pageFor(const QWidget *widget)
{
    // The frame itself: the workspace's current window is the one in use.
    if (widget && !widget->parentWidget()) {
        if (const auto *area = widget->findChild<QMdiArea *>())
            if (area->activeSubWindow() && area->activeSubWindow()->widget())
                widget = area->activeSubWindow()->widget();
    }
    // The nearest named page or procedure window ends the climb, the name winning when one window
    // has both. A plain dialog with neither passes on to the window that owns it.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant named = w->property(pageProperty);
        if (named.isValid())
            return named.toString();
        if (const auto *window = qobject_cast<const ProcedureWindow *>(w))
            return pageOfProcedure(window->procedure());
    }
    return {};
}

HelpViewer *HelpViewer::current()
{
    return viewer();
}

HelpViewer *HelpViewer::open(const QString &page)
{
    if (!QFileInfo(contentsFile()).isFile()) {
        messages().ask(OwnMessage{QStringLiteral("No se encontró la guía rápida en %1.|Vuelva a instalar el programa.")
                                      .arg(QDir::toNativeSeparators(contentsFile())),
                                  QStringLiteral("Ayuda"), OwnMessage::Icon::Exclamation, QString(), 1},
                       QApplication::activeWindow());
        return nullptr;
    }
    if (!viewer())
        viewer() = new HelpViewer;
    viewer()->show(page);
    return viewer();
}

HelpViewer::HelpViewer() : QWidget(nullptr, Qt::Window), m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("HelpViewer"));
    // An open guide must not keep the program running once its last other window is closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Ayuda de Dorvika Sellado"));
    m_browser->setObjectName(QStringLiteral("guide"));
    m_browser->setOpenExternalLinks(false);

    auto *contents = new QPushButton(QString::fromUtf8("Í&ndice"), this);
    auto *back = new QPushButton(QString::fromUtf8("A&trás"), this);
    auto *close = new QPushButton(QStringLiteral("&Cerrar"), this);
    close->setObjectName(QStringLiteral("close"));
    // No page has been visited yet; backwardAvailable turns the button on and off from here.
    back->setEnabled(false);
    connect(contents, &QPushButton::clicked, this, [this] { m_browser->setSource(QUrl::fromLocalFile(contentsFile())); });
    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QWidget::setEnabled);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = m_browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Ayuda de Dorvika Sellado")
                                       : QStringLiteral("Ayuda de Dorvika Sellado - ") + title);
    });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(contents);
    buttons->addWidget(back);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_browser);
    layout->addLayout(buttons);
    resize(760, 620);
}

void HelpViewer::show(const QString &page)
{
    // Over a modal form the guide must itself be modal, or the form would
    // block it; over the other windows it stays beside them.
    const Qt::WindowModality wanted = QApplication::activeModalWidget() ? Qt::ApplicationModal : Qt::NonModal;
    // Qt applies a new modality only when a window is shown again, so a visible viewer is hidden
    // first and shown below.
    if (isVisible() && windowModality() != wanted)
        hide();
    setWindowModality(wanted);

    QUrl url = QUrl::fromLocalFile(contentsFile());
    // Page "recibos.html#cuit" becomes the file recibos.html in the folder of index.html plus the
    // fragment cuit. The two are split because fromLocalFile() would take the # as part of the
    // file's name.
    if (!page.isEmpty()) {
        url = QUrl::fromLocalFile(QFileInfo(contentsFile()).absolutePath() + QLatin1Char('/') +
                                  page.section(QLatin1Char('#'), 0, 0));
        if (page.contains(QLatin1Char('#')))
            url.setFragment(page.section(QLatin1Char('#'), 1));
    }
    m_browser->setSource(url);
    // The class's own show() hides the inherited one, hence the qualified call.
    QWidget::show();
    raise();
    activateWindow();
    m_browser->setFocus();
}

void HelpViewer::keyPressEvent(QKeyEvent *event)
{
    // Escape arrives here when the focused child has not used it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace dvk
