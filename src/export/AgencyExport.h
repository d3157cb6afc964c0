#pragma once

#include "Decimal.h"
#include "ExportParameters.h"
#include "PassOutcome.h"
#include "Session.h"

#include <QString>
#include <functional>
#include <optional>

namespace dvk {

class Progress;

// One export of a period to the tax agency, all or nothing: the two
// liquidation passes and the two writing passes run in one transaction on
// the period file, with the receipt files held still while the liquidation
// passes read them (the writing passes take their lines from that read), and the file
// is written under a temporary name that takes its final name only when
// every line is in. Cancelled or failed, the period keeps the figures it had
// and the folder stays as it was.
class AgencyExport {
public:
    struct Outcome {
        enum class Kind {
            Exported,
            Cancelled,       // the clerk cancelled a pass
            FileNotOpened,   // the file cannot be created (no "ATER" folder): nothing was done
            WriteFailed,     // writing or completing the file failed
            PeriodNotStored, // the period could be neither added nor written back
            Failed,          // reading the tables failed
            Refused,         // a stored record the file cannot carry: `refusal` names it
        };
        Kind kind = Kind::Exported;
        std::optional<StandardMessage> message;
        QString refusal{};
        // Exported: what was written, for the clerk.
        std::int64_t lines = 0;          // every line of the file, its header among them
        std::int64_t receiptLines = 0;   // the charge and copies lines, as the header counts them
        std::int64_t receipts = 0;       // the receipts they come from
        bool replacedEarlier = false;    // an earlier file of the period was replaced
        Decimal base{};                  // the period's stored totals
        Decimal stampTax{};
    };

    // Runs one pass: `pass` does the work and reports through the Progress
    // it is given; the runner returns false when the clerk cancelled. The
    // export dialog runs each pass off the GUI thread with a progress window;
    // a test runs it in place.
    using Pass = std::function<PassOutcome(Progress *)>;
    using PassRunner = std::function<bool(const QString &procedure, const Pass &pass)>;

    // The session is the run's own: its connections carry the transaction.
    static Outcome run(Session &session, const ExportParameters &parameters, const PassRunner &runner);
    // Every pass in place, without progress.
    static Outcome run(Session &session, const ExportParameters &parameters);

    // <working folder>/ATER/<registry>-<year>-<period>.csv
    static QString fileName(const QString &workingFolder, std::uint16_t registry, double year, std::uint8_t period);
};

} // namespace dvk
