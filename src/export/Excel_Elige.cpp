/*
 * A form asks for a date range and a competence and writes the matching receipts to a spreadsheet.
 * The entries read and store their values in the program state, and exportWorkbook() takes them
 * from there, not from the widgets. It settles all questions for the clerk first: dates,
 * competence, and replacing an existing workbook. Only then does it open a session of its own and
 * run the export through m_runner, turning the outcome into a message or into opening the finished
 * workbook.
 */
#include "Excel_Elige.h"

#include "DocumentOpener.h"
#include "ExportDateChecks.h"
#include "MessageService.h"
#include "ProgramState.h"
#include "TableOpening.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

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
    // A one-pixel pen draws a rectangle one pixel larger than its size, so 25 here covers the same
    // 26 pixels as the white fill.
    p.drawRect(QRect(3, 3, 25, 25));
    // Rows fall at 16, 22 and 28 and columns at 12, 20 and 28; the last of each lies on the
    // border.
    for (int y = 16; y < 29; y += 6)
        p.drawLine(3, y, 28, y);
    for (int x = 12; x < 29; x += 8)
        p.drawLine(x, 10, x, 28);
    return QIcon(pixmap);
}

} // namespace

Excel_Elige::Excel_Elige(std::shared_ptr<Session> session, QWidget *parent)
    : ValueForm(std::move(session), QStringLiteral("Excel_Elige"), QStringLiteral("Seleccionar"), parent)
{
    setWindowIcon(spreadsheetIcon());
    // exportWorkbook() hands its job to this function, which by default shows a progress window
    // over the form. The value returned is not used there: the outcome filled in by the job
    // decides what happens next.
    m_runner = [this](const ProgressWindow::Job &job) {
        ProgressWindow::Options options;
        options.cancelCaption = QStringLiteral("Cancelar");
        return ProgressWindow::run(this, options, job);
    };
}

void Excel_Elige::build()
{
    beginGroup(QStringLiteral("Datos para Exportar a Excel"));
    m_from = dateEntry(QStringLiteral("Fecha Desde:"), &ProgramState::fechaDesde, &ProgramState::setFechaDesde);
    m_from->setObjectName(QStringLiteral("fechaDesde"));
    m_to = dateEntry(QStringLiteral("Fecha Hasta:"), &ProgramState::fechaHasta, &ProgramState::setFechaHasta);
    m_to->setObjectName(QStringLiteral("fechaHasta"));
    // Blank until the clerk chooses: no button is checked for no competence.
    const std::vector<QRadioButton *> competence = radioGroup(
        QStringLiteral("Competencia "), {QStringLiteral(" Autos"), QStringLiteral(" Motos")},
        [this] {
            const std::optional<Competence> c = state().competencia();
            return !c ? size_t(-1) : *c == Competence::Cars ? size_t(0) : size_t(1);
        },
        [this](size_t i) { state().setCompetencia(i == 0 ? Competence::Cars : Competence::Motorcycles); });
    // The positions follow the order of the captions, and the two functions above use the same 0
    // for cars and 1 for motorcycles. A change of order has to be made in all of these places.
    m_cars = competence[0];
    m_motorcycles = competence[1];

    m_export = actionButton(QStringLiteral("Exportar a Excel"), QStyle::SP_FileIcon, [this] { exportWorkbook(); });
    m_export->setIcon(spreadsheetIcon());
    m_close = ValueForm::closeButton();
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
    ProgramState &s = state();
    const Date from = s.fechaDesde();
    const Date to = s.fechaHasta();
    // Each check raised is shown in turn, and the export goes on only if the check allows it and
    // the clerk answers 1. With two checks that allow it and answers 1 and 2, it stops at the
    // second. A check that does not allow it is still shown, and then stops the export whatever
    // the answer.
    for (const ExportDateChecks::Raised &check : ExportDateChecks::raisedBy(from, to, false)) {
        const int answer = messages().ask(check.message, this);
        if (!check.mayGoOn || answer != 1) {
            m_to->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    const std::optional<Competence> competence = s.competencia();
    if (!competence) {
        // Closing here would leave the clerk without a file and without a reason.
        tell(QStringLiteral("Elija la competencia: Autos o Motos."));
        m_cars->setFocus(Qt::OtherFocusReason);
        return;
    }

    const QString fileName = SpreadsheetExport::fileName(s.workingFolder(), *competence, from, to);
    // Kept as it was when the clerk was asked: the pass receives it, and the cancel and refusal
    // messages use it to say that the earlier workbook is still there.
    const bool earlier = QFileInfo::exists(fileName);
    if (earlier) {
        const OwnMessage replace{QStringLiteral("Ya existe la planilla|%1||¿La reemplaza por la que se va a generar?").arg(fileName),
                                 caption, OwnMessage::Icon::Question, QStringLiteral("&Reemplaza|&No"), 2};
        // Answer 1 is the first button, the one that replaces. Any other answer leaves before a
        // table is opened or the pass starts.
        if (messages().ask(replace, this) != 1) {
            m_to->setFocus(Qt::OtherFocusReason);
            return;
        }
    }

    // The pass reads on connections of its own, off the GUI thread.
    Session exportSession(s);
    // Only the settings and the receipts of the chosen competence are opened; if that fails, the
    // pass does not start and the form stays as it was.
    if (!openTables(exportSession, {TableId::Dorvika, receiptsOf(*competence)}))
        return;
    const SpreadsheetExport pass = SpreadsheetExport::of(*competence);
    SpreadsheetExport::Outcome outcome;
    // The job holds references to local variables of this method, so the runner must not return
    // before the job has ended. `outcome` is read right after it.
    m_runner([&](Progress &progress) { outcome = pass.run(exportSession, from, to, fileName, earlier, &progress); });

    using Kind = SpreadsheetExport::Outcome::Kind;
    switch (outcome.kind) {
    case Kind::Written:
        // The form is finished before the workbook is opened, and only for this outcome; after the
        // others the clerk is back in the form with the same choices.
        finish(Response::Completed);
        // The callback keeps its own copy of the file name and does not use the form, which is
        // already finished. For the same reason its message is given no parent.
        DocumentOpener::open(fileName, [fileName] { messages().ask(notOpened(fileName)); });
        return;
    case Kind::Cancelled:
        tell(QStringLiteral("Exportación cancelada: no se generó la planilla|%1").arg(fileName)
             + (earlier ? QStringLiteral("||La planilla anterior de ese nombre quedó como estaba.") : QString()));
        return;
    case Kind::ReadFailed:
        // The detailed error is optional, so the general message below is shown in either case and
        // names the workbook that was not made.
        if (outcome.readError)
            messages().show(*outcome.readError, this);
        tell(QStringLiteral("No se generó la planilla|%1").arg(fileName));
        return;
    case Kind::WriteFailed:
        tell(QStringLiteral("No se pudo generar la planilla|%1||%2.").arg(fileName, outcome.writeFailure));
        return;
    case Kind::Refused:
        // For a refusal, `writeFailure` holds the reason for the refusal and goes first in the
        // message; for a failed write, the same field follows the file name.
        tell(QStringLiteral("%1||No se generó la planilla|%2").arg(outcome.writeFailure, fileName)
             + (earlier ? QStringLiteral("||La planilla anterior de ese nombre quedó como estaba.") : QString()));
        return;
    }
}

} // namespace dvk
