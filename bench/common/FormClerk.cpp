/*
 * Plays a clerk filling in receipts, so that saving can be timed with realistic input. One
 * function draws the values to type from the generator. The other enters them through the form's
 * rules in tab order, changing the shared record between the arrival at a field and the departure
 * from it.
 */
#include "FormClerk.h"

#include "Timing.h"

#include <algorithm>
#include <functional>

using namespace dvk;

namespace bench {

Typed typedReceipt(Generator &g, const std::vector<std::string> &knownCuits, int i, std::int64_t count)
{
    // Drawn as the last receipt of the run; its number is dropped, and of its dates only the gap
    // is kept, at most 20 days.
    const Receipt r = makeReceipt(g, count, count);
    Typed t;
    t.category = r.category;
    t.actDaysBefore = std::min(20, r.cobro - r.acto);
    t.plate = QString::fromStdString(r.plate);
    const bool known = i % 2 == 0;
    // An even i draws both parties from knownCuits, which must not be empty then.
    t.cuit1 = QString::fromStdString(known ? knownCuits[size_t(g.uniform(0, int(knownCuits.size()) - 1))] : r.cuit1);
    // Every receipt has a second party: without one the form asks whether to go on.
    t.cuit2 = QString::fromStdString(known ? knownCuits[size_t(g.uniform(0, int(knownCuits.size()) - 1))]
                                           : (r.cuit2.empty() ? g.cuit() : r.cuit2));
    if (!known) {
        t.name1 = QStringLiteral("COMPRADOR NUEVO %1").arg(i);
        t.name2 = QStringLiteral("VENDEDOR NUEVO %1").arg(i);
    }
    t.baseCents = r.base;
    t.copies = int(r.pages);
    return t;
}

void fillAsClerk(ReceiptRules &rules, const Typed &t)
{
    using F = ReceiptField;
    Record &r = rules.receipt();
    auto type = [&](F field, const std::function<void()> &set) {
        rules.enter(field);
        set();
        require(rules.leave(field), "a field reaction stopped at field " + std::to_string(int(field)));
    };
    auto pass = [&](F field) { rules.enter(field); };

    pass(F::OrderNumber);
    pass(F::CollectionDate);   // today, proposed on arrival
    // Counted back from the collection date, so that field has to be passed first.
    type(F::ActDate, [&] { r.setDate("FECHAACTO", r.date("FECHACOBRO").addDays(-t.actDaysBefore)); });
    pass(F::CategoryLookup);
    type(F::CategoryId, [&] { r.setInteger("ID_RUBRO", t.category); });
    type(F::Plate, [&] { r.setText("DOMINIO", t.plate); });
    type(F::Base, [&] { r.setDecimal("BASEIMPONIBLE", Decimal::fromCents(t.baseCents)); });
    pass(F::Rate);
    type(F::StampTax, [] {});   // the proposal accepted
    pass(F::Fine);
    pass(F::Interest);
    pass(F::StampTaxWithSurcharges);
    type(F::Copies, [&] { r.setReal("FOJAS", t.copies); });
    // An empty setter still calls leave, so the field's reaction runs.
    type(F::CopiesFee, [] {});
    pass(F::Total);
    pass(F::Cuit1Lookup);
    type(F::Cuit1, [&] { r.setText("CUIT_1", t.cuit1); });
    // Asked after the CUIT is typed. For a known CUIT the name is empty and this step is skipped.
    if (rules.nameEnabled(1) && !t.name1.isEmpty())
        rules.setName(1, t.name1);
    pass(F::Cuit2Lookup);
    type(F::Cuit2, [&] { r.setText("CUIT_2", t.cuit2); });
    if (rules.nameEnabled(2) && !t.name2.isEmpty())
        rules.setName(2, t.name2);
    pass(F::Condition);
}


} // namespace bench
