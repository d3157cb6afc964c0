/*
 * Builds the layouts of the eight tables in memory and hands them out by TableId. Field lists come
 * first, keys are then tied to them by field name through part(), and journaled() marks the
 * finished declaration. tableDef() builds all eight on its first call and keeps them until the
 * program ends, so callers may hold the references. Rubros and RubrosM come from one builder, as
 * do Recibos and RecibosM, and each pair differs only in name and prefix.
 */
#include "Tables.h"

#include <stdexcept>

namespace dvk {
namespace {

using F = FieldType;
namespace categoryField = field::category;
namespace receiptField = field::receipt;
namespace periodField = field::period;
namespace directoryField = field::directory;
namespace settingsField = field::settings;

// A key part by its field's name, so that a change of the layout cannot
// leave a key on the wrong field.
KeyPart part(const std::vector<FieldDef> &fields, const QString &name, bool descending = false)
{
    // The position in the list becomes KeyPart::field, so TRAMITE in the category fields gives 1.
    // The match is exact, unlike TableDef::fieldIndex(), which ignores case.
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name == name)
            return {int(i), descending};
    }
    // A wrong name surfaces at the first tableDef() call, whichever table was asked for, because
    // all the declarations are built before the id is looked at.
    throw std::logic_error(("no field " + name + " for a key").toStdString());
}

std::vector<FieldDef> categoryFields()
{
    // The third value is the size, characters for a text and digits for a decimal; types given
    // without one keep 0.
    return {{categoryField::ID, F::UInt16},           {categoryField::TRAMITE, F::Text, 40},
            {categoryField::CUIT_1, F::Text, 20},     {categoryField::CUIT_2, F::Text, 20},
            {categoryField::ALICUOTA, F::Real},       {categoryField::CONDICION, F::Text, 20},
            {categoryField::MINIMO, F::Decimal, 11}};
}

TableDef categories(const char *name, const char *prefix)
{
    // The keys index into this same list, so it is built once and used for both. Neither key is
    // declared unique, so two records may share an ID or a TRAMITE as far as the layout goes.
    const std::vector<FieldDef> f = categoryFields();
    return {name, prefix, "Rubros", f,
            {{"x_id", {part(f, categoryField::ID)}}, {"x_Descrip", {part(f, categoryField::TRAMITE)}}}};
}

std::vector<FieldDef> receiptFields()
{
    // A fourth value of true marks a field written into the agency file, where ";" separates the
    // fields. CUIT_1 is 13 characters wide here but 20 in the category tables, so a value from
    // there may not fit.
    return {{receiptField::NRORECIBO, F::UInt32},           {receiptField::FECHACOBRO, F::Date},
            {receiptField::FECHAACTO, F::Date},             {receiptField::ID_RUBRO, F::UInt16},
            {receiptField::DOMINIO, F::Text, 8, true},            {receiptField::CUIT_1, F::Text, 13, true},
            {receiptField::CUIT_2, F::Text, 20, true},            {receiptField::CONDICION, F::Text, 20, true},
            {receiptField::ALICUOTA, F::Real},              {receiptField::BASEIMPONIBLE, F::Decimal, 13},
            {receiptField::SELLADO, F::Decimal, 11},        {receiptField::MULTA, F::Decimal, 11},
            {receiptField::INTERESES, F::Decimal, 11},      {receiptField::FOJAS, F::Real},
            {receiptField::IMPORTEFOJAS, F::Decimal, 7},    {receiptField::TOTAL, F::Decimal, 11},
            {receiptField::SELLADOCALC, F::Decimal, 11}};
}

TableDef receipts(const char *name, const char *prefix)
{
    // Only x_Recibo sets the two flags after its parts, unique and then autoNumber: with 41 as the
    // highest NRORECIBO stored, the next record is numbered 42. Numbering needs a key of a single
    // part.
    const std::vector<FieldDef> f = receiptFields();
    return {name,
            prefix,
            "Recibos",
            f,
            {{"x_cuit", {part(f, receiptField::CUIT_1)}},
             {"x_FechaCobro", {part(f, receiptField::FECHACOBRO)}},
             {"x_Recibo", {part(f, receiptField::NRORECIBO)}, true, true},
             {"x_IdRubro", {part(f, receiptField::ID_RUBRO)}},
             {"x_Dominio", {part(f, receiptField::DOMINIO)}}}};
}

TableDef periods()
{
    // The AUTOS and MOTOS fields repeat the types and sizes of FILAS, BASE and SELLADOS, so a size
    // changed in one group usually has to change in all three.
    const std::vector<FieldDef> f = {{periodField::ANIO, F::Real},
                                     {periodField::SEMANA, F::UInt8},
                                     {periodField::FILAS, F::Real},
                                     {periodField::BASE, F::Decimal, 15},
                                     {periodField::SELLADOS, F::Decimal, 13},
                                     {periodField::FECHADESDE, F::Date},
                                     {periodField::FECHAHASTA, F::Date},
                                     {periodField::FECHADEPOSITO, F::Date},
                                     {periodField::COMPETENCIA, F::Text, 1},
                                     {periodField::FILASAUTOS, F::Real},
                                     {periodField::BASEAUTOS, F::Decimal, 15},
                                     {periodField::SELLADOSAUTOS, F::Decimal, 13},
                                     {periodField::FILASMOTOS, F::Real},
                                     {periodField::BASEMOTOS, F::Decimal, 15},
                                     {periodField::SELLADOSMOTOS, F::Decimal, 13}};
    // Both parts descend, so reading forwards gives the latest period first: 2026/2, 2026/1, then
    // 2025/52. The pair is unique, so a year holds each week number once.
    return {"Periodos", "PER", "Periodos", f,
            {{"x_Anio_Semana", {part(f, periodField::ANIO, true), part(f, periodField::SEMANA, true)}, true}}};
}

TableDef directory()
{
    const std::vector<FieldDef> f = {{directoryField::CUIT, F::Text, 13}, {directoryField::NOMBRE, F::Text, 100}};
    return {"BaseCuit", "CUI", "BaseCuit", f,
            {{"x_Cuit", {part(f, directoryField::CUIT)}}, {"x_Nombre", {part(f, directoryField::NOMBRE)}}}};
}

TableDef settings()
{
    // CUIT is the one field here that goes into the agency file.
    const std::vector<FieldDef> f = {{settingsField::DORVIKA, F::Text, 1},
                                     {settingsField::CODIGO, F::Real},
                                     {settingsField::REGISTRO, F::Text, 60},
                                     {settingsField::CUIT, F::Text, 13, true},
                                     {settingsField::REGIMEN, F::Real},
                                     {settingsField::VALORFOJA, F::Decimal, 7},
                                     {settingsField::ID_RUBRO_COPIAS, F::UInt16},
                                     {settingsField::ANO, F::Real}};
    return {"Dorvika", "DVK", "Dorvika", f, {{"x_Id", {part(f, settingsField::DORVIKA)}}}};
}

TableDef exportLines()
{
    // A single field of 120 characters and an empty key list: the text-line form has no keys to
    // look records up by.
    TableDef def{"Exportar", "EXP", "Exportar", {{field::exportLine::LINEA, F::Text, 120}}, {}};
    def.textLines = true;
    return def;
}

// Works on its own copy, so the flag can be set inside the initialiser of a constant declaration.
TableDef journaled(TableDef def)
{
    def.journaled = true;
    return def;
}

} // namespace

const TableDef &tableDef(TableId id)
{
    // Every table the clerk changes keeps a journal; the agency file is made afresh each time.
    static const TableDef rubros = journaled(categories("Rubros", "RUB"));
    // Shares the layout name "Rubros" with its twin; the prefix keeps their keys apart in
    // messages, "RUB:x_id" against "RUB1:x_id".
    static const TableDef rubrosM = journaled(categories("RubrosM", "RUB1"));
    static const TableDef recibos = journaled(receipts("Recibos", "REC"));
    static const TableDef recibosM = journaled(receipts("RecibosM", "REM"));
    static const TableDef periodos = journaled(periods());
    static const TableDef baseCuit = journaled(directory());
    static const TableDef dorvika = journaled(settings());
    static const TableDef exportar = exportLines();
    switch (id) {
    case TableId::Rubros: return rubros;
    case TableId::RubrosM: return rubrosM;
    case TableId::Recibos: return recibos;
    case TableId::RecibosM: return recibosM;
    case TableId::Periodos: return periodos;
    case TableId::BaseCuit: return baseCuit;
    case TableId::Dorvika: return dorvika;
    case TableId::Exportar: return exportar;
    }
    // Reached only by a value outside the enumeration. With no default case above, compilers can
    // warn when a new TableId lacks its case.
    throw std::logic_error("unknown table");
}

} // namespace dvk
