#pragma once

// The receipt table the end-to-end tools name as FOLDER autos|motos YEAR.
#include "Control.h"
#include "OwnerKey.h"
#include "Table.h"
#include "Tables.h"

#include <memory>

// Opened with the folder's owner key; nullptr when it cannot be.
inline std::unique_ptr<dvk::Table> openedReceipts(const QString &folder, const QString &competence, double year)
{
    using namespace dvk;
    const bool motos = competence == QLatin1String("motos");
    auto t = std::make_unique<Table>(tableDef(motos ? TableId::RecibosM : TableId::Recibos));
    const QString file = motos ? fileNames::motorcycleReceipts(folder, year) : fileNames::carReceipts(folder, year);
    if (!t->open(file, ownerKey::read(folder)).opened())
        return nullptr;
    return t;
}
