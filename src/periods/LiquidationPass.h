#pragma once

#include "Competence.h"
#include "LiquidationInput.h"
#include "PassOutcome.h"
#include "ReceiptRange.h"
#include "Session.h"

namespace dvk {

class Progress;

// Hears each receipt a liquidation pass takes, as the pass reads it, so that
// the agency file's lines come from the same read.
class TakenReceipts {
public:
    virtual ~TakenReceipts() = default;
    // `withCopies`: the receipt counts its copies fee too, under `copiesCategory`.
    virtual void take(const ReceiptEntry &receipt, bool withCopies, std::int64_t copiesCategory) = 0;
    // The pass read the whole range: every receipt it takes was handed over, none also.
    virtual void tookAll() {}
};

// One of the two passes that recompute a period's totals from the receipts
// of its date range and store them in the period record:
// `exportar_cabecera` over the car receipts clears the nine totals first,
// `exportar_cabeceram` over the motorcycle receipts adds on top of it, so the
// car pass runs first. A receipt is taken when its total is not zero; it adds
// one row, or two when it carries copies and is not of its competence's
// copies category. The period's dates are written only when a receipt is
// taken; a missing period is created with its year and number alone.
class LiquidationPass {
public:
    static LiquidationPass exportar_cabecera();
    static LiquidationPass exportar_cabeceram();

    Competence competence() const { return m_competence; }
    QString procedure() const;

    // Opens what it needs on the session. Cancelled through `progress`, it
    // stops without storing anything. Each taken receipt is also handed to `taken`.
    PassOutcome run(Session &session, const LiquidationInput &input, Progress *progress = nullptr,
                    TakenReceipts *taken = nullptr) const;

private:
    explicit LiquidationPass(Competence competence) : m_competence(competence) {}
    Competence m_competence;
};

} // namespace dvk
