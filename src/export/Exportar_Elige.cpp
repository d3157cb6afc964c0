/*
 * Gathers the period, year, decimal separator and dates of the agency export and takes the clerk
 * from those fields to a written file. The fields edit the program's globals directly, so the
 * export reads its input from there rather than from the widgets. exportFile() drives the run: the
 * date checks come first, then the question about settled periods, the file name, the question
 * about replacing a file, and last the export on a session of its own. A refusal at one of these
 * steps returns with the dialog still open; a finished export closes it.
 */
#include "Exportar_Elige.h"

#include "ElidedLabel.h"
#include "ExportDateChecks.h"
#include "MessageCatalog.h"
#include "MessageService.h"
#include "PeriodRecord.h"
#include "ProgramState.h"
#include "ProgressWindow.h"
#include "SettledPeriod.h"
#include "TableOpening.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>

namespace dvk {
namespace {

// The job keeps only a reference to `pass`, so it has to end before this call does.
bool runWithProgress(QWidget *parent, const AgencyExport::Pass &pass)
{
    return ProgressWindow::run(parent, QString(), [&pass](Progress &progress) { pass(&progress); });
}

} // namespace

Exportar_Elige::Exportar_Elige(std::shared_ptr<Session> session, QWidget *parent)
    : ValueForm(std::move(session), QStringLiteral("Exportar_Elige"), QStringLiteral("Seleccionar"), parent)
{
    // The default runner makes this dialog the window's parent and drops the first argument,
    // giving the window an empty string instead.
    m_runner = [this](const QString &, const AgencyExport::Pass &pass) { return runWithProgress(this, pass); };
}

QLabel *Exportar_Elige::fileNameLabel() const
{
    return m_fileName;
}

// Period and year are left as the globals hold them, so the dialog opens on those, while the
// separator goes back to the point and the dates start empty.
bool Exportar_Elige::begin()
{
    state().setDecimales(DecimalSeparator::Point);
    state().setFechaDesde(Date());
    state().setFechaHasta(Date());
    state().setFechaDeposito(Date());
    return true;
}

void Exportar_Elige::build()
{
    beginGroup(QStringLiteral("Datos para Exportar"));
    m_period = entry(
        QStringLiteral("Período:"), FieldFormat::integer(3), FieldType::UInt8, 3,
        [this] { return std::optional<FieldValue>(std::int64_t(state().periodo())); },
        [this](const FieldValue &v) {
            const std::int64_t period = std::get<std::int64_t>(v);
            // The global is one byte: three digits can reach 999, and without this test 256 would
            // be stored as 0. A text returned here refuses the entry, an empty one accepts it.
            if (period > 255)
                return QStringLiteral("Ingrese un número de período de 0 a 255.");
            state().setPeriodo(std::uint8_t(period));
            return QString();
        });
    m_period->setObjectName(QStringLiteral("periodo"));
    // The year shows four digits with leading zeros, and nothing when zero.
    m_year = entry(
        QStringLiteral("Año:"), FieldFormat::zeroPadded(4), FieldType::Real, 4,
        [this] {
            const double year = state().anioExp();
            return year == 0 ? std::nullopt : std::optional<FieldValue>(year);
        },
        [this](const FieldValue &v) {
            state().setAnioExp(std::get<double>(v));
            return QString();
        });
    m_year->setObjectName(QStringLiteral("anio"));
    const std::vector<QRadioButton *> decimals =
        radioGroup(QStringLiteral("Decimales separados con:"),
                   {std::pair<QString, DecimalSeparator>{QStringLiteral(" Punto (1.00)"), DecimalSeparator::Point}, {QStringLiteral(" Coma (1,00)"), DecimalSeparator::Comma}},
                   &ProgramState::decimales, &ProgramState::setDecimales);
    // The buttons are taken by position, so the pairs above must stay in the order point, comma.
    m_point = decimals[0];
    m_comma = decimals[1];
    m_from = dateEntry(QStringLiteral("Fecha Desde:"), &ProgramState::fechaDesde, &ProgramState::setFechaDesde);
    m_from->setObjectName(QStringLiteral("fechaDesde"));
    m_to = dateEntry(QStringLiteral("Fecha Hasta:"), &ProgramState::fechaHasta, &ProgramState::setFechaHasta);
    m_to->setObjectName(QStringLiteral("fechaHasta"));
    m_deposit = dateEntry(QStringLiteral("Fecha Deposito:"), &ProgramState::fechaDeposito, &ProgramState::setFechaDeposito);
    m_deposit->setObjectName(QStringLiteral("fechaDeposito"));

    m_export = actionButton(QStringLiteral("Exportar"), QStyle::SP_DialogSaveButton, [this] { exportFile(); });
    m_close = ValueForm::closeButton();

    auto *generated = new QHBoxLayout;
    generated->addWidget(new QLabel(QStringLiteral("Archivo Generado:"), this));
    // A long working folder is shortened in the middle, the file name kept in view.
    m_fileName = new ElidedLabel(this);
    m_fileName->setObjectName(QStringLiteral("archivoGenerado"));
    generated->addWidget(m_fileName, 1);
    footer()->addLayout(generated);
    // Only the label is cut to 254 characters; the export takes the full name from the globals.
    // Until buildFileName() runs, this shows whatever name the global already held.
    m_fileName->setText(state().fileName(TableId::Exportar).left(254));

    // Going back to the period or the year drops dates that belonged to the old pair, and
    // accepting the year fetches the new ones. The clerk who types 3 and then 2026 has the dates
    // emptied on entering each field and looked up once the year is accepted.
    onEnter(m_period, [this] { emptyDates(); });
    onEnter(m_year, [this] { emptyDates(); });
    onAccepted(m_year, [this] { lookUpPeriod(); });
    onEnter(m_export, [this] { buildFileName(); });
    setMinimumWidth(fontMetrics().averageCharWidth() * 60);
}

// Globals and fields are both emptied: exportFile() reads the globals, and the fields would
// otherwise go on showing the old dates.
void Exportar_Elige::emptyDates()
{
    state().setFechaDesde(Date());
    state().setFechaHasta(Date());
    state().setFechaDeposito(Date());
    for (FieldEdit *edit : {m_from, m_to, m_deposit})
        edit->setValue(FieldValue(Date()));
}

// Searches by the year and number in the globals, so both must be stored before this runs; that is
// why it hangs on accepting the year, the later of the two fields.
void Exportar_Elige::lookUpPeriod()
{
    ProgramState &s = state();
    Table &periods = session().table(TableId::Periodos);
    const Result read = readPeriod(periods, s.anioExp(), s.periodo());
    if (read.isFailed()) {
        messages().show(read.error(), this);
        return;
    }
    // No such period: the dates stay empty for the clerk to type.
    if (read.isMissing())
        return;
    // The dates come from the table's buffer as readPeriod() left it, so nothing may read from
    // this table in between.
    const Record &p = periods.buffer();
    s.setFechaDesde(p.date(field::period::FECHADESDE));
    s.setFechaHasta(p.date(field::period::FECHAHASTA));
    s.setFechaDeposito(p.date(field::period::FECHADEPOSITO));
    display();
}

void Exportar_Elige::buildFileName()
{
    ProgramState &s = state();
    // The name depends on the year and period in the globals and goes stale when either changes.
    // exportFile() therefore calls this again instead of relying on the focus having entered the
    // button.
    s.setFileName(TableId::Exportar, AgencyExport::fileName(s.workingFolder(), s.codReg(), s.anioExp(), s.periodo()));
    m_fileName->setText(s.fileName(TableId::Exportar).left(254));
}

void Exportar_Elige::exportFile()
{
    ProgramState &s = state();
    // Called without the third argument, so the week check is on. The first message that cannot be
    // passed, or is not answered with button 1, sends the clerk to the end date. A range from 29
    // December 2025 to 9 January 2026 raises two questions, one for the years and one for the 11
    // days, and both need "&Acepta".
    for (const ExportDateChecks::Raised &check : ExportDateChecks::raisedBy(s.fechaDesde(), s.fechaHasta())) {
        const int answer = messages().ask(check.message, this);
        if (!check.mayGoOn || answer != 1) {
            m_to->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    if (!mayTakeSettledDates())
        return;
    // Must come before mayReplaceEarlier(), which looks for a file under the name set here.
    buildFileName();
    if (!mayReplaceEarlier())
        return;

    // The export works on connections of its own, off the GUI thread.
    Session exportSession(s);
    if (!openTables(exportSession, {TableId::Dorvika, TableId::Periodos, TableId::Recibos, TableId::RecibosM}))
        return;
    // The parameters are copied from the globals here, after the questions and the rebuilt name,
    // so the run works with what the clerk agreed to.
    const AgencyExport::Outcome outcome = AgencyExport::run(exportSession, ExportParameters::fromState(s), m_runner);

    using Kind = AgencyExport::Outcome::Kind;
    // Exported is the one result that closes the dialog; after the others the clerk can correct
    // something and press the button again.
    switch (outcome.kind) {
    case Kind::Exported:
        tellExported(outcome);
        finish(Response::Completed);
        return;
    case Kind::Cancelled:
        tellNothingExported();
        return;
    case Kind::FileNotOpened: {
        // The file-access message, without ending the program: only the export stops.
        const FormattedMessage f = MessageCatalog::format(*outcome.message);
        QString text = f.text;
        // The ending is tested first because chop() removes characters whatever they are, and
        // would eat into a message without the suffix.
        if (text.endsWith(MessageCatalog::endOfProgramSuffix()))
            text.chop(MessageCatalog::endOfProgramSuffix().size());
        messages().ask(OwnMessage{text, f.caption, OwnMessage::Icon::Exclamation, QString(), 1}, this);
        return;
    }
    case Kind::Refused:
        messages().ask(OwnMessage{outcome.refusal, QStringLiteral("Exportar"), OwnMessage::Icon::Exclamation, QString(), 1},
                       this);
        tellNothingExported();
        return;
    case Kind::PeriodNotStored:
        // Falling through adds the stored message, when there is one, and the closing notice, so
        // this result can show three messages in a row.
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

void Exportar_Elige::tellExported(const AgencyExport::Outcome &outcome)
{
    const Decimal::DisplayOptions money{true, false};
    // The header counts charge and copies lines, not receipts: both are told, each by its name.
    const QLocale grouped(QLocale::English);
    // One arg() call fills in the seven values together, so a "%" followed by a digit in the
    // folder's path is not taken for a placeholder.
    QString text = QStringLiteral("Se generó el archivo\n%1\n\nLíneas: %2 (el encabezado y %3 de %4 %5)\n"
                                  "Base imponible: %6\nTotal sellados: %7")
                       .arg(state().fileName(TableId::Exportar), grouped.toString(qlonglong(outcome.lines)),
                            grouped.toString(qlonglong(outcome.receiptLines)), grouped.toString(qlonglong(outcome.receipts)),
                            outcome.receipts == 1 ? QStringLiteral("recibo") : QStringLiteral("recibos"),
                            outcome.base.toDisplayText(money), outcome.stampTax.toDisplayText(money));
    // Exporting again after a correction is ordinary work: told, not asked.
    if (outcome.replacedEarlier)
        text += QStringLiteral("\n\nReemplazó al archivo generado antes para el mismo período.");
    messages().ask(OwnMessage{text, QStringLiteral("Exportar"), OwnMessage::Icon::Information, QStringLiteral("&Acepta"), 1},
                   this);
}

bool Exportar_Elige::mayTakeSettledDates()
{
    // A range reaching into another liquidated period hands its receipts to the agency a second time.
    const ProgramState &s = state();
    // `read` carries a failure out of overlapping(). It is tested before `settled`, since an empty
    // optional alone would not tell a failed read from a range without overlap.
    Result read = Result::done();
    const std::optional<SettledPeriod> settled =
        SettledPeriod::overlapping(session().table(TableId::Periodos), s.anioExp(), s.periodo(), s.fechaDesde(),
                                   s.fechaHasta(), s.workingFolder(), s.codReg(), read);
    if (read.isFailed()) {
        messages().show(read.error(), this);
        return false;
    }
    // Without an overlap nothing is asked. With one, button 1 goes on and another answer puts the
    // focus on the start date.
    if (!settled || messages().ask(settled->exportingQuestion(s.fechaDesde(), s.fechaHasta()), this) == 1)
        return true;
    m_from->setFocus(Qt::OtherFocusReason);
    return false;
}

bool Exportar_Elige::mayReplaceEarlier()
{
    const ProgramState &s = state();
    const QString file = s.fileName(TableId::Exportar);
    // The test covers just the name built from this year and period in the working folder; an
    // earlier file that was moved or renamed raises no question.
    if (!QFileInfo::exists(file))
        return true;
    // The file was handed over, perhaps, and the period's figures printed on its settlement form.
    const OwnMessage again{QStringLiteral("El período %1 de %2 ya fue exportado:|%3||¿Lo exporta de nuevo, reemplazando "
                                          "el archivo y los importes del período?")
                               .arg(s.periodo())
                               .arg(qlonglong(s.anioExp()))
                               .arg(QDir::toNativeSeparators(file)),
                           QStringLiteral("Exportar"), OwnMessage::Icon::Question, QStringLiteral("&Si|&No"), 2};
    // Button 1 is "&Si"; the default, 2, leaves the file and the period's figures as they are.
    return messages().ask(again, this) == 1;
}

// Shared by the cancelled, refused and failed runs. FileNotOpened does not come here and shows its
// own message alone.
void Exportar_Elige::tellNothingExported()
{
    messages().ask(OwnMessage{QStringLiteral("No se exportó nada: el archivo no fue generado y el período conserva "
                                             "los importes que tenía."),
                              QStringLiteral("Exportar"), OwnMessage::Icon::Information, QStringLiteral("&Acepta"), 1},
                   this);
}

} // namespace dvk
