#pragma once

// The receipt form as a clerk works it, without widgets: the window side
// that answers the form, what the clerk types for one receipt, and the
// tabbing through the form's fields. For the benchmarks that save receipts
// as the form does.
#include "ReceiptFile.h"
#include "ReceiptRules.h"
#include "ReceiptWindow.h"

#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// The window side of the form. With valid receipts nothing should be asked;
// whatever is, is counted and answered with the first button.
class BenchWindow : public dvk::ReceiptWindow {
public:
    int ask(const dvk::OwnMessage &m) override
    {
        asked.push_back(m.text);
        return 1;
    }
    bool pickCategory() override
    {
        ++categoryLists;
        return false;
    }
    std::optional<QString> pickCuit(int) override
    {
        ++cuitPickers;
        return std::nullopt;
    }
    void focusField(dvk::ReceiptField) override { ++focusMoves; }
    void redisplay() override {}

    std::vector<QString> asked;
    int categoryLists = 0, cuitPickers = 0, focusMoves = 0;
};

// What the clerk types for one receipt.
struct Typed {
    int category = 0;
    int actDaysBefore = 0;
    QString plate, cuit1, cuit2, name1, name2;   // a name only for a CUIT not in the directory
    std::int64_t baseCents = 0;
    int copies = 0;
};

// Receipt i of the run: half of them with a first party already in the
// directory (`knownCuits`), the other half with two new parties whose names the clerk types.
Typed typedReceipt(Generator &g, const std::vector<std::string> &knownCuits, int i, std::int64_t count);
// The clerk tabs through the form: the window reports every arrival, and
// every departure from a field whose value changed.
void fillAsClerk(dvk::ReceiptRules &rules, const Typed &t);

} // namespace bench
