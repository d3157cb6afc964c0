#include "ReportPreview.h"

#include "HelpViewer.h"
#include "KeyboardNavigation.h"
#include "MessageService.h"
#include "PageRenderer.h"
#include "PageStore.h"
#include "PageView.h"
#include "PdfOutput.h"
#include "Progress.h"
#include "ProgressWindow.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

namespace dvk {
namespace {

const int percents[] = {50, 75, 100, 150, 200};

OwnMessage notice(const QString &text, OwnMessage::Icon icon)
{
    return OwnMessage{text, QStringLiteral("Reporte"), icon, QString(), 1};
}

} // namespace

ReportPreview::ReportPreview(std::shared_ptr<Session> session, const QString &procedure, const QString &title,
                             std::shared_ptr<const PageStore> pages, QPrinter &printer, QWidget *parent)
    : ProcedureWindow(std::move(session), procedure, parent), m_pages(std::move(pages)), m_title(title),
      m_printer(printer)
{
    setWindowTitle(title);
    HelpViewer::setPage(this, QStringLiteral("reportes.html#vista"));
    build();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::build()
{
    QStyle *s = style();
    const auto button = [&](const QString &text, QStyle::StandardPixmap icon, const QString &tip) {
        auto *b = new QPushButton(s->standardIcon(icon), text, this);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
        b->setToolTip(tip);
        return b;
    };
    m_first = button(QString(), QStyle::SP_MediaSkipBackward, QStringLiteral("Primera página (Inicio)"));
    m_previous = button(QString(), QStyle::SP_MediaSeekBackward, QStringLiteral("Página anterior (RePág)"));
    m_next = button(QString(), QStyle::SP_MediaSeekForward, QStringLiteral("Página siguiente (AvPág)"));
    m_last = button(QString(), QStyle::SP_MediaSkipForward, QStringLiteral("Última página (Fin)"));
    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName(QStringLiteral("page"));
    m_pageBox->setKeyboardTracking(false);
    m_ofPages = new QLabel(this);
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("zoom"));
    m_zoomBox->addItem(QStringLiteral("Ajustar al ancho"));
    m_zoomBox->addItem(QStringLiteral("Página entera"));
    for (int p : percents)
        m_zoomBox->addItem(QStringLiteral("%1%").arg(p));
    m_print = button(QStringLiteral("Imprimir"), QStyle::SP_DialogApplyButton, QStringLiteral("Imprimir (Ctrl+P)"));
    m_pdf = button(QStringLiteral("&Guardar PDF"), QStyle::SP_DialogSaveButton, QString());
    m_close = button(QStringLiteral("Cerrar"), QStyle::SP_DialogCloseButton, QStringLiteral("Cerrar (Esc)"));

    auto *bar = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{m_first, m_previous, m_pageBox, m_ofPages, m_next, m_last})
        bar->addWidget(w);
    bar->addSpacing(12);
    bar->addWidget(m_zoomBox);
    bar->addStretch();
    bar->addWidget(m_print);
    bar->addWidget(m_pdf);
    bar->addWidget(m_close);

    m_view = new PageView(m_pages, this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("pages"));
    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setFocusPolicy(Qt::StrongFocus);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);

    connect(m_first, &QPushButton::clicked, this, [this] { showPage(0); });
    connect(m_previous, &QPushButton::clicked, this, [this] { showPage(currentPage() - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { showPage(currentPage() + 1); });
    connect(m_last, &QPushButton::clicked, this, [this] { showPage(pageCount() - 1); });
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) { showPage(page - 1); });
    connect(m_zoomBox, &QComboBox::activated, this, [this](int index) {
        if (index == 0)
            setZoom(Zoom::FitWidth);
        else if (index == 1)
            setZoom(Zoom::WholePage);
        else
            setZoom(Zoom::Percent, percents[index - 2]);
    });
    connect(m_print, &QPushButton::clicked, this, &ReportPreview::print);
    connect(m_pdf, &QPushButton::clicked, this, &ReportPreview::savePdf);
    connect(m_close, &QPushButton::clicked, this, [this] { close(); });

    const auto key = [this](QKeySequence sequence, auto action) {
        auto *shortcut = new QShortcut(sequence, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    key(QKeySequence(Qt::Key_PageDown), [this] { showPage(currentPage() + 1); });
    key(QKeySequence(Qt::Key_PageUp), [this] { showPage(currentPage() - 1); });
    key(QKeySequence(Qt::Key_Home), [this] { showPage(0); });
    key(QKeySequence(Qt::Key_End), [this] { showPage(pageCount() - 1); });
    key(QKeySequence(Qt::CTRL | Qt::Key_P), [this] { print(); });
    key(QKeySequence(Qt::Key_Escape), [this] { close(); });

    resize(900, 700);
    refreshNavigation();
}

void ReportPreview::setComplete(bool complete)
{
    m_complete = complete;
    refreshNavigation();
}

int ReportPreview::pageCount() const
{
    return m_pages->count();
}

int ReportPreview::currentPage() const
{
    return m_view->page();
}

void ReportPreview::showPage(int index)
{
    index = std::clamp(index, 0, std::max(0, pageCount() - 1));
    m_view->setPage(index);
    m_scroll->verticalScrollBar()->setValue(0);
    refreshNavigation();
}

void ReportPreview::refreshNavigation()
{
    const int page = currentPage();
    const QSignalBlocker quiet(m_pageBox);
    m_pageBox->setRange(1, std::max(1, pageCount()));
    m_pageBox->setValue(page + 1);
    m_ofPages->setText(m_complete ? QStringLiteral("de %1").arg(pageCount())
                                  : QStringLiteral("de %1…").arg(pageCount()));
    m_print->setEnabled(m_complete);
    m_pdf->setEnabled(m_complete);
    m_first->setEnabled(page > 0);
    m_previous->setEnabled(page > 0);
    m_next->setEnabled(page + 1 < pageCount());
    m_last->setEnabled(page + 1 < pageCount());
}

void ReportPreview::setZoom(Zoom zoom, int percent)
{
    m_zoom = zoom;
    m_percent = percent;
    const QSignalBlocker quiet(m_zoomBox);
    if (zoom == Zoom::FitWidth)
        m_zoomBox->setCurrentIndex(0);
    else if (zoom == Zoom::WholePage)
        m_zoomBox->setCurrentIndex(1);
    else
        for (int i = 0; i < int(std::size(percents)); ++i)
            if (percents[i] == percent)
                m_zoomBox->setCurrentIndex(i + 2);
    applyZoom();
}

void ReportPreview::applyZoom()
{
    const QSizeF paper = m_view->paperSize();
    const QSize room = m_scroll->viewport()->size() - QSize(4, 4);
    double pixels = logicalDpiX() * m_percent / 100.0;
    if (m_zoom == Zoom::FitWidth) {
        // Leave room for the vertical scroll bar a page taller than the window needs.
        pixels = (room.width() - m_scroll->verticalScrollBar()->sizeHint().width()) / paper.width();
    } else if (m_zoom == Zoom::WholePage) {
        pixels = std::min(room.width() / paper.width(), room.height() / paper.height());
    }
    m_view->setPixelsPerInch(std::max(10.0, pixels));
}

void ReportPreview::resizeEvent(QResizeEvent *event)
{
    ProcedureWindow::resizeEvent(event);
    if (m_zoom != Zoom::Percent)
        applyZoom();
}

void ReportPreview::showEvent(QShowEvent *event)
{
    ProcedureWindow::showEvent(event);
    applyZoom();
    focusWhenShown(m_scroll);
}

void ReportPreview::print()
{
    if (pageCount() == 0 || !m_complete)
        return;
    QPrinter &target = m_printer;
    QPrintDialog dialog(&target, this);
    dialog.setWindowTitle(QStringLiteral("Imprimir"));
    dialog.setMinMax(1, pageCount());
    dialog.setFromTo(1, pageCount());
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintToFile
                      | QAbstractPrintDialog::PrintShowPageSize);
    if (dialog.exec() != QDialog::Accepted)
        return;
    int first = 0;
    int last = pageCount() - 1;
    if (target.printRange() == QPrinter::PageRange) {
        first = std::max(1, target.fromPage()) - 1;
        last = std::min(pageCount(), target.toPage()) - 1;
    } else if (target.printRange() == QPrinter::CurrentPage) {
        first = last = currentPage();
    }
    printPages(first, last);
}

bool ReportPreview::printPages(int first, int last)
{
    QPrinter &target = m_printer;
    // Positions are measured from the paper's edge, as the report states them.
    target.setFullPage(true);
    bool started = true;
    // A printer is painted on off the GUI thread, as a PDF is: a long report
    // keeps the window alive and can be stopped; a stopped job is abandoned.
    const bool finished = ProgressWindow::run(
        this, ProgressWindow::Options{QStringLiteral("Progreso..."), QStringLiteral("Cancelar"), true},
        [&](Progress &progress) {
            progress.setTotal(last - first + 1);
            QPainter painter;
            if (!painter.begin(&target)) {
                started = false;
                return;
            }
            const bool all = PageRenderer::paintPages(painter, target, *m_pages, first, last, target.resolution(),
                                                      [&](int done) { return progress.advance(done); });
            if (!all)
                target.abort();
            painter.end();
        });
    if (!started) {
        messages().ask(notice(QStringLiteral("No se pudo empezar a imprimir en %1.").arg(target.printerName()),
                              OwnMessage::Icon::Exclamation),
                       this);
        return false;
    }
    return finished;
}

QString ReportPreview::proposedPdfFile() const
{
    const QString working = sharedSession()->state().workingFolder();
    QString folder = working.isEmpty() ? QDir::homePath() : PdfOutput::folder(working);
    // A folder that cannot be made leaves the choice to the clerk, from the working folder.
    if (folder.isEmpty())
        folder = working;
    const QString name = m_fileName.isEmpty() ? procedure() + QStringLiteral(".pdf") : m_fileName;
    return QDir::toNativeSeparators(QDir(folder).filePath(name));
}

void ReportPreview::savePdf()
{
    if (!m_complete)
        return;
    const QString proposed = proposedPdfFile();
    QFileDialog dialog(this, QStringLiteral("Guardar PDF"), proposed, QStringLiteral("Documentos PDF (*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    // Enter in the file's name saves, as in any save dialog, rather than moving on.
    for (QLineEdit *name : dialog.findChildren<QLineEdit *>())
        name->setProperty(KeyboardNavigation::keepsEnterProperty, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString file = dialog.selectedFiles().constFirst();
    if (!file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        file += QStringLiteral(".pdf");
    savePdfTo(file);
}

bool ReportPreview::savePdfTo(const QString &file)
{
    QString failure;
    const bool finished = ProgressWindow::run(
        this, ProgressWindow::Options{QStringLiteral("Progreso..."), QStringLiteral("Cancelar"), true},
        [&](Progress &progress) {
            progress.setTotal(m_pages->count());
            failure = PdfOutput::write(*m_pages, file, m_title, [&](int done) { return progress.advance(done); });
        });
    if (!finished || !failure.isEmpty()) {
        messages().ask(notice(failure.isEmpty() ? QStringLiteral("No se guardó el PDF.") : failure,
                              OwnMessage::Icon::Exclamation),
                       this);
        return false;
    }
    messages().ask(notice(QStringLiteral("Se guardó el PDF en %1").arg(QDir::toNativeSeparators(file)),
                          OwnMessage::Icon::Information),
                   this);
    return true;
}

} // namespace dvk
