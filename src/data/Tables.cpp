#include "Tables.h"

#include <stdexcept>

namespace dvk {
namespace {

using F = FieldType;

std::vector<FieldDef> categoryFields()
{
    return {{"ID", F::UInt16},       {"TRAMITE", F::Text, 40},   {"CUIT_1", F::Text, 20},
            {"CUIT_2", F::Text, 20}, {"ALICUOTA", F::Real},      {"CONDICION", F::Text, 20},
            {"MINIMO", F::Decimal, 11}};
}

TableDef categories(const char *name, const char *prefix)
{
    return {name, prefix, "Rubros", categoryFields(),
            {{"x_id", {{0}}}, {"x_Descrip", {{1}}}}};
}

std::vector<FieldDef> receiptFields()
{
    return {{"NRORECIBO", F::UInt32},        {"FECHACOBRO", F::Date},
            {"FECHAACTO", F::Date},          {"ID_RUBRO", F::UInt16},
            {"DOMINIO", F::Text, 8},         {"CUIT_1", F::Text, 13},
            {"CUIT_2", F::Text, 20},         {"CONDICION", F::Text, 20},
            {"ALICUOTA", F::Real},           {"BASEIMPONIBLE", F::Decimal, 13},
            {"SELLADO", F::Decimal, 11},     {"MULTA", F::Decimal, 11},
            {"INTERESES", F::Decimal, 11},   {"FOJAS", F::Real},
            {"IMPORTEFOJAS", F::Decimal, 7}, {"TOTAL", F::Decimal, 11},
            {"SELLADOCALC", F::Decimal, 11}};
}

TableDef receipts(const char *name, const char *prefix)
{
    return {name,
            prefix,
            "Recibos",
            receiptFields(),
            {{"x_cuit", {{5}}},
             {"x_FechaCobro", {{1}}},
             {"x_Recibo", {{0}}, true, true},
             {"x_IdRubro", {{3}}},
             {"x_Dominio", {{4}}}}};
}

TableDef periods()
{
    return {"Periodos",
            "PER",
            "Periodos",
            {{"ANIO", F::Real},
             {"SEMANA", F::UInt8},
             {"FILAS", F::Real},
             {"BASE", F::Decimal, 15},
             {"SELLADOS", F::Decimal, 13},
             {"FECHADESDE", F::Date},
             {"FECHAHASTA", F::Date},
             {"FECHADEPOSITO", F::Date},
             {"COMPETENCIA", F::Text, 1},
             {"FILASAUTOS", F::Real},
             {"BASEAUTOS", F::Decimal, 15},
             {"SELLADOSAUTOS", F::Decimal, 13},
             {"FILASMOTOS", F::Real},
             {"BASEMOTOS", F::Decimal, 15},
             {"SELLADOSMOTOS", F::Decimal, 13}},
            {{"x_Anio_Semana", {{0, true}, {1, true}}, true}}};
}

TableDef directory()
{
    return {"BaseCuit", "CUI", "BaseCuit",
            {{"CUIT", F::Text, 13}, {"NOMBRE", F::Text, 100}},
            {{"x_Cuit", {{0}}}, {"x_Nombre", {{1}}}}};
}

TableDef settings()
{
    return {"Dorvika",
            "DVK",
            "Dorvika",
            {{"DORVIKA", F::Text, 1},
             {"CODIGO", F::Real},
             {"REGISTRO", F::Text, 60},
             {"CUIT", F::Text, 13},
             {"REGIMEN", F::Real},
             {"VALORFOJA", F::Decimal, 7},
             {"ID_RUBRO_COPIAS", F::UInt16},
             {"ANO", F::Real}},
            {{"x_Id", {{0}}}}};
}

TableDef exportLines()
{
    TableDef def{"Exportar", "EXP", "Exportar", {{"LINEA", F::Text, 120}}, {}};
    def.textLines = true;
    return def;
}

} // namespace

const TableDef &tableDef(TableId id)
{
    static const TableDef rubros = categories("Rubros", "RUB");
    static const TableDef rubrosM = categories("RubrosM", "RUB1");
    static const TableDef recibos = receipts("Recibos", "REC");
    static const TableDef recibosM = receipts("RecibosM", "REM");
    static const TableDef periodos = periods();
    static const TableDef baseCuit = directory();
    static const TableDef dorvika = settings();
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
    throw std::logic_error("unknown table");
}

} // namespace dvk
