#pragma once

#include "TableDef.h"

namespace dvk {

enum class TableId { Rubros, RubrosM, Recibos, RecibosM, Periodos, BaseCuit, Dorvika, Exportar };

inline constexpr TableId allTables[] = {TableId::Rubros,   TableId::RubrosM,  TableId::Recibos,
                                        TableId::RecibosM, TableId::Periodos, TableId::BaseCuit,
                                        TableId::Dorvika,  TableId::Exportar};

// The declarations of the eight tables of the store.
const TableDef &tableDef(TableId id);

} // namespace dvk
