#pragma once

#include "Competence.h"

#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <string_view>

namespace dvk {

// A stored text that the agency file and the workbook cannot carry as it is:
// a ";" would add a field to the agency line, a CR or LF split it in two, a
// NUL cut a cell. Such a record is refused, named for the clerk to correct,
// rather than written broken.
namespace unfitText {

// The first such character of a text as the clerk is told it ("un punto y
// coma"); empty when there is none.
QString firstIn(std::string_view utf8);
QString firstIn(QStringView text);

// A receipt's texts that go out, in the order of the agency line:
// Dominio, CUIT 1, Condición, CUIT 2.
const std::array<QString, 4> &receiptFields();

// The refusal of the receipt whose texts hold such a character, naming it by
// number, competence and field; empty when none does. `output`: "el archivo
// de la agencia", "la planilla".
QString receiptRefusal(Competence competence, std::int64_t number, const std::array<std::string_view, 4> &texts,
                       const QString &output);
QString receiptRefusal(Competence competence, std::int64_t number, const std::array<QStringView, 4> &texts,
                       const QString &output);

// The same for a text of the competence's settings record.
QString settingsRefusal(Competence competence, const QString &field, std::string_view utf8, const QString &output);

} // namespace unfitText
} // namespace dvk
