#include "Excel_Elige.h"

#include "DocumentOpener.h"
#include "ExportDateChecks.h"
#include "MessageService.h"
#include "TableOpening.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

namespace dvk {
namespace {

const QString caption = QStringLiteral("Exportar a Excel");

// A sheet with a green heading row and a grid, drawn here so that it shows
// the same with any icon theme or none.
QIcon spreadsheetIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(3, 3, 26, 26), Qt::white);
    p.fillRect(QRect(3, 3, 26, 7), QColor(0x21, 0x73, 0x46));
    p.setPen(QColor(0x21, 0x73, 0x46));
    p.drawRect(QRect(3, 3, 25, 25));
    for (int y = 16; y < 29; y += 6)
        p.drawLine(3, y, 28, y);
    for (int x = 12; x < 29; x += 8)
        p.drawLine(x, 10, x, 28);
    return QIcon(pixmap);
}

} // namespace

Excel_Elige::Excel_Elige(std::shared_ptr<Session> session, QWidget *parent)
    : ProcedureWindow(std::move(session), QStringLiteral("Excel_Elige"), parent)
{
    setWindowTitle(QStringLiteral("Seleccionar"));
    setWindowIcon(spreadsheetIcon());
    m_runner = [this](const ProgressWindow::Job &job) {
        ProgressWindow::Options options;
        options.cancelCaption = QStringLiteral("Cancelar");
        return ProgressWindow::run(this, options, job);
    };
}

bool Excel_Elige::prepare()
{
    session().setResponse(Response::Cancelled);
    build();
    const ProgramState &s = session().state();
    m_from->setValue(FieldValue(s.fechaDesde()));
    m_to->setValue(FieldValue(s.fechaHasta()));
    if (const std::optional<Competence> c = s.competencia())
        (*c == Competence::Cars ? m_cars : m_motorcycles)->setChecked(true);
    return true;
}

void Excel_Elige::build()
{
    auto *layout = new QVBoxLayout(this);
    auto *data = new QGroupBox(QStringLiteral("Datos para Exportar a Excel"), this);
    auto *grid = new QGridLayout(data);
    // Room on the left for the focus marker.
    grid->setContentsMargins(18, 8, 12, 8);
    int row = 0;
    const auto dateEntry = [&](const QString &prompt, const char *name) {
        auto *edit = new FieldEdit(FieldFormat::date(), FieldType::Date, data);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setFixedWidth(edit->fontMetrics().averageCharWidth() * 13);
        edit->installEventFilter(this);
        auto *label = new QLabel(prompt, data);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1, Qt::AlignLeft);
        ++row;
        return edit;
    };
    m_from = dateEntry(QStringLiteral("Fecha Desde:"), "fechaDesde");
    m_to = dateEntry(QStringLiteral("Fecha Hasta:"), "fechaHasta");

    auto *competence = new QGroupBox(QStringLiteral("Competencia "), data);
    auto *competenceLayout = new QVBoxLayout(competence);
    m_cars = new QRadioButton(QStringLiteral(" Autos"), competence);
    m_motorcycles = new QRadioButton(QStringLiteral(" Motos"), competence);
    competenceLayout->addWidget(m_cars);
    competenceLayout->addWidget(m_motorcycles);
    grid->addWidget(competence, row++, 0, 1, 2);
    connect(m_cars, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            session().state().setCompetencia(Competence::Cars);
    });
    connect(m_motorcycles, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            session().state().setCompetencia(Competence::Motorcycles);
    });
    layout->addWidget(data);

    auto *buttons = new QHBoxLayout;
    m_export = new QPushButton(spreadsheetIcon(), QStringLiteral("Exportar a Excel"), this);
    m_close = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Cerrar"), this);
    for (QPushButton *b : {m_export, m_close}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(m_export, &QPushButton::clicked, this, &Excel_Elige::exportWorkbook);
    connect(m_close, &QPushButton::clicked, this, [this] { finish(Response::Cancelled); });

    setTabOrder(m_from, m_to);
    setTabOrder(m_to, m_cars);
    setTabOrder(m_cars, m_motorcycles);
    setTabOrder(m_motorcycles, m_export);
    setTabOrder(m_export, m_close);
}

void Excel_Elige::showEvent(QShowEvent *event)
{
    ProcedureWindow::showEvent(event);
    QTimer::singleShot(0, m_from, [edit = m_from] { edit->setFocus(Qt::OtherFocusReason); });
}

bool Excel_Elige::commit(FieldEdit *edit)
{
    const std::optional<FieldValue> value = edit->value();
    if (!value) {
        QApplication::beep();
        QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), edit->format().refusal(), edit);
        QTimer::singleShot(0, edit, [edit] { edit->setFocus(Qt::OtherFocusReason); });
        return false;
    }
    ProgramState &s = session().state();
    if (edit == m_from)
        s.setFechaDesde(std::get<Date>(*value));
    else
        s.setFechaHasta(std::get<Date>(*value));
    return true;
}

bool Excel_Elige::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && !m_exporting) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        auto *edit = qobject_cast<FieldEdit *>(watched);
        // Leaving for another window or a menu is not leaving the field.
        if (edit && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && commit(edit))
            edit->setValue(*edit->value());
    }
    return ProcedureWindow::eventFilter(watched, event);
}

void Excel_Elige::tell(const QString &text)
{
    messages().ask(OwnMessage{text, caption, OwnMessage::Icon::Exclamation, QString(), 1}, this);
}

OwnMessage Excel_Elige::notOpened(const QString &fileName)
{
    return OwnMessage{QStringLiteral("La planilla quedó guardada en:|%1||No hay en este equipo un programa que abra "
                                     "planillas, o no pudo abrirla: ábrala desde esa carpeta.")
                          .arg(QDir::toNativeSeparators(fileName)),
                      caption, OwnMessage::Icon::Information, QString(), 1};
}

void Excel_Elige::exportWorkbook()
{
    if (m_exporting || !commit(m_from) || !commit(m_to))
        return;
    ProgramState &s = session().state();
    const Date from = s.fechaDesde();
    const Date to = s.fechaHasta();
    for (const ExportDateChecks::Raised &check : ExportDateChecks::raisedBy(from, to, false)) {
        const int answer = messages().ask(check.message, this);
        if (!check.mayGoOn || answer != 1) {
            m_to->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    const std::optional<Competence> competence = s.competencia();
    if (!competence) {
        finish(Response::Cancelled);
        return;
    }

    const QString fileName = SpreadsheetExport::fileName(s.workingFolder(), *competence, from, to);
    const bool earlier = QFileInfo::exists(fileName);
    if (earlier) {
        const OwnMessage replace{QStringLiteral("Ya existe la planilla|%1||¿La reemplaza por la que se va a generar?").arg(fileName),
                                 caption, OwnMessage::Icon::Question, QStringLiteral("&Reemplaza|&No"), 2};
        if (messages().ask(replace, this) != 1) {
            m_to->setFocus(Qt::OtherFocusReason);
            return;
        }
    }

    // The pass reads on connections of its own, off the GUI thread.
    Session exportSession(s);
    if (!openTables(exportSession, {TableId::Dorvika, receiptsOf(*competence)}))
        return;
    const SpreadsheetExport pass = SpreadsheetExport::of(*competence);
    SpreadsheetExport::Outcome outcome;
    m_exporting = true;
    m_runner([&](Progress &progress) { outcome = pass.run(exportSession, from, to, fileName, earlier, &progress); });
    m_exporting = false;

    using Kind = SpreadsheetExport::Outcome::Kind;
    switch (outcome.kind) {
    case Kind::Written:
        finish(Response::Completed);
        DocumentOpener::open(fileName, [fileName] { messages().ask(notOpened(fileName)); });
        return;
    case Kind::Cancelled:
        tell(QStringLiteral("Exportación cancelada: no se generó la planilla|%1").arg(fileName)
             + (earlier ? QStringLiteral("||La planilla anterior de ese nombre quedó como estaba.") : QString()));
        return;
    case Kind::ReadFailed:
        if (outcome.readError)
            messages().show(*outcome.readError, this);
        tell(QStringLiteral("No se generó la planilla|%1").arg(fileName));
        return;
    case Kind::WriteFailed:
        tell(QStringLiteral("No se pudo generar la planilla|%1||%2.").arg(fileName, outcome.writeFailure));
        return;
    }
}

} // namespace dvk
