#include "Exportar_Elige.h"

#include "ExportDateChecks.h"
#include "MessageCatalog.h"
#include "MessageService.h"
#include "ProgressWindow.h"
#include "RefusalNote.h"
#include "TableOpening.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace dvk {
namespace {

// The year shows four digits with leading zeros, and nothing when zero.
void showYear(FieldEdit *edit, double year)
{
    if (year == 0)
        edit->clear();
    else
        edit->setValue(FieldValue(year));
}

bool runWithProgress(QWidget *parent, const AgencyExport::Pass &pass)
{
    return ProgressWindow::run(parent, QString(), [&pass](Progress &progress) { pass(&progress); });
}

} // namespace

Exportar_Elige::Exportar_Elige(std::shared_ptr<Session> session, QWidget *parent)
    : ProcedureWindow(std::move(session), QStringLiteral("Exportar_Elige"), parent)
{
    setWindowTitle(QStringLiteral("Seleccionar"));
    m_runner = [this](const QString &, const AgencyExport::Pass &pass) { return runWithProgress(this, pass); };
}

bool Exportar_Elige::prepare()
{
    if (!openTables(session(), {TableId::Periodos}))
        return false;
    session().setResponse(Response::Cancelled);
    session().state().setDecimales(QStringLiteral("P"));
    build();
    emptyDates();
    display();
    return true;
}

void Exportar_Elige::build()
{
    auto *layout = new QVBoxLayout(this);
    auto *data = new QGroupBox(QStringLiteral("Datos para Exportar"), this);
    auto *grid = new QGridLayout(data);
    // Room on the left for the focus marker.
    grid->setContentsMargins(18, 8, 12, 8);
    int row = 0;
    const auto entry = [&](const QString &prompt, FieldFormat format, FieldType type, int chars) {
        auto *edit = new FieldEdit(format, type, data);
        edit->setFixedWidth(edit->fontMetrics().averageCharWidth() * (chars + 3));
        edit->installEventFilter(this);
        auto *label = new QLabel(prompt, data);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1, Qt::AlignLeft);
        ++row;
        return edit;
    };
    m_period = entry(QStringLiteral("Período:"), FieldFormat::integer(3), FieldType::UInt8, 3);
    m_period->setObjectName(QStringLiteral("periodo"));
    m_year = entry(QStringLiteral("Año:"), FieldFormat::zeroPadded(4), FieldType::Real, 4);
    m_year->setObjectName(QStringLiteral("anio"));

    auto *decimals = new QGroupBox(QStringLiteral("Decimales separados con:"), data);
    auto *decimalsLayout = new QVBoxLayout(decimals);
    m_point = new QRadioButton(QStringLiteral(" Punto (1.00)"), decimals);
    m_comma = new QRadioButton(QStringLiteral(" Coma (1,00)"), decimals);
    decimalsLayout->addWidget(m_point);
    decimalsLayout->addWidget(m_comma);
    grid->addWidget(decimals, row++, 0, 1, 2);
    connect(m_point, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            session().state().setDecimales(QStringLiteral("P"));
    });
    connect(m_comma, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            session().state().setDecimales(QStringLiteral("C"));
    });

    m_from = entry(QStringLiteral("Fecha Desde:"), FieldFormat::date(), FieldType::Date, 10);
    m_from->setObjectName(QStringLiteral("fechaDesde"));
    m_to = entry(QStringLiteral("Fecha Hasta:"), FieldFormat::date(), FieldType::Date, 10);
    m_to->setObjectName(QStringLiteral("fechaHasta"));
    m_deposit = entry(QStringLiteral("Fecha Deposito:"), FieldFormat::date(), FieldType::Date, 10);
    m_deposit->setObjectName(QStringLiteral("fechaDeposito"));
    layout->addWidget(data);

    auto *buttons = new QHBoxLayout;
    m_export = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Exportar"), this);
    m_close = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Cerrar"), this);
    for (QPushButton *b : {m_export, m_close}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    m_export->installEventFilter(this);
    connect(m_export, &QPushButton::clicked, this, &Exportar_Elige::exportFile);
    connect(m_close, &QPushButton::clicked, this, [this] { finish(Response::Cancelled); });

    auto *generated = new QHBoxLayout;
    generated->addWidget(new QLabel(QStringLiteral("Archivo Generado:"), this));
    m_fileName = new QLabel(this);
    m_fileName->setObjectName(QStringLiteral("archivoGenerado"));
    m_fileName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    generated->addWidget(m_fileName, 1);
    layout->addLayout(generated);

    setTabOrder(m_period, m_year);
    setTabOrder(m_year, m_point);
    setTabOrder(m_point, m_comma);
    setTabOrder(m_comma, m_from);
    setTabOrder(m_from, m_to);
    setTabOrder(m_to, m_deposit);
    setTabOrder(m_deposit, m_export);
    setTabOrder(m_export, m_close);
    setMinimumWidth(fontMetrics().averageCharWidth() * 60);
}

void Exportar_Elige::showEvent(QShowEvent *event)
{
    ProcedureWindow::showEvent(event);
    QTimer::singleShot(0, m_period, [edit = m_period] { edit->setFocus(Qt::OtherFocusReason); });
}

void Exportar_Elige::display()
{
    const ProgramState &s = session().state();
    m_period->setValue(FieldValue(std::int64_t(s.periodo())));
    showYear(m_year, s.anioExp());
    (s.decimales() == QLatin1String("C") ? m_comma : m_point)->setChecked(true);
    m_from->setValue(FieldValue(s.fechaDesde()));
    m_to->setValue(FieldValue(s.fechaHasta()));
    m_deposit->setValue(FieldValue(s.fechaDeposito()));
    m_fileName->setText(s.fileName(TableId::Exportar).left(254));
}

void Exportar_Elige::emptyDates()
{
    ProgramState &s = session().state();
    s.setFechaDesde(Date());
    s.setFechaHasta(Date());
    s.setFechaDeposito(Date());
    for (FieldEdit *edit : {m_from, m_to, m_deposit})
        edit->setValue(FieldValue(Date()));
}

void Exportar_Elige::lookUpPeriod()
{
    ProgramState &s = session().state();
    Table &periods = session().table(TableId::Periodos);
    periods.clearBuffer();
    periods.buffer().setReal(QStringLiteral("ANIO"), s.anioExp());
    periods.buffer().setInteger(QStringLiteral("SEMANA"), s.periodo());
    const Result read = periods.fetch(QStringLiteral("x_Anio_Semana"));
    if (read.isFailed()) {
        messages().show(read.error(), this);
        return;
    }
    // No such period: the dates stay empty for the clerk to type.
    if (read.isMissing())
        return;
    const Record &p = periods.buffer();
    s.setFechaDesde(p.date(QStringLiteral("FECHADESDE")));
    s.setFechaHasta(p.date(QStringLiteral("FECHAHASTA")));
    s.setFechaDeposito(p.date(QStringLiteral("FECHADEPOSITO")));
    display();
}

void Exportar_Elige::buildFileName()
{
    ProgramState &s = session().state();
    s.setFileName(TableId::Exportar, AgencyExport::fileName(s.workingFolder(), s.codReg(), s.anioExp(), s.periodo()));
    m_fileName->setText(s.fileName(TableId::Exportar).left(254));
}

bool Exportar_Elige::commit(FieldEdit *edit)
{
    const FieldFormat::Reading reading = edit->reading();
    const std::optional<FieldValue> &value = reading.value;
    bool fits = value.has_value();
    if (fits && edit == m_period)
        fits = std::get<std::int64_t>(*value) <= 255;
    if (!fits) {
        QApplication::beep();
        RefusalNote::show(edit, edit == m_period ? QStringLiteral("Ingrese un número de período de 0 a 255.") : reading.refusal);
        QTimer::singleShot(0, edit, [edit] { edit->setFocus(Qt::OtherFocusReason); });
        return false;
    }
    ProgramState &s = session().state();
    if (edit == m_period)
        s.setPeriodo(std::uint8_t(std::get<std::int64_t>(*value)));
    else if (edit == m_year)
        s.setAnioExp(std::get<double>(*value));
    else if (edit == m_from)
        s.setFechaDesde(std::get<Date>(*value));
    else if (edit == m_to)
        s.setFechaHasta(std::get<Date>(*value));
    else if (edit == m_deposit)
        s.setFechaDeposito(std::get<Date>(*value));
    return true;
}

bool Exportar_Elige::commitAll()
{
    for (FieldEdit *edit : {m_period, m_year, m_from, m_to, m_deposit})
        if (!commit(edit))
            return false;
    return true;
}

bool Exportar_Elige::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_period || watched == m_year)
            emptyDates();
        else if (watched == m_export)
            buildFileName();
    } else if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        auto *edit = qobject_cast<FieldEdit *>(watched);
        // Leaving for another window or a menu is not leaving the field.
        if (edit && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && !m_exporting) {
            if (commit(edit)) {
                // Shown in its display form once left.
                if (edit == m_year)
                    showYear(m_year, session().state().anioExp());
                else
                    edit->setValue(*edit->value());
                if (edit == m_year)
                    lookUpPeriod();
            }
        }
    }
    return ProcedureWindow::eventFilter(watched, event);
}

void Exportar_Elige::exportFile()
{
    if (m_exporting || !commitAll())
        return;
    ProgramState &s = session().state();
    for (const ExportDateChecks::Raised &check : ExportDateChecks::raisedBy(s.fechaDesde(), s.fechaHasta())) {
        const int answer = messages().ask(check.message, this);
        if (!check.mayGoOn || answer != 1) {
            m_to->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    buildFileName();

    // The export works on connections of its own, off the GUI thread.
    Session exportSession(s);
    if (!openTables(exportSession, {TableId::Dorvika, TableId::Periodos, TableId::Recibos, TableId::RecibosM}))
        return;
    m_exporting = true;
    const AgencyExport::Outcome outcome = AgencyExport::run(exportSession, ExportParameters::fromState(s), m_runner);
    m_exporting = false;

    using Kind = AgencyExport::Outcome::Kind;
    switch (outcome.kind) {
    case Kind::Exported:
        finish(Response::Completed);
        return;
    case Kind::Cancelled:
        tellNothingExported();
        return;
    case Kind::FileNotOpened: {
        // The file-access message, without ending the program: only the export stops.
        const FormattedMessage f = MessageCatalog::format(*outcome.message);
        QString text = f.text;
        if (text.endsWith(MessageCatalog::endOfProgramSuffix()))
            text.chop(MessageCatalog::endOfProgramSuffix().size());
        messages().ask(OwnMessage{text, f.caption, OwnMessage::Icon::Exclamation, QString(), 1}, this);
        return;
    }
    case Kind::PeriodNotStored:
        messages().ask(OwnMessage{QStringLiteral("no regrabo"), QString(), OwnMessage::Icon::Exclamation, QString(), 1}, this);
        [[fallthrough]];
    case Kind::WriteFailed:
    case Kind::Failed:
        if (outcome.message)
            messages().show(*outcome.message, this);
        tellNothingExported();
        return;
    }
}

void Exportar_Elige::tellNothingExported()
{
    messages().ask(OwnMessage{QStringLiteral("No se exportó nada: el archivo no fue generado y el período conserva "
                                             "los importes que tenía."),
                              QStringLiteral("Exportar"), OwnMessage::Icon::Information, QStringLiteral("&Acepta"), 1},
                   this);
}

} // namespace dvk
