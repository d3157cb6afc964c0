#pragma once

#include "Date.h"
#include "Table.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace dvk {

class Progress;

// The fields of a receipt that the liquidation and the agency file use, as
// a pass over many receipts reads them. Texts are the stored UTF-8 bytes,
// valid only during the visit.
struct ReceiptEntry {
    std::int64_t category = 0;     // ID_RUBRO
    std::string_view plate;        // DOMINIO
    std::string_view cuit1;        // CUIT_1
    Date act;                      // FECHAACTO
    Decimal base;                  // BASEIMPONIBLE
    double rate = 0;               // ALICUOTA
    Decimal stampTax;              // SELLADOCALC
    std::string_view condition;    // CONDICION
    std::string_view cuit2;        // CUIT_2
    Decimal copiesFee;             // IMPORTEFOJAS
    Decimal total;                 // TOTAL
    std::int64_t number = 0;       // NRORECIBO, to name the receipt
};

// The receipts of one competence collected between two dates, both
// inclusive, in the order of the collection-date key: by date, and those of
// one date in the order they were stored. Reads in large pages, never
// touching the table's record buffer.
class ReceiptRange {
public:
    ReceiptRange(Table &receipts, Date from, Date to);

    std::int64_t count(Result *error = nullptr);
    // Stops early, without failing, when `visit` returns false.
    Result forEach(const std::function<bool(const Record &)> &visit);
    // The same, telling the progress how far it got; `cancelled` is set when
    // the clerk stopped it there.
    Result forEach(const std::function<bool(const Record &)> &visit, Progress *progress, bool &cancelled);

    // The same receipts, each read once with only the entry's fields: for
    // the passes that go over a whole period.
    Result forEachEntry(const std::function<bool(const ReceiptEntry &)> &visit, Progress *progress, bool &cancelled);

    // A receipt that charges nothing counts for nothing: no line, no row, no base.
    bool taken(const Record &receipt) const;
    // A taken receipt with a copies fee under a category other than the
    // competence's copies category counts twice: its charge and its copies.
    bool hasCopiesEntry(const Record &receipt, std::int64_t copiesCategory) const;
    static bool taken(const ReceiptEntry &receipt) { return !receipt.total.isZero(); }
    static bool hasCopiesEntry(const ReceiptEntry &receipt, std::int64_t copiesCategory)
    {
        return !receipt.copiesFee.isZero() && receipt.category != copiesCategory;
    }

private:
    // Tells the progress the range's count; false when it cannot be counted.
    Result startProgress(Progress *progress);
    // One more visited; false when the clerk stopped it there.
    static bool advanced(Progress *progress, std::int64_t &done, bool &cancelled);

    Table &m_table;
    Date m_from;
    Date m_to;
    int m_total;
    int m_copies;
    int m_category;
};

} // namespace dvk
