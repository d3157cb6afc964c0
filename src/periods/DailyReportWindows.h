#pragma once

#include "Competence.h"

#include <memory>

class QPrinter;
class QWidget;

namespace dvk {

class ReportRangeDialog;
class Session;

// TotalesDiarios_Imp / TotalesDiariosM_Imp and DetalleDiarios_Imp /
// DetalleDiariosM_Imp: the report of the range in GLO:FECHADESDE and
// GLO:FECHAHASTA, behind its progress window, then in its preview.
QWidget *dailyTotals(QWidget *from, std::shared_ptr<Session> session, Competence competence, QPrinter &printer);
QWidget *dailyDetail(QWidget *from, std::shared_ptr<Session> session, Competence competence, QPrinter &printer);

// The dialogs "TOTALES DIARIOS" (TotalesDiarios_Elige) and "DETALLE DIARIO"
// (DetalleDiario_elige): the range, the competence, "Listado".
ReportRangeDialog *TotalesDiarios_Elige(std::shared_ptr<Session> session, QPrinter &printer);
ReportRangeDialog *DetalleDiario_elige(std::shared_ptr<Session> session, QPrinter &printer);

} // namespace dvk
