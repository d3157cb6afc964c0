#pragma once

#include "Tables.h"

#include <QString>

namespace dvk {

// Cars and motorcycles: two competences, each with its own receipts and
// settings record, sharing the categories and the CUIT directory.
enum class Competence { Cars, Motorcycles };

inline TableId categoriesOf(Competence c) { return c == Competence::Cars ? TableId::Rubros : TableId::RubrosM; }
inline TableId receiptsOf(Competence c) { return c == Competence::Cars ? TableId::Recibos : TableId::RecibosM; }
// The mark of the competence's registry-settings record.
inline QString settingsMarkOf(Competence c) { return c == Competence::Cars ? QStringLiteral("*") : QStringLiteral("&"); }
// The procedure name of a window of the competence: "Rubros_Ver" or "RubrosM_Ver".
inline QString procedureOf(Competence c, const QString &stem, const QString &suffix)
{
    return stem + (c == Competence::Motorcycles ? QStringLiteral("M") : QString()) + suffix;
}

} // namespace dvk
