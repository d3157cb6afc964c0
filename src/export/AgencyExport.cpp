#include "AgencyExport.h"

#include "AgencyFileWriter.h"
#include "CuitCheck.h"
#include "LineFile.h"
#include "LiquidationPass.h"
#include "PeriodRecord.h"
#include "SettingsRecord.h"
#include "UnfitText.h"

#include <memory>
#include <vector>

namespace dvk {
namespace {

// The agency takes a file by the registry's CUIT in its header: without a
// sound one the file would be turned away after the period was liquidated.
QString registryCuitRefusal(const QString &cuit)
{
    const QString digits = cuit.trimmed();
    if (digits.isEmpty() || digits.count(QLatin1Char('0')) == digits.size())
        return QStringLiteral("Falta el CUIT del registro en \"Datos del Registro Principal\": sin él la agencia no "
                              "acepta el archivo.");
    if (!cuitCheckDigitOk(digits))
        return QStringLiteral("El CUIT del registro en \"Datos del Registro Principal\" tiene mal el dígito "
                              "verificador: con él la agencia no acepta el archivo.");
    return QString();
}

} // namespace

QString AgencyExport::fileName(const QString &workingFolder, std::uint16_t registry, double year, std::uint8_t period)
{
    return agencyFileName(workingFolder, registry, year, period);
}

AgencyExport::Outcome AgencyExport::run(Session &session, const ExportParameters &p)
{
    return run(session, p, [](const QString &, const Pass &pass) {
        return pass(nullptr).kind != PassOutcome::Kind::Cancelled;
    });
}

AgencyExport::Outcome AgencyExport::run(Session &session, const ExportParameters &p, const PassRunner &runner)
{
    using Kind = Outcome::Kind;
    for (TableId id : {TableId::Dorvika, TableId::Periodos, TableId::Recibos, TableId::RecibosM}) {
        const OpenOutcome opened = session.open(id);
        if (!opened.opened())
            return {Kind::Failed, opened.fatal};
    }

    Table &settings = session.table(TableId::Dorvika);
    if (const Result read = readSettingsRecord(settings, Competence::Cars); read.isFailed())
        return {Kind::Failed, read.error()};
    // A text the file cannot carry at all is named as such, before its digits are judged.
    const QString cuit = settings.buffer().text(field::settings::CUIT);
    QString refused = unfitText::settingsRefusal(Competence::Cars, QStringLiteral("CUIT"), cuit.toStdString(),
                                                 QStringLiteral("el archivo de la agencia"));
    if (refused.isEmpty())
        refused = registryCuitRefusal(cuit);
    if (!refused.isEmpty()) {
        Outcome refusal{Kind::Refused, std::nullopt};
        refusal.refusal = refused;
        return refusal;
    }

    // The file first: without its folder nothing is touched.
    LineFile file(p.fileName);
    if (const Result opened = file.open(); opened.isFailed())
        return {Kind::FileNotOpened, opened.error()};

    Table &periods = session.table(TableId::Periodos);
    Table::Transaction transaction(periods);
    if (transaction.started().isFailed())
        return {Kind::Failed, transaction.started().error()};
    // No receipt is stored elsewhere while the passes read them, so the
    // header's totals count exactly the lines that follow it. A receipt file
    // this station may only read is read as it stands.
    std::vector<std::unique_ptr<Table::Transaction>> receiptsHeld;
    for (TableId id : {TableId::Recibos, TableId::RecibosM}) {
        Table &receipts = session.table(id);
        if (receipts.isReadOnly())
            continue;
        receiptsHeld.push_back(std::make_unique<Table::Transaction>(receipts));
        if (receiptsHeld.back()->started().isFailed())
            return {Kind::Failed, receiptsHeld.back()->started().error()};
    }

    const auto step = [&](const QString &procedure, const Pass &pass) -> std::optional<Outcome> {
        PassOutcome outcome;
        const bool finished = runner(procedure, [&](Progress *progress) { return outcome = pass(progress); });
        // A cancel that came as the pass was ending still cancels the export.
        if (!finished)
            return Outcome{Kind::Cancelled, std::nullopt};
        switch (outcome.kind) {
        case PassOutcome::Kind::Completed: return std::nullopt;
        case PassOutcome::Kind::Cancelled: return Outcome{Kind::Cancelled, std::nullopt};
        case PassOutcome::Kind::ReadFailed: return Outcome{Kind::Failed, outcome.error};
        case PassOutcome::Kind::StoreFailed: return Outcome{Kind::PeriodNotStored, outcome.error};
        case PassOutcome::Kind::WriteFailed: return Outcome{Kind::WriteFailed, outcome.error};
        case PassOutcome::Kind::Refused: {
            Outcome refused{Kind::Refused, std::nullopt};
            refused.refusal = outcome.refusal;
            return refused;
        }
        }
        return std::nullopt;
    };

    // Each receipt file is read once: its liquidation pass hands every receipt
    // it takes to the writer of its competence, which keeps the lines for its
    // own pass after the header's figures are known.
    AgencyFileWriter writers[] = {AgencyFileWriter::exportar(p.decimales), AgencyFileWriter::exportarm(p.decimales)};
    const LiquidationPass liquidation[] = {LiquidationPass::exportar_cabecera(), LiquidationPass::exportar_cabeceram()};
    for (int i = 0; i < 2; ++i)
        if (auto stopped = step(liquidation[i].procedure(), [&](Progress *progress) {
                return liquidation[i].run(session, p.period, progress, &writers[i]);
            }))
            return *stopped;
    // Both receipt files are read: the lines wait in the writers, so the other
    // stations may store receipts again while the file is written and completed.
    receiptsHeld.clear();
    for (AgencyFileWriter &writer : writers)
        if (auto stopped = step(writer.procedure(), [&](Progress *progress) { return writer.run(session, p, file, progress); }))
            return *stopped;

    // The figures the header line carries, as the period keeps them.
    Outcome exported{Kind::Exported, std::nullopt};
    if (const Result read = readPeriod(periods, p.period.year, p.period.period); !read.isDone())
        return {Kind::Failed, read.isFailed() ? read.error()
                                              : StandardMessage{StdMsg::RetrieveError, periods.fileName(), QString(), {}, {}}};
    exported.base = periods.buffer().decimal(field::period::BASE);
    exported.stampTax = periods.buffer().decimal(field::period::SELLADOS);
    for (const AgencyFileWriter &writer : writers) {
        exported.receiptLines += writer.lineCount();
        exported.receipts += writer.receiptCount();
    }
    // The agency reads the header's count as the lines that follow it: a
    // file where they differ is not handed over.
    const double counted = periods.buffer().real(field::period::FILAS);
    if (counted != double(exported.receiptLines) || file.lineCount() != exported.receiptLines + 1)
        return {Kind::WriteFailed,
                StandardMessage{StdMsg::AddError, file.fileName(),
                                QStringLiteral("el encabezado cuenta %1 líneas y el archivo lleva %2")
                                    .arg(counted, 0, 'f', 0)
                                    .arg(file.lineCount() - 1),
                                {}, {}}};

    // The file takes its name before the figures are committed, so that a
    // failure of either leaves neither: an earlier file of the period comes back.
    if (const Result completed = file.commit(OutputFile::Commit::Revertible); completed.isFailed())
        return {Kind::WriteFailed, completed.error()};
    exported.lines = file.lineCount();
    exported.replacedEarlier = file.replacedEarlier();
    if (const Result committed = transaction.commit(); committed.isFailed()) {
        file.revert();
        return {Kind::PeriodNotStored, committed.error()};
    }
    return exported;
}

} // namespace dvk
