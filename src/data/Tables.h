/*
 * Names the tables and their fields for the rest of the program, so that code refers to a field by
 * a constant and a misspelling fails to compile. A TableId leads through tableDef() to the
 * declaration, whose FieldDef names are these same strings. Each layout has its own namespace
 * because names such as CUIT_1 and ALICUOTA occur in more than one. The variables are inline, so
 * every source file that includes them shares one object for each name.
 */
#pragma once

#include "TableDef.h"

#include <QString>

namespace dvk {

// A new table needs an enumerator here, an entry in allTables and a case in tableDef().
enum class TableId { Rubros, RubrosM, Recibos, RecibosM, Periodos, BaseCuit, Dorvika, Exportar };

// Kept by hand in the order of the enumeration; a table left out still compiles but is skipped by
// loops over this array.
inline constexpr TableId allTables[] = {TableId::Rubros,   TableId::RubrosM,  TableId::Recibos,
                                        TableId::RecibosM, TableId::Periodos, TableId::BaseCuit,
                                        TableId::Dorvika,  TableId::Exportar};

// The declarations of the eight tables of the store.
const TableDef &tableDef(TableId id);

// The field names of each layout, as records, lists and forms name them.
namespace field {

// The category tables, Rubros and RubrosM.
namespace category {
// The order of these constants has no effect: a field's index comes from its place in the
// declaration's field list.
inline const QString ID = QStringLiteral("ID");
inline const QString TRAMITE = QStringLiteral("TRAMITE");
inline const QString CUIT_1 = QStringLiteral("CUIT_1");
inline const QString CUIT_2 = QStringLiteral("CUIT_2");
inline const QString ALICUOTA = QStringLiteral("ALICUOTA");
inline const QString CONDICION = QStringLiteral("CONDICION");
inline const QString MINIMO = QStringLiteral("MINIMO");
} // namespace category

// The receipt tables, Recibos and RecibosM.
namespace receipt {
// Numbered highest plus one through x_Recibo, which also keeps it unique.
inline const QString NRORECIBO = QStringLiteral("NRORECIBO");
inline const QString FECHACOBRO = QStringLiteral("FECHACOBRO");
inline const QString FECHAACTO = QStringLiteral("FECHAACTO");
inline const QString ID_RUBRO = QStringLiteral("ID_RUBRO");
inline const QString DOMINIO = QStringLiteral("DOMINIO");
inline const QString CUIT_1 = QStringLiteral("CUIT_1");
inline const QString CUIT_2 = QStringLiteral("CUIT_2");
inline const QString CONDICION = QStringLiteral("CONDICION");
inline const QString ALICUOTA = QStringLiteral("ALICUOTA");
inline const QString BASEIMPONIBLE = QStringLiteral("BASEIMPONIBLE");
inline const QString SELLADO = QStringLiteral("SELLADO");
inline const QString MULTA = QStringLiteral("MULTA");
inline const QString INTERESES = QStringLiteral("INTERESES");
inline const QString FOJAS = QStringLiteral("FOJAS");
inline const QString IMPORTEFOJAS = QStringLiteral("IMPORTEFOJAS");
inline const QString TOTAL = QStringLiteral("TOTAL");
inline const QString SELLADOCALC = QStringLiteral("SELLADOCALC");
} // namespace receipt

// Periodos.
namespace period {
// Forms the unique key x_Anio_Semana together with SEMANA, both descending.
inline const QString ANIO = QStringLiteral("ANIO");
inline const QString SEMANA = QStringLiteral("SEMANA");
inline const QString FILAS = QStringLiteral("FILAS");
inline const QString BASE = QStringLiteral("BASE");
inline const QString SELLADOS = QStringLiteral("SELLADOS");
inline const QString FECHADESDE = QStringLiteral("FECHADESDE");
inline const QString FECHAHASTA = QStringLiteral("FECHAHASTA");
inline const QString FECHADEPOSITO = QStringLiteral("FECHADEPOSITO");
inline const QString COMPETENCIA = QStringLiteral("COMPETENCIA");
inline const QString FILASAUTOS = QStringLiteral("FILASAUTOS");
inline const QString BASEAUTOS = QStringLiteral("BASEAUTOS");
inline const QString SELLADOSAUTOS = QStringLiteral("SELLADOSAUTOS");
inline const QString FILASMOTOS = QStringLiteral("FILASMOTOS");
inline const QString BASEMOTOS = QStringLiteral("BASEMOTOS");
inline const QString SELLADOSMOTOS = QStringLiteral("SELLADOSMOTOS");
} // namespace period

// The CUIT directory, BaseCuit.
namespace directory {
// Each of the two fields has a key of its own, and neither key is unique.
inline const QString CUIT = QStringLiteral("CUIT");
inline const QString NOMBRE = QStringLiteral("NOMBRE");
} // namespace directory

// The registry settings, Dorvika.
namespace settings {
// The one field of this layout with a key, x_Id.
inline const QString DORVIKA = QStringLiteral("DORVIKA");
inline const QString CODIGO = QStringLiteral("CODIGO");
inline const QString REGISTRO = QStringLiteral("REGISTRO");
inline const QString CUIT = QStringLiteral("CUIT");
inline const QString REGIMEN = QStringLiteral("REGIMEN");
inline const QString VALORFOJA = QStringLiteral("VALORFOJA");
inline const QString ID_RUBRO_COPIAS = QStringLiteral("ID_RUBRO_COPIAS");
inline const QString ANO = QStringLiteral("ANO");
} // namespace settings

// The agency file, Exportar.
namespace exportLine {
// The only field of its layout, so its index is 0.
inline const QString LINEA = QStringLiteral("LINEA");
} // namespace exportLine

} // namespace field

} // namespace dvk
