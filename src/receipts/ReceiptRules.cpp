/*
 * Runs the reactions of a receipt form, working directly on the buffer of the receipts table.
 * open() comes first: it loads the settings, reserves a numbered record for an insert and resets
 * the working values. After that enter(), leave() and lookupPressed() answer the clerk's moves,
 * and redisplay() brings the dependent amounts up to date and repaints. save() checks the receipt,
 * stages new directory names, repeats the leaving reactions as a final pass and only then writes;
 * cancel() removes a reserved record that was not stored. A computed amount that fails travels as
 * an empty optional until setAmount() deals with it.
 */
#include "ReceiptRules.h"

#include "Control.h"
#include "CuitCheck.h"
#include "MessageCatalog.h"
#include "SettingsRecord.h"
#include "SettledPeriod.h"
#include "StoredTextCheck.h"
#include "Text.h"

#include <stdexcept>

namespace dvk {
namespace {

const QString expiredText = QStringLiteral("<--- Podría estar vencido");
// This form is shown when proposeStampTax() raises the tax, the next one when runChecks() corrects
// it during a save.
const QString raisedToMinimum = QStringLiteral("Mínimo");
const QString minimumSetOnSave = QStringLiteral("Minimo");
const QString asComputed = QStringLiteral("---->");
// The marker needs strictly more days than this: an act of the 1st collected on the 21st is 20
// days old and shows nothing, collected on the 22nd it is 21 days old and shows it.
constexpr int expiryDays = 20;

const QString cuit1 = field::receipt::CUIT_1;
const QString cuit2 = field::receipt::CUIT_2;
const QString sellado = field::receipt::SELLADO;
const QString multa = field::receipt::MULTA;
const QString intereses = field::receipt::INTERESES;
const QString importeFojas = field::receipt::IMPORTEFOJAS;
const QString total = field::receipt::TOTAL;
const QString selladoCalc = field::receipt::SELLADOCALC;
const QString minimo = field::category::MINIMO;

const QString possibleError = QStringLiteral("Posible ERROR");
const QString verify = QStringLiteral("VERIFIQUE");

OwnMessage message(const QString &text, const QString &caption, MessageIcon icon, const QString &buttons,
                   int defaultButton)
{
    return OwnMessage{text, caption, icon, buttons, defaultButton};
}

OwnMessage actDateLater()
{
    return message(QStringLiteral("La Fecha del Acto no puede ser posterior a la fecha de cobro"), possibleError,
                   MessageIcon::Information, QStringLiteral("&Corrige"), 1);
}

// Both words begin with C: "Continua" answers to N, so that Alt+C is "Corrige" alone.
OwnMessage doubt(const QString &text)
{
    return message(text, possibleError, MessageIcon::Exclamation, QStringLiteral("Co&ntinua|&Corrige"), 2);
}

OwnMessage question(const QString &text, const QString &caption, int defaultButton)
{
    return message(text, caption, MessageIcon::Exclamation, QStringLiteral("&Si|&No"), defaultButton);
}

// A receipt without a collection date has no date to quote, so it gets a wording of its own.
QString outsideTheYear(Date collected, int year)
{
    if (collected.isNull())
        return QStringLiteral("El recibo no tiene fecha de cobro: ningún período de %1 lo incluirá. ¿Lo graba igual?")
            .arg(year);
    return QStringLiteral("La fecha de cobro %1 no es del año %2, el del archivo de recibos abierto: ningún período "
                          "de %2 incluirá este recibo. ¿Lo graba igual?")
        .arg(collected.toDisplayText())
        .arg(year);
}

// A computed amount the field cannot hold: the clerk corrects what it came from.
OwnMessage doesNotFit(const QString &label, std::optional<Decimal> value, int digits)
{
    QString text;
    if (value) {
        // The digit count includes the cents: with 4 digits the loop reaches 10000, and one less,
        // taken as cents, is the maximum shown, 99.99. A 64-bit integer holds the power for up to
        // 18 digits.
        std::int64_t max = 1;
        for (int i = 0; i < digits; ++i)
            max *= 10;
        text = QStringLiteral("El importe calculado para %1 (%2) excede el máximo del campo (%3)")
                   .arg(label, value->toDisplayText(), Decimal::fromCents(max - 1).toDisplayText());
    } else {
        text = QStringLiteral("El importe de %1 no puede calcularse con los valores ingresados").arg(label);
    }
    return message(text, possibleError, MessageIcon::Exclamation, QStringLiteral("&Corrige"), 1);
}

// One failing addition empties the whole result, so a caller can never take a partial sum for the
// amount.
std::optional<Decimal> sum(const Record &r, std::initializer_list<QString> fields)
{
    try {
        Decimal s;
        for (const QString &f : fields)
            s += r.decimal(f);
        return s;
    } catch (const DecimalError &) {
        return std::nullopt;
    }
}

// Multiplies as floating point and rounds once, at the end, to the cent; a result that Decimal
// refuses comes back empty instead of throwing into a form reaction.
std::optional<Decimal> product(double a, double b)
{
    try {
        return Decimal::roundToCents(a * b);
    } catch (const DecimalError &) {
        return std::nullopt;
    }
}

// Turns party 1 or 2 into array position 0 or 1. Any other number is a programming error and
// throws before an array is touched.
int partyIndex(int party)
{
    if (party != 1 && party != 2)
        throw std::logic_error("party must be 1 or 2");
    return party - 1;
}

} // namespace

ReceiptRules::ReceiptRules(Session &session, Competence competence, ReceiptWindow &window)
    : m_session(session), m_competence(competence), m_window(window), m_directory(session),
      m_category(tableDef(categoriesOf(competence)))
{
}

// open() opens exactly this list, so a table that a reaction or the saving reads through the
// session has to be in it.
std::vector<TableId> ReceiptRules::tablesNeeded(Competence competence)
{
    return {receiptsOf(competence), categoriesOf(competence), TableId::BaseCuit, TableId::Dorvika, TableId::Periodos};
}

// The lookup buttons and the two name controls have no field in the receipt and answer an empty
// string; a caller must test for that before using the result as a field name.
QString ReceiptRules::recordField(ReceiptField field)
{
    switch (field) {
    case ReceiptField::OrderNumber: return field::receipt::NRORECIBO;
    case ReceiptField::CollectionDate: return field::receipt::FECHACOBRO;
    case ReceiptField::ActDate: return field::receipt::FECHAACTO;
    case ReceiptField::CategoryId: return field::receipt::ID_RUBRO;
    case ReceiptField::Plate: return field::receipt::DOMINIO;
    case ReceiptField::Base: return field::receipt::BASEIMPONIBLE;
    case ReceiptField::Rate: return field::receipt::ALICUOTA;
    case ReceiptField::StampTax: return sellado;
    case ReceiptField::Fine: return multa;
    case ReceiptField::Interest: return intereses;
    case ReceiptField::StampTaxWithSurcharges: return selladoCalc;
    case ReceiptField::Copies: return field::receipt::FOJAS;
    case ReceiptField::CopiesFee: return importeFojas;
    case ReceiptField::Total: return total;
    case ReceiptField::Cuit1: return cuit1;
    case ReceiptField::Cuit2: return cuit2;
    case ReceiptField::Condition: return field::receipt::CONDICION;
    default: return {};
    }
}

Table &ReceiptRules::receipts()
{
    return m_session.table(receiptsOf(m_competence));
}

Table &ReceiptRules::categories()
{
    return m_session.table(categoriesOf(m_competence));
}

// This is the live buffer of the table, not a copy: whatever clears or fetches into the receipts
// table changes what every reaction sees.
Record &ReceiptRules::receipt()
{
    return receipts().buffer();
}

const QString &ReceiptRules::name(int party) const
{
    return m_names[size_t(partyIndex(party))];
}

bool ReceiptRules::nameEnabled(int party) const
{
    return m_nameEnabled[size_t(partyIndex(party))];
}

// Trimmed here so that a name of blanks counts as empty when addDirectoryEntries() decides what to
// stage.
void ReceiptRules::setName(int party, const QString &name)
{
    m_names[size_t(partyIndex(party))] = text::trimmed(name);
}

bool ReceiptRules::isMarkedChanged(ReceiptField field) const
{
    if (field == ReceiptField::Cuit1)
        return m_markedChanged[0];
    if (field == ReceiptField::Cuit2)
        return m_markedChanged[1];
    return false;
}

// ------------------------------------------------------------------ opening

Result ReceiptRules::open(Request request)
{
    if (request != Request::Insert && request != Request::Change && request != Request::View)
        throw std::logic_error("the receipt rules open for insert, change or view");
    // All tables are opened before any state changes, so a fatal failure leaves the mode and
    // working values of the rules as they were.
    for (TableId id : tablesNeeded(m_competence)) {
        const OpenOutcome outcome = m_session.open(id);
        if (outcome.fatal)
            return Result::failed(*outcome.fatal);
    }
    m_mode = request;
    m_directory.dropStaged();
    readSettings();
    clearWorkingValues();

    Table &t = receipts();
    if (request == Request::Insert) {
        // A retry after a failed numbering reserves again; a reserved number is kept.
        if (m_reservedRow == 0) {
            t.clearBuffer();
            const Result reserved = t.addAutoNumbered();
            if (!reserved.isDone())
                return reserved;
            m_reservedRow = t.buffer().rowId();
        }
    } else {
        // The change check of the store needs the record as it was read.
        const std::int64_t row = t.buffer().rowId();
        // Reads the row again only if the table's as-read copy is absent or belongs to another
        // row. A buffer without a row id has nothing to read.
        if (row != 0 && (!t.asRead() || t.asRead()->rowId() != row)) {
            const Result read = t.fetchRow(row);
            if (read.isFailed())
                return read;
            // The row was there when the clerk picked it, so finding it missing is reported as a
            // change made by someone else.
            if (read.isMissing())
                return Result::failed(StandardMessage{StdMsg::ChangedByOther, t.fileName(), {}, {}, {}});
        }
        if (request == Request::Change) {
            // Names found are shown, but both fields stay open for typing.
            for (int p = 0; p < 2; ++p)
                if (auto found = m_directory.nameOf(t.buffer().text(p == 0 ? cuit1 : cuit2)))
                    m_names[size_t(p)] = *found;
        }
    }
    // Starting from the CUITs already in the record makes a first pass through an untouched CUIT
    // count as unchanged, so lookUpName() does not clear the name beside it.
    m_lookedUpCuits = {t.buffer().text(cuit1), t.buffer().text(cuit2)};
    refresh();
    return Result::done();
}

void ReceiptRules::readSettings()
{
    Table &s = m_session.table(TableId::Dorvika);
    // These defaults stand when the settings record cannot be read: a price of zero, which makes
    // every copies fee zero, and code 0 for choosing the plate set.
    double code = 0;
    m_copyPrice = Decimal();
    if (readSettingsRecord(s, m_competence).isDone()) {
        m_copyPrice = s.buffer().decimal(field::settings::VALORFOJA);
        code = s.buffer().real(field::settings::CODIGO);
    }
    m_plateSet = plateSetFor(m_competence, code);
}

// Leaves m_reservedRow alone, since open() calls this before deciding whether a number still has
// to be reserved.
void ReceiptRules::clearWorkingValues()
{
    m_expiryMarker.clear();
    m_minimumMarker.clear();
    m_names = {};
    m_nameEnabled = {true, true};
    m_markedChanged = {false, false};
}

// Only an insert that still holds its reserved record has something to undo in the table; names
// staged for the directory are dropped in every mode.
Result ReceiptRules::cancel()
{
    m_directory.dropStaged();
    if (m_mode != Request::Insert || m_reservedRow == 0)
        return Result::done();
    Table &t = receipts();
    // remove() takes no row, so the buffer has to carry the id of the reserved record before the
    // call.
    t.buffer().setRowId(m_reservedRow);
    const Result removed = t.remove();
    // After a failed removal the id is kept, so that calling cancel() again can retry.
    if (removed.isDone())
        m_reservedRow = 0;
    return removed;
}

// Reloads m_category, the source of the minimum tax and the party labels, from the category id in
// the receipt, then repaints. It works through the buffer of the categories table, so a caller
// that still needs the record chosen there must copy it first.
void ReceiptRules::refresh()
{
    // The final pass stores what it computed; re-reading the category meanwhile would change nothing stored.
    if (m_inFinalPass)
        return;
    Table &c = categories();
    c.clearBuffer();
    c.buffer().setInteger(field::category::ID, receipt().integer(field::receipt::ID_RUBRO));
    if (c.fetch(QStringLiteral("x_id")).isDone())
        m_category = c.buffer();
    else
        m_category.clear();
    // Reached whether or not the category was found; with an unknown id m_category is cleared, so
    // the minimum and labels of the previous category do not linger.
    redisplay();
}

// ------------------------------------------------------------- reactions

void ReceiptRules::enter(ReceiptField field)
{
    Record &r = receipt();
    switch (field) {
    case ReceiptField::CollectionDate:
        // Only an empty date is filled with today's, so a date already typed or stored survives
        // passing through the field.
        if (r.date(field::receipt::FECHACOBRO).isNull()) {
            r.setDate(field::receipt::FECHACOBRO, m_today());
            redisplay();
        }
        break;
    case ReceiptField::Plate:
        // Copies rate and condition again from the loaded category. The answer is not used: a
        // condition the receipt cannot hold is left blank here without a message, which the
        // category field gives.
        takeCategoryTerms(m_category);
        redisplay();
        break;
    case ReceiptField::Base:
        // Restricted to inserts, so passing through the base of an existing receipt does not wipe
        // its stored tax.
        if (m_mode == Request::Insert) {
            // So that reaching "Sellado" proposes the tax again from the new base.
            r.setDecimal(sellado, Decimal());
            m_minimumMarker = asComputed;
            redisplay();
        }
        break;
    case ReceiptField::StampTax: proposeStampTax(); break;
    // Entering only recomputes (as every redisplay does); a sum that does not
    // fit is told when a field is left or on saving, so that a stop landing
    // here does not tell it twice.
    case ReceiptField::Copies:
    case ReceiptField::Total:
    case ReceiptField::Cuit1:
    case ReceiptField::CopiesFee: redisplay(); break;
    // The second party is marked from its button or its field, the first from its button alone;
    // leaving the CUIT field clears the mark in leave().
    case ReceiptField::Cuit2:
    case ReceiptField::Cuit2Lookup: m_markedChanged[1] = true; break;
    case ReceiptField::Cuit1Lookup: m_markedChanged[0] = true; break;
    default: break;
    }
}

// Answers false when the clerk may not move on; the focus has then already been placed by
// stopAt(). The amounts are redisplayed in both cases.
bool ReceiptRules::leave(ReceiptField field)
{
    if (field == ReceiptField::Cuit1)
        m_markedChanged[0] = false;
    else if (field == ReceiptField::Cuit2)
        m_markedChanged[1] = false;
    const bool goOn = onLeaving(field);
    // A value typed into any field changes what depends on it.
    redisplay();
    return goOn;
}

// The reaction proper, shared by leave() and finalPass(). It runs again on every save, so
// repeating it on unchanged values must give the same receipt.
bool ReceiptRules::onLeaving(ReceiptField field)
{
    switch (field) {
    case ReceiptField::ActDate: return checkActDate();
    case ReceiptField::CategoryId: return lookUpCategoryById();
    case ReceiptField::StampTax:
    case ReceiptField::Fine:
    case ReceiptField::Interest:
        // The total is not tried once the surcharges sum has failed, so one oversized amount
        // brings one message, not two.
        if (!recomputeSurcharges() || !recomputeTotal())
            return stopAt(field);
        redisplay();
        return true;
    case ReceiptField::Copies:
        // Only the fee: the total follows when "Reposic. Copias" or "TOTAL" is passed.
        if (!recomputeCopiesFee())
            return stopAt(field);
        redisplay();
        return true;
    case ReceiptField::CopiesFee:
        if (!recomputeTotal())
            return stopAt(field);
        redisplay();
        return true;
    case ReceiptField::Cuit1:
        // Runs before refresh(), which repaints, so the window shows the name and the party's
        // enabled state that belong to the CUIT now in the field.
        lookUpName(1);
        refresh();
        return true;
    case ReceiptField::Cuit2: lookUpName(2); return true;
    default: return true;
    }
}

// Answers true only when a choice was made and written into the receipt; a list closed without a
// choice leaves the receipt's values in place.
bool ReceiptRules::lookupPressed(ReceiptField field)
{
    switch (field) {
    case ReceiptField::CategoryLookup:
    case ReceiptField::CategoryId: {
        if (!chooseCategory()) {
            refresh();
            return false;
        }
        // Copied by value because refresh() clears and refills the buffer this record comes from,
        // while the refusal below still needs its id and condition.
        const Record chosen = categories().buffer();
        const bool taken = takeCategory(chosen);
        refresh();
        // Asked after refresh(), so the window already shows the new category while the message is
        // up.
        if (!taken)
            refuseCategoryCondition(chosen);
        return taken;
    }
    case ReceiptField::Cuit1Lookup:
    case ReceiptField::Cuit1:
    case ReceiptField::Cuit2Lookup:
    case ReceiptField::Cuit2: {
        const int party = field == ReceiptField::Cuit1Lookup || field == ReceiptField::Cuit1 ? 1 : 2;
        // Closed without a choice, as the category list: the CUIT and its name stay.
        const std::optional<QString> chosen = m_window.pickCuit(party);
        if (!chosen)
            return false;
        // The hand-back value is a directory CUIT of 13 characters at most.
        receipt().setText(party == 1 ? cuit1 : cuit2, text::trimmed(*chosen).left(13));
        // Sets the name and its enabled state for the CUIT just written; without it the name of
        // the previous CUIT would stay beside the new one.
        lookUpName(party);
        return true;
    }
    default: return false;
    }
}

bool ReceiptRules::checkActDate()
{
    Record &r = receipt();
    const Date act = r.date(field::receipt::FECHAACTO);
    const Date collected = r.date(field::receipt::FECHACOBRO);
    // An act dated on the collection day itself passes; only a later one is refused.
    if (!act.isNull() && act > collected) {
        m_window.ask(actDateLater());
        return stopAt(ReceiptField::ActDate);
    }
    // Without an act date there are no elapsed days to warn about.
    m_expiryMarker = !act.isNull() && collected - act > expiryDays ? expiredText : QString();
    redisplay();
    return true;
}

// Brings rate and condition in from the category whose id was typed. An id of 0 means none was
// entered: nothing is looked up, and the receipt keeps its rate and condition.
bool ReceiptRules::lookUpCategoryById()
{
    const std::int64_t id = receipt().integer(field::receipt::ID_RUBRO);
    if (id != 0) {
        Table &c = categories();
        c.clearBuffer();
        c.buffer().setInteger(field::category::ID, id);
        const Result read = c.fetch(QStringLiteral("x_id"));
        // A table that cannot be read (a server gone) says so; only a category not there opens the list.
        if (read.isFailed()) {
            const FormattedMessage f = MessageCatalog::format(read.error());
            m_window.ask(message(f.text, f.caption, MessageIcon::Exclamation, QString(), 1));
            return stopAt(ReceiptField::CategoryId);
        }
        // Either way the category ends up in the same buffer: fetched by its id, or picked from
        // the list. The list opens only when the fetch found nothing, because the right side is
        // not evaluated otherwise.
        if (read.isDone() || chooseCategory()) {
            if (!takeCategory(c.buffer()))
                return refuseCategoryCondition(c.buffer());
        } else {
            // With no category behind the id, the rate and condition left from an earlier one are
            // blanked, so they cannot enter the tax calculation.
            receipt().setReal(field::receipt::ALICUOTA, 0);
            receipt().setText(field::receipt::CONDICION, QString());
            redisplay();
            return stopAt(ReceiptField::CategoryId);
        }
    }
    refresh();
    return true;
}

bool ReceiptRules::chooseCategory()
{
    // Viewing a receipt never opens the list: it answers as if closed without a choice.
    if (m_mode == Request::View)
        return false;
    Table &c = categories();
    c.clearBuffer();
    // The window gets the receipt's current id through the buffer, and the callers read the picked
    // category from that same buffer.
    c.buffer().setInteger(field::category::ID, receipt().integer(field::receipt::ID_RUBRO));
    return m_window.pickCategory();
}

// The id and the rate are written even when the answer is false; false only says that the
// condition did not fit and was left blank.
bool ReceiptRules::takeCategory(const Record &chosen)
{
    receipt().setInteger(field::receipt::ID_RUBRO, chosen.integer(field::category::ID));
    return takeCategoryTerms(chosen);
}

bool ReceiptRules::takeCategoryTerms(const Record &category)
{
    receipt().setReal(field::receipt::ALICUOTA, category.real(field::category::ALICUOTA));
    try {
        receipt().setText(field::receipt::CONDICION, category.text(field::category::CONDICION));
        return true;
    } catch (const FieldError &) {
        // Written into the category by other means than its form: the receipt cannot hold it.
        receipt().setText(field::receipt::CONDICION, QString());
        return false;
    }
}

// Its answer is the false of stopAt(), so a leaving reaction can return it directly.
bool ReceiptRules::refuseCategoryCondition(const Record &category)
{
    const QString condition = category.text(field::category::CONDICION);
    m_window.ask(message(QStringLiteral("La condición del rubro %1 («%2») no puede copiarse al recibo. %3 "
                                        "Corríjala en la tabla de rubros.")
                             .arg(category.integer(field::category::ID))
                             .arg(condition, storedText::refusal(condition)),
                         possibleError, MessageIcon::Exclamation, QStringLiteral("&Corrige"), 1));
    redisplay();
    return stopAt(ReceiptField::CategoryId);
}

// A CUIT found in the directory takes the directory's name and locks the name field; an unknown
// one opens it for typing. A staged name is found too, so after a save's final pass a newly typed
// name is locked as well.
void ReceiptRules::lookUpName(int party)
{
    const size_t p = size_t(partyIndex(party));
    const QString cuit = receipt().text(party == 1 ? cuit1 : cuit2);
    if (auto found = m_directory.nameOf(cuit)) {
        m_names[p] = *found;
        m_nameEnabled[p] = false;
    } else {
        // A name belongs to the CUIT it was typed for: passing through an
        // unchanged CUIT keeps it.
        if (cuit != m_lookedUpCuits[p])
            m_names[p].clear();
        m_nameEnabled[p] = true;
    }
    // Stored only after the comparison above; set earlier, a changed CUIT would look unchanged and
    // keep the other party's name.
    m_lookedUpCuits[p] = cuit;
    redisplay();
}

// ------------------------------------------------------------ amounts

std::optional<Decimal> ReceiptRules::computedStampTax()
{
    const Record &r = receipt();
    // The rate is a percentage: a base of 1500.00 at 1.2 gives 1500 × 0.012 = 18.00.
    return product(r.decimal(field::receipt::BASEIMPONIBLE).toDouble(), r.real(field::receipt::ALICUOTA) / 100.0);
}

// Fills in the tax only while it is zero, so an amount the clerk typed is kept. With a minimum of
// 50.00, a computed 18.00 becomes 50.00 and is marked as raised, while a computed 60.00 stays as
// it is. A product that cannot be computed leaves the zero and the marker unchanged.
void ReceiptRules::proposeStampTax()
{
    Record &r = receipt();
    if (r.decimal(sellado).isZero()) {
        const std::optional<Decimal> computed = computedStampTax();
        const Decimal minimum = m_category.decimal(minimo);
        if (computed && *computed < minimum) {
            r.setDecimal(sellado, minimum);
            m_minimumMarker = raisedToMinimum;
        } else if (setAmount(sellado, computed, QStringLiteral("Sellado"))) {
            m_minimumMarker = asComputed;
        }
    }
    redisplay();
}

// Tax, fine and interest without the copies fee: 18.00 + 2.00 + 1.00 = 21.00.
bool ReceiptRules::recomputeSurcharges(Tell tell)
{
    return setAmount(selladoCalc, sum(receipt(), {sellado, multa, intereses}), QStringLiteral("Sellado + Recar"), tell);
}

// Adds the same three amounts plus the copies fee, not the subtotal with surcharges, so it does
// not depend on recomputeSurcharges() having run. It does need the copies fee to be current: with
// a fee of 5.00 the example of 21.00 becomes 26.00.
bool ReceiptRules::recomputeTotal(Tell tell)
{
    return setAmount(total, sum(receipt(), {sellado, importeFojas, multa, intereses}), QStringLiteral("TOTAL"), tell);
}

bool ReceiptRules::recomputeCopiesFee(Tell tell)
{
    return setAmount(importeFojas, product(receipt().real(field::receipt::FOJAS), m_copyPrice.toDouble()),
                     QStringLiteral("Reposic. Copias"), tell);
}

// Every computed amount goes through here: one that its field cannot hold is
// told to the clerk and leaves the field as it was.
bool ReceiptRules::setAmount(const QString &field, std::optional<Decimal> value, const QString &label, Tell tell)
{
    Record &r = receipt();
    const int digits = r.def().fields[size_t(r.def().fieldIndex(field))].size;
    // An empty value and one with too many digits end in the same refusal; doesNotFit() words them
    // differently, since only the second has an amount to quote.
    if (value && value->fitsDigits(digits)) {
        try {
            r.setDecimal(field, *value);
            return true;
        } catch (const FieldError &) {
        }
    }
    if (tell == Tell::Yes)
        m_window.ask(doesNotFit(label, value, digits));
    return false;
}

// What the final pass stores, shown as soon as anything it comes from has
// changed; a view shows the receipt as it was stored.
void ReceiptRules::redisplay()
{
    if (m_mode != Request::View) {
        // The fee goes first because the total reads it. Failures stay silent here, as this runs
        // after nearly every reaction and would repeat the same message.
        recomputeCopiesFee(Tell::No);
        recomputeSurcharges(Tell::No);
        recomputeTotal(Tell::No);
    }
    m_window.redisplay();
}

// Always answers false, so a reaction can place the focus and refuse the move in one return.
bool ReceiptRules::stopAt(ReceiptField field)
{
    m_window.focusField(field);
    return false;
}

// ----------------------------------------------------------------- saving

ReceiptRules::SaveOutcome ReceiptRules::save()
{
    using Kind = SaveOutcome::Kind;
    // Stopped and Viewed are passed on unchanged; only Ready leads to a write, which turns it into
    // Stored or StoreFailed.
    const SaveOutcome checked = checkForStore();
    if (checked.kind != Kind::Ready)
        return checked;
    const Result stored = store();
    if (stored.isDone())
        return {Kind::Stored, ReceiptField::OrderNumber, {}};
    return {Kind::StoreFailed, ReceiptField::OrderNumber, stored.error()};
}

// Does everything short of the write. The order matters: nothing is staged until the clerk's
// answers let the receipt through, and a view ends after the checks with no names staged and no
// amounts recomputed.
ReceiptRules::SaveOutcome ReceiptRules::checkForStore()
{
    using Kind = SaveOutcome::Kind;
    if (auto stopped = runChecks())
        return {Kind::Stopped, *stopped, {}};
    if (m_mode == Request::View)
        return {Kind::Viewed, ReceiptField::OrderNumber, {}};
    addDirectoryEntries();
    if (auto stopped = finalPass())
        return {Kind::Stopped, *stopped, {}};
    return {Kind::Ready, ReceiptField::OrderNumber, {}};
}

// Runs the checks in order and ends at the first that sends the clerk back, answering its field;
// an empty answer means all were passed. In each question the first button, answer 1, accepts the
// receipt as it is.
std::optional<ReceiptField> ReceiptRules::runChecks()
{
    Record &r = receipt();
    // Moves the focus and builds the answer together, so the field reported is also the one
    // focused.
    auto stop = [this](ReceiptField f) {
        stopAt(f);
        return std::optional<ReceiptField>(f);
    };

    if (!plateFormatOk(r.text(field::receipt::DOMINIO), m_plateSet)
        && m_window.ask(message(QStringLiteral("El Formato del Dominio no es Correcto"), possibleError,
                                MessageIcon::Exclamation, QStringLiteral("&Acepta|&Corrige"), 2))
               != 1)
        return stop(ReceiptField::Plate);

    if (!cuitCheckDigitOk(r.text(cuit1))) {
        m_window.ask(wrongCuitMessage(1));
        return stop(ReceiptField::Cuit1);
    }
    if (!cuitCheckDigitOk(r.text(cuit2))) {
        m_window.ask(wrongCuitMessage(2));
        return stop(ReceiptField::Cuit2);
    }

    const Date act = r.date(field::receipt::FECHAACTO);
    if (!act.isNull() && act > r.date(field::receipt::FECHACOBRO)) {
        m_window.ask(actDateLater());
        return stop(ReceiptField::ActDate);
    }

    // The party's role as the category names it; a category without that party names the field.
    const auto notCompleted = [this](const QString &role, int party) {
        const QString label = m_category.fixedText(role);
        if (label.trimmed().isEmpty())
            return QStringLiteral("No ha completado el Cuit %1").arg(party);
        return QStringLiteral("No ha completado el CUIT de ") + label;
    };
    if (r.text(cuit1).isEmpty() && m_window.ask(doubt(notCompleted(field::category::CUIT_1, 1))) != 1)
        return stop(ReceiptField::Cuit1);
    if (r.text(cuit2).isEmpty() && m_window.ask(doubt(notCompleted(field::category::CUIT_2, 2))) != 1)
        return stop(ReceiptField::Cuit2);

    if (r.text(field::receipt::CONDICION).isEmpty()
        && m_window.ask(doubt(QStringLiteral("No ha completado en condicion de ?"))) != 1)
        return stop(ReceiptField::Condition);

    const std::optional<Decimal> sums = sum(r, {selladoCalc, importeFojas});
    // An empty sum compares as different from any total, so amounts that cannot be added raise the
    // question too. With 21.00 and copies of 5.00, a total of 26.00 passes unasked.
    if (sums != r.decimal(total)
        && m_window.ask(doubt(QStringLiteral("EL Total no coincide con las sumas de Sellado + Fojas "))) != 1)
        return stop(ReceiptField::Total);

    // Compared at the cent, so a tax the proposal computed never differs from its own calculation.
    const Decimal tax = r.decimal(sellado);
    const Decimal minimum = m_category.decimal(minimo);
    // The category's minimum is also accepted, because proposeStampTax() raises to it: with 18.00
    // computed and a minimum of 50.00, a tax of 50.00 asks nothing while 40.00 does.
    if (computedStampTax() != tax && tax != minimum
        && m_window.ask(doubt(QStringLiteral("EL Sellado no coincide con el cálculo según alícuota "))) != 1)
        return stop(ReceiptField::StampTax);

    // Accepting here keeps the low tax. Otherwise the second question offers to set the minimum,
    // and whichever answer it gets the save stops at the tax field, so the clerk sees the result
    // and has to save again.
    if (tax < minimum
        && m_window.ask(question(QStringLiteral("El sellado es menor que el minimo permitido. Continua..? "), verify, 2))
               != 1) {
        if (m_window.ask(question(QStringLiteral("Corrige automáticamente..? "), QStringLiteral("ATENCIÓN"), 1)) == 1) {
            r.setDecimal(sellado, minimum);
            m_minimumMarker = minimumSetOnSave;
        } else {
            m_minimumMarker = asComputed;
        }
        // The tax may just have changed, so the subtotal and total have to follow before the clerk
        // gets the form back.
        redisplay();
        return stop(ReceiptField::StampTax);
    }

    const Decimal fine = r.decimal(multa);
    const Decimal interest = r.decimal(intereses);
    // A fine without interest, or interest without a fine, is questioned, and the clerk is sent to
    // the one that is zero.
    if (fine > Decimal() && interest.isZero()
        && m_window.ask(question(QStringLiteral("Ha ingresado Multa, pero no Intereses. Continua..? "), verify, 2)) != 1)
        return stop(ReceiptField::Interest);
    if (interest > Decimal() && fine.isZero()
        && m_window.ask(question(QStringLiteral("Ha ingresado Intereses, pero no Multa. Continua..? "), verify, 2)) != 1)
        return stop(ReceiptField::Fine);

    // The receipt goes into the open file, whose year's periods alone take it.
    const int year = fileNames::yearOf(receipts().fileName());
    const Date collected = r.date(field::receipt::FECHACOBRO);
    // A year of 0 turns this comparison off, and a new receipt then goes straight to the
    // settled-period question. A view stores nothing and is not asked.
    if (m_mode != Request::View && year != 0 && collected.year() != year) {
        if (m_window.ask(question(outsideTheYear(collected, year), verify, 2)) != 1)
            return stop(ReceiptField::CollectionDate);
    } else if (m_mode == Request::Insert && !settledPeriodAccepted(collected)) {
        // Only a date of the file's year can fall in one of its periods: one question about the date at most.
        return stop(ReceiptField::CollectionDate);
    }
    return std::nullopt;
}

bool ReceiptRules::settledPeriodAccepted(Date collected)
{
    // A new receipt in a liquidated period is in neither its figures nor its agency file.
    const ProgramState &state = m_session.state();
    Result read = Result::done();
    const std::optional<SettledPeriod> settled = SettledPeriod::holding(
        m_session.table(TableId::Periodos), collected, state.workingFolder(), state.codReg(), read);
    // While the periods cannot be read it is unknown whether the date falls in a settled one, so
    // the date is refused rather than accepted unasked.
    if (read.isFailed()) {
        const FormattedMessage f = MessageCatalog::format(read.error());
        m_window.ask(message(f.text, f.caption, MessageIcon::Exclamation, QString(), 1));
        return false;
    }
    // A date in no settled period passes without a question.
    return !settled || m_window.ask(settled->addingQuestion(collected)) == 1;
}

// Only parties with a name are staged, so a CUIT left without one does not reach the directory as
// a blank entry.
void ReceiptRules::addDirectoryEntries()
{
    // Written with the receipt by store(); the final pass finds them meanwhile.
    for (int party = 1; party <= 2; ++party)
        if (!name(party).isEmpty())
            m_directory.stage(receipt().text(party == 1 ? cuit1 : cuit2), name(party));
}

// Follows the tab order, which puts each amount after those it is computed from: copies before
// their fee, and the fee before the total. It calls onLeaving() and not leave(), so the change
// marks are untouched. The answer is the field that refused, or empty.
std::optional<ReceiptField> ReceiptRules::finalPass()
{
    // Every entry's leaving reaction once more, so that what is stored is computed
    // from the other amounts and carries the category's rate and capacity.
    m_inFinalPass = true;
    std::optional<ReceiptField> stopped;
    for (ReceiptField f : receiptTabOrder) {
        if (isLookupButton(f))
            continue;
        if (!onLeaving(f)) {
            stopped = f;
            break;
        }
    }
    // Lowered after a refusal as well; left raised, it would make refresh() return at once and
    // later category changes would not be loaded.
    m_inFinalPass = false;
    redisplay();
    return stopped;
}

// Writes whatever the buffer holds without checking it, so checkForStore() must have answered
// Ready just before. Calling it in a view throws.
Result ReceiptRules::store()
{
    if (m_mode != Request::Insert && m_mode != Request::Change)
        throw std::logic_error("only an insert or a change stores the receipt");
    Table &t = receipts();
    // Taken before put(), so the history holds the values exactly as they were handed to the
    // store.
    m_session.fieldHistory(receiptsOf(m_competence)) = t.buffer();
    // The new names go in with the receipt or not at all; a directory that
    // cannot take them never stops the store.
    CuitDirectory::Additions names(m_directory);
    // An insert writes over the record reserved with its number at opening.
    const Result written = t.put();
    if (written.isDone()) {
        names.commit();
        // The reserved record is now a real receipt: forgetting its id keeps a later cancel() from
        // deleting it and makes the next insert reserve a new number.
        m_reservedRow = 0;
    } else {
        refresh();
    }
    return written;
}

} // namespace dvk
