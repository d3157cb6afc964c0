/*
 * Turns journal entries into the text the clerk reads. changeLines drives the work: it parses an
 * entry's changes, takes each label from fieldLabel and each value from valueText, and joins them
 * into lines. Labels come from fixed maps chosen by table, while the declared field type decides
 * how a value is shown. Names and values that cannot be resolved or parsed are passed through as
 * stored, so an odd entry still shows its content.
 */
#include "JournalText.h"

#include "Date.h"
#include "Decimal.h"
#include "FieldFormat.h"
#include "Tables.h"

#include <QDate>
#include <map>

namespace dvk::journal {
namespace {

// Entries carry a table's name and not its id, so the declaration is found by comparing names. The
// pointer is null for a name no declared table has, and fieldOf passes that on as an unknown
// field.
const TableDef *declaration(const QString &table)
{
    for (TableId id : allTables)
        if (tableDef(id).name == table)
            return &tableDef(id);
    return nullptr;
}

const FieldDef *fieldOf(const QString &table, const QString &field)
{
    const TableDef *def = declaration(table);
    if (!def)
        return nullptr;
    for (const FieldDef &f : def->fields)
        if (f.name == field)
            return &f;
    return nullptr;
}

bool isReceipts(const QString &table)
{
    return table == tableDef(TableId::Recibos).name || table == tableDef(TableId::RecibosM).name;
}

// The receipt form's prompts, without their colons.
const std::map<QString, QString> &receiptLabels()
{
    namespace r = field::receipt;
    // Built on the first call and kept for the life of the program, so callers may hold the
    // returned reference and iterators into it.
    static const std::map<QString, QString> labels = {
        {r::NRORECIBO, QStringLiteral("Nro. Orden")},
        {r::FECHACOBRO, QStringLiteral("Fecha de Cobro")},
        {r::FECHAACTO, QStringLiteral("Fecha del Acto")},
        {r::ID_RUBRO, QStringLiteral("Id Rubro")},
        {r::DOMINIO, QStringLiteral("Dominio")},
        {r::BASEIMPONIBLE, QStringLiteral("Base Imponible")},
        {r::ALICUOTA, QStringLiteral("Alicuota")},
        {r::SELLADO, QStringLiteral("Sellado")},
        {r::MULTA, QStringLiteral("Multa")},
        {r::INTERESES, QStringLiteral("Intereses")},
        {r::SELLADOCALC, QStringLiteral("Sellado + Recar")},
        {r::FOJAS, QStringLiteral("Copias c/u $")},
        {r::IMPORTEFOJAS, QStringLiteral("Reposic. Copias")},
        {r::TOTAL, QStringLiteral("TOTAL")},
        {r::CUIT_1, QStringLiteral("Cuit 1")},
        {r::CUIT_2, QStringLiteral("Cuit 2")},
        {r::CONDICION, QString::fromUtf8("En condición de")},
    };
    return labels;
}

// The prompts of the other tables' forms, and of the period list's columns
// for the totals no form shows.
const std::map<QString, QString> &labelsOf(TableId id)
{
    namespace c = field::category;
    namespace d = field::directory;
    namespace st = field::settings;
    namespace p = field::period;
    static const std::map<QString, QString> categories = {
        {c::ID, QStringLiteral("Id")},           {c::TRAMITE, QStringLiteral("Tramite")},
        {c::ALICUOTA, QStringLiteral("Alicuota")}, {c::CUIT_1, QStringLiteral("Cuit 1")},
        {c::CUIT_2, QStringLiteral("Cuit 2")},   {c::CONDICION, QString::fromUtf8("En Condición de")},
        {c::MINIMO, QString::fromUtf8("Mínimo")},
    };
    static const std::map<QString, QString> directory = {
        {d::CUIT, QString::fromUtf8("CUIT Nº")}, {d::NOMBRE, QStringLiteral("Nombre")}};
    static const std::map<QString, QString> settings = {
        {st::CODIGO, QString::fromUtf8("Código")},     {st::REGISTRO, QStringLiteral("Registro")},
        {st::CUIT, QStringLiteral("CUIT")},            {st::VALORFOJA, QStringLiteral("Valor Fijo")},
        {st::ID_RUBRO_COPIAS, QString::fromUtf8("Código Rubro")}, {st::ANO, QString::fromUtf8("Año de Trabajo")},
        {st::REGIMEN, QStringLiteral("Regimen")},
    };
    static const std::map<QString, QString> periods = {
        {p::ANIO, QString::fromUtf8("Año")},           {p::SEMANA, QStringLiteral("Semana")},
        {p::FECHADESDE, QStringLiteral("Fecha Desde")}, {p::FECHAHASTA, QStringLiteral("Fecha Hasta")},
        {p::FECHADEPOSITO, QString::fromUtf8("Fecha Depósito")}, {p::FILAS, QStringLiteral("Filas")},
        {p::BASE, QStringLiteral("Base")},             {p::SELLADOS, QStringLiteral("Total Depositado")},
    };
    // An empty map with static lifetime, because the function returns a reference and the default
    // case needs something that outlives the call.
    static const std::map<QString, QString> none;
    switch (id) {
    case TableId::Rubros:
    case TableId::RubrosM: return categories;
    case TableId::BaseCuit: return directory;
    case TableId::Dorvika: return settings;
    case TableId::Periodos: return periods;
    default: return none;
    }
}

const std::map<QString, QString> &detailLabels()
{
    static const std::map<QString, QString> labels = {
        {detail::QUESTION, QStringLiteral("Pregunta")},
        {detail::ANSWER, QStringLiteral("Respuesta")},
        {detail::ARCHIVE, QStringLiteral("Respaldo")},
        {detail::ARCHIVE_MADE, QStringLiteral("Hecho el")},
        {detail::INSTALLATION, QString::fromUtf8("Instalación")},
    };
    return labels;
}

// CUITs are stored in text fields, so the type alone does not tell them from other text; table and
// field name together do.
bool isCuit(const QString &table, const QString &field)
{
    return (isReceipts(table) && (field == field::receipt::CUIT_1 || field == field::receipt::CUIT_2))
        || (table == tableDef(TableId::BaseCuit).name && field == field::directory::CUIT);
}

// What an add or delete need not tell: an empty text, a zero amount or number.
bool blank(const QString &stored)
{
    const QString s = stored.trimmed();
    if (s.isEmpty())
        return true;
    bool number = false;
    // "0.00" parses to 0 and counts as blank, "0.50" does not. Text that is no number, such as a
    // name, fails to parse and is told.
    const double v = s.toDouble(&number);
    return number && v == 0;
}

} // namespace

// The other actions, such as a question asked or a liquidation, leave the record's fields alone,
// so ReceiptDates gives them the same date on both sides.
bool changesRecord(const JournalEntry &entry)
{
    return entry.action == added || entry.action == changed || entry.action == deleted;
}

// The comparisons with liquidation times rest on this value. Text that is not an ISO date gives an
// invalid QDateTime, which callers have to test for.
QDateTime timeOf(const JournalEntry &entry)
{
    return QDateTime::fromString(entry.when, Qt::ISODate);
}

QString timeText(const JournalEntry &entry)
{
    // The clock of the station that wrote it, as it was read there.
    const QDateTime t = timeOf(entry);
    if (!t.isValid())
        return entry.when;
    // Formatting at the entry's own offset avoids a shift to this computer's zone:
    // 2026-12-19T09:56:36-03:00 reads 19/12/2026 09:56:36 wherever it is opened.
    return t.toOffsetFromUtc(t.offsetFromUtc()).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// Raises the first letter alone: "pregunta" becomes "Pregunta". An empty action stays empty.
QString actionText(const QString &action)
{
    return action.isEmpty() ? action : action.left(1).toUpper() + action.mid(1);
}

QString tableText(const QString &table)
{
    static const std::map<TableId, QString> names = {
        {TableId::Recibos, QStringLiteral("Recibos Autos")},   {TableId::RecibosM, QStringLiteral("Recibos Motos")},
        {TableId::Rubros, QString::fromUtf8("Categorías")},   {TableId::RubrosM, QString::fromUtf8("Categorías Motos")},
        {TableId::BaseCuit, QStringLiteral("Base de CUIT")},  {TableId::Periodos, QString::fromUtf8("Períodos")},
        {TableId::Dorvika, QStringLiteral("Datos del Registro")},
    };
    // The map is keyed by id, so the stored name is compared with each declaration's name in turn.
    // A table not listed here is shown under its stored name.
    for (const auto &[id, name] : names)
        if (tableDef(id).name == table)
            return name;
    return table;
}

QString fieldLabel(const QString &table, const QString &field)
{
    // Details of events are looked up first and whatever the table, since an entry of any
    // journaled table may carry them. A table field given one of these names would therefore show
    // the detail's label.
    if (const auto d = detailLabels().find(field); d != detailLabels().end())
        return d->second;
    if (isReceipts(table)) {
        // Both receipt tables share one label map; this is the one prompt that differs for
        // RecibosM, so it has to be tested before the map is searched.
        if (field == field::receipt::DOMINIO && table == tableDef(TableId::RecibosM).name)
            return QStringLiteral("Dominio MOTO");
        if (const auto l = receiptLabels().find(field); l != receiptLabels().end())
            return l->second;
        return field;
    }
    for (TableId id : allTables)
        if (tableDef(id).name == table) {
            const std::map<QString, QString> &labels = labelsOf(id);
            if (const auto l = labels.find(field); l != labels.end())
                return l->second;
        }
    return field;
}

QString valueText(const QString &table, const QString &field, const std::optional<QString> &stored)
{
    if (!stored)
        return {};
    // Event details such as PREGUNTA are normally no declared fields of the table, so they have no
    // type to format by and come back as stored.
    const FieldDef *f = fieldOf(table, field);
    if (!f)
        return *stored;
    switch (f->type) {
    case FieldType::Decimal:
        // A value that does not parse as a decimal is shown as stored, so that it is not hidden
        // behind a zero or an empty text.
        if (const std::optional<Decimal> d = Decimal::parse(*stored))
            return FieldFormat::amount(f->size + 4, true, false).display(*d);
        return *stored;
    case FieldType::Date: {
        // An empty date is a valid stored value and shows as nothing, whereas text that is no ISO
        // date is shown as it stands.
        if (stored->isEmpty())
            return {};
        const Date d = Date::fromQDate(QDate::fromString(*stored, Qt::ISODate));
        return d.isNull() ? *stored : d.toDisplayText();
    }
    case FieldType::Text:
        return isCuit(table, field) ? formatCuit(stored->trimmed()) : stored->trimmed();
    default:
        return *stored;
    }
}

QStringList changeLines(const JournalEntry &entry)
{
    QStringList lines;
    for (const JournalChange &c : journal::parseChanges(entry.changes)) {
        const QString label = fieldLabel(entry.table, c.field);
        const QString before = valueText(entry.table, c.field, c.before);
        const QString after = valueText(entry.table, c.field, c.after);
        // With both sides present the line is written even if one is blank, so a change from
        // 150,000.00 to zero is told. With one side, as on an add or delete, a blank value is
        // dropped: an added amount of 0.00 gives no line. A change with neither side counts as
        // blank too.
        if (c.before && c.after)
            lines << QStringLiteral("%1: %2 → %3").arg(label, before, after);
        else if (!blank(c.before ? *c.before : c.after.value_or(QString())))
            lines << QStringLiteral("%1: %2").arg(label, c.before ? before : after);
    }
    return lines;
}

} // namespace dvk::journal
