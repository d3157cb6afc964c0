#pragma once

#include "Competence.h"
#include "CuitDirectory.h"
#include "OwnMessage.h"
#include "PlateCheck.h"
#include "ReceiptField.h"
#include "ReceiptWindow.h"
#include "Session.h"

#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace dvk {

// The receipt form without its window: it edits the receipt in the session's
// `Recibos` or `RecibosM` buffer (by competence), runs the reaction of every
// field when the window reports the focus entering or leaving it, proposes the
// stamp tax, runs the save checks, adds new names to the CUIT directory and
// stores the receipt. The copies fee and the two sums it shows are, after
// every change, those it would store (a view shows them as stored). The
// window binds its entries to that buffer and to the working values below,
// and reports the clerk's events.
class ReceiptRules {
public:
    ReceiptRules(Session &session, Competence competence, ReceiptWindow &window);

    // The tables the form works on; a window opens them first (so the clerk
    // sees what the store says), open() opens any still closed.
    static std::vector<TableId> tablesNeeded(Competence competence);
    // The field of the receipt record an entry edits; empty for the buttons and the names.
    static QString recordField(ReceiptField field);

    // Insert, Change or View. Insert clears the receipt and reserves the next
    // order number; a failure is the "Error AutoNumeración" question for the
    // window: Yes calls open(Insert) again, No gives up. Change and View act
    // on the receipt in the buffer; Change looks both names up.
    Result open(Request request);
    // "Cancelar": an insert frees the order number it reserved.
    Result cancel();

    Request mode() const { return m_mode; }
    Competence competence() const { return m_competence; }
    Record &receipt();
    // The category shown on the form, re-read by id at every refresh; blank when it does not exist.
    const Record &category() const { return m_category; }
    // The copy price of the competence's settings record, read at open.
    Decimal copyPrice() const { return m_copyPrice; }
    PlateSet plateSet() const { return m_plateSet; }

    // Working values of the form.
    const QString &expiryMarker() const { return m_expiryMarker; }    // LOC:MENVEN
    const QString &minimumMarker() const { return m_minimumMarker; }  // LOC:MINIMO
    const QString &name(int party) const;                             // LOC:NOMBRE1, LOC:NOMBRE2
    bool nameEnabled(int party) const;
    void setName(int party, const QString &name);                     // as the clerk types it

    // The focus arrived in a field.
    void enter(ReceiptField field);
    // The focus left a field whose value changed or that is marked as changed.
    // False when the reaction stopped and put the focus back.
    bool leave(ReceiptField field);
    // Set for "Cuit 1" and "Cuit 2" so that leaving them repeats the name lookup.
    bool isMarkedChanged(ReceiptField field) const;
    // A lookup button pressed, or F3 in its field; true when a value was chosen.
    bool lookupPressed(ReceiptField field);

    struct SaveOutcome {
        enum class Kind {
            Stored,       // stored: the form closes with completed
            Viewed,       // view: the checks passed, the form closes without storing
            Stopped,      // a check or a reaction stopped; the focus is on `field`
            StoreFailed,  // the store refused: show `error`, the form stays open
            Ready,        // only from checkForStore(): store() may store it now
        };
        Kind kind = Kind::Stored;
        ReceiptField field = ReceiptField::OrderNumber;
        StandardMessage error;
    };
    // "Grabar": the checks, the directory additions, the final pass and the store.
    SaveOutcome save();
    // All of "Grabar" but the store: Ready, Viewed or Stopped.
    SaveOutcome checkForStore();
    // The store alone: after checkForStore(), and for each retry of a failed one.
    // The names checkForStore() found new are added to the directory with the
    // receipt, and only when it is stored. A failure re-reads the category for the window.
    Result store();

    // Re-reads the category by the receipt's id and redisplays.
    void refresh();

    // For tests and for a window that keeps its own clock.
    void setClock(std::function<Date()> today) { m_today = std::move(today); }

private:
    Table &receipts();
    Table &categories();
    void readSettings();
    void clearWorkingValues();

    bool onLeaving(ReceiptField field);
    bool checkActDate();
    bool lookUpCategoryById();
    bool chooseCategory();
    // False when the receipt cannot hold the category's capacity: it is left blank.
    bool takeCategory(const Record &chosen);
    bool takeCategoryTerms(const Record &category);
    // Tells why the category's capacity cannot be copied and stops at "Id Rubro".
    bool refuseCategoryCondition(const Record &category);
    void lookUpName(int party);
    void proposeStampTax();
    std::optional<Decimal> computedStampTax();

    enum class Tell { Yes, No };   // whether an amount its field cannot hold is told to the clerk
    bool recomputeSurcharges(Tell tell = Tell::Yes);
    bool recomputeTotal(Tell tell = Tell::Yes);
    bool recomputeCopiesFee(Tell tell = Tell::Yes);
    bool setAmount(const QString &field, std::optional<Decimal> value, const QString &label, Tell tell = Tell::Yes);
    bool stopAt(ReceiptField field);
    // Brings the copies fee and the two sums up to date and has the window show everything.
    void redisplay();

    std::optional<ReceiptField> runChecks();
    // True when no liquidated period holds the date, or the clerk stores it there all the same.
    bool settledPeriodAccepted(Date collected);
    void addDirectoryEntries();
    std::optional<ReceiptField> finalPass();

    Session &m_session;
    Competence m_competence;
    ReceiptWindow &m_window;
    CuitDirectory m_directory;
    Request m_mode = Request::None;
    Record m_category;
    Decimal m_copyPrice;
    PlateSet m_plateSet = PlateSet::Cars;
    QString m_expiryMarker;
    QString m_minimumMarker;
    std::array<QString, 2> m_names;
    std::array<bool, 2> m_nameEnabled{true, true};
    std::array<QString, 2> m_lookedUpCuits;   // the CUIT each name was last looked up or opened for
    std::array<bool, 2> m_markedChanged{false, false};
    bool m_inFinalPass = false;
    std::int64_t m_reservedRow = 0;
    std::function<Date()> m_today = &Date::today;
};

} // namespace dvk
