/*
 * Recomputes a period's totals from the receipts of a date range and stores them. The settings and
 * the period are read into their tables' buffers, the receipts are summed apart in a local struct,
 * and the sums are then added to the period's buffer. Nothing is written until the scan has ended
 * without failure, cancel or overflow; the record and its journal event then share one
 * transaction. A listener hears the receipts during the scan, so it may have heard them all when
 * the store still fails.
 */
#include "LiquidationPass.h"

#include "Journal.h"
#include "JournalText.h"
#include "PeriodRecord.h"
#include "Progress.h"
#include "ReceiptRange.h"
#include "SettingsRecord.h"

namespace dvk {
namespace {

struct Sums {
    std::int64_t taken = 0;
    std::int64_t copiesRows = 0;
    Decimal base;
    Decimal tax;
};

// Adding instead of setting lets the second pass build on the first: 12 car rows and then 5
// motorcycle rows leave FILAS at 17, FILASAUTOS at 12 and FILASMOTOS at 5.
void addReal(Record &r, const QString &field, double value) { r.setReal(field, r.real(field) + value); }
void addDecimal(Record &r, const QString &field, Decimal value) { r.setDecimal(field, r.decimal(field) + value); }

} // namespace

LiquidationPass LiquidationPass::exportar_cabecera() { return LiquidationPass(Competence::Cars); }
LiquidationPass LiquidationPass::exportar_cabeceram() { return LiquidationPass(Competence::Motorcycles); }

QString LiquidationPass::procedure() const
{
    return m_competence == Competence::Cars ? QStringLiteral("exportar_cabecera") : QStringLiteral("exportar_cabeceram");
}

PassOutcome LiquidationPass::run(Session &session, const LiquidationInput &input, Progress *progress,
                                 TakenReceipts *taken) const
{
    // Lives until run returns, so the store and the journal event below fall within it. The label
    // depends on whether a listener was given.
    const JournalScope journalAs(taken ? QStringLiteral("Exportación") : QStringLiteral("Liquidación"));
    const TableId receiptsId = receiptsOf(m_competence);
    for (TableId id : {TableId::Dorvika, TableId::Periodos, receiptsId}) {
        const OpenOutcome opened = session.open(id);
        if (!opened.opened())
            return PassOutcome::failed(PassOutcome::Kind::ReadFailed, *opened.fatal);
    }

    Table &settings = session.table(TableId::Dorvika);
    const Result settingsRead = readSettingsRecord(settings, m_competence);
    if (settingsRead.isFailed())
        return PassOutcome::failed(PassOutcome::Kind::ReadFailed, settingsRead.error());
    // A settings record that is neither read nor failed is simply absent; the pass goes on with
    // category 0.
    const std::int64_t copiesCategory =
        settingsRead.isDone() ? settings.buffer().integer(field::settings::ID_RUBRO_COPIAS) : 0;

    // A missing period starts with its year and number alone.
    Table &periods = session.table(TableId::Periodos);
    const Result periodRead = readPeriod(periods, input.year, input.period);
    if (periodRead.isFailed())
        return PassOutcome::failed(PassOutcome::Kind::ReadFailed, periodRead.error());
    // Neither failed nor done means there is no such period yet; this later chooses between add
    // and put.
    const bool exists = periodRead.isDone();
    // Clears the buffer only; the stored record keeps its old totals until the put. Motorcycle
    // totals go as well, so both passes must follow each other in a rerun: a motorcycle pass
    // repeated alone would count its receipts twice.
    if (exists && m_competence == Competence::Cars) {
        Record &p = periods.buffer();
        using namespace field::period;
        for (const QString &f : {FILAS, FILASAUTOS, FILASMOTOS})
            p.setReal(f, 0);
        for (const QString &f : {BASE, SELLADOS, BASEAUTOS, SELLADOSAUTOS, BASEMOTOS, SELLADOSMOTOS})
            p.setDecimal(f, Decimal());
    }

    ReceiptRange range(session.table(receiptsId), input.from, input.to);
    Sums sums;
    bool cancelled = false;
    QString overflow;
    const Result read = range.forEachEntry(
        [&](const ReceiptEntry &r) {
            if (!ReceiptRange::taken(r))
                return true;
            // A sum that overflows must not throw through the scan: the text is kept, false stops
            // the reading, and the error is reported after the loop.
            try {
                sums.base += r.base + r.copiesFee;
                sums.tax += r.total;
            } catch (const DecimalError &e) {
                overflow = QString::fromUtf8(e.what());
                return false;
            }
            ++sums.taken;
            const bool withCopies = ReceiptRange::hasCopiesEntry(r, copiesCategory);
            if (withCopies)
                ++sums.copiesRows;
            if (taken)
                taken->take(r, withCopies, copiesCategory);
            return true;
        },
        progress, cancelled);
    if (read.isFailed())
        return PassOutcome::failed(PassOutcome::Kind::ReadFailed, read.error());
    if (cancelled)
        return PassOutcome::cancelled();
    if (!overflow.isEmpty())
        return PassOutcome::failed(PassOutcome::Kind::StoreFailed, StandardMessage{StdMsg::UpdateError, periods.fileName(), overflow, {}, {}});
    // Told only after a whole scan, but before the period is stored.
    if (taken)
        taken->tookAll();

    const bool cars = m_competence == Competence::Cars;
    // A receipt with a copies entry counts twice: 10 taken, 3 of them with copies, make 13 rows.
    const double rows = double(sums.taken + sums.copiesRows);
    Record &p = periods.buffer();
    // A failure halfway leaves the buffer partly changed, but the return comes before any write.
    try {
        addReal(p, field::period::FILAS, rows);
        addDecimal(p, field::period::BASE, sums.base);
        addDecimal(p, field::period::SELLADOS, sums.tax);
        addReal(p, cars ? field::period::FILASAUTOS : field::period::FILASMOTOS, rows);
        addDecimal(p, cars ? field::period::BASEAUTOS : field::period::BASEMOTOS, sums.base);
        addDecimal(p, cars ? field::period::SELLADOSAUTOS : field::period::SELLADOSMOTOS, sums.tax);
    } catch (const std::exception &e) {
        // An amount beyond what the period's fields hold.
        return PassOutcome::failed(PassOutcome::Kind::StoreFailed, StandardMessage{StdMsg::UpdateError, periods.fileName(), QString::fromUtf8(e.what()), {}, {}});
    }
    // With no receipt taken, an existing period keeps the dates it had, even when its totals were
    // just cleared.
    if (sums.taken > 0) {
        p.setDate(field::period::FECHADESDE, input.from);
        p.setDate(field::period::FECHAHASTA, input.to);
        p.setDate(field::period::FECHADEPOSITO, input.deposit);
    }

    // The liquidation itself is journaled with the totals it stored, even
    // when they did not change: the period list tells from it which receipts
    // changed since.
    Table::Transaction tx(periods);
    if (tx.started().isFailed())
        return PassOutcome::failed(PassOutcome::Kind::StoreFailed, tx.started().error());
    const Result stored = exists ? periods.put() : periods.add();
    if (stored.isFailed())
        return PassOutcome::failed(PassOutcome::Kind::StoreFailed, stored.error());
    // Comes after the store and before the commit, so a failure to journal returns without
    // committing the totals.
    const Result noted = periods.journalEvent(journal::liquidated, journal::recordKey(periods.buffer()), {});
    if (noted.isFailed())
        return PassOutcome::failed(PassOutcome::Kind::StoreFailed, noted.error());
    const Result committed = tx.commit();
    if (committed.isFailed())
        return PassOutcome::failed(PassOutcome::Kind::StoreFailed, committed.error());
    return PassOutcome::completed();
}

} // namespace dvk
