#pragma once

#include "ReportRangeDialog.h"

#include <memory>

class QPrinter;
class QWidget;

namespace dvk {

class Session;

// Periodo_imp_uno: the settlement form of the period in GLO:ANIOEXP and
// GLO:PERIODO, behind its progress window, then in its preview.
QWidget *Periodo_imp_uno(QWidget *from, std::shared_ptr<Session> session, QPrinter &printer);

// DetalleDepositos_Imp: the deposits from GLO:FECHADESDE to GLO:FECHAHASTA
// as they stand when it starts.
QWidget *DetalleDepositos_Imp(QWidget *from, std::shared_ptr<Session> session, QPrinter &printer);

// The dialog of the deposits listing, "DEPOSITOS REALIZADOS".
class Periodos_elige : public ReportRangeDialog {
    Q_OBJECT
public:
    Periodos_elige(std::shared_ptr<Session> session, QPrinter &printer, QWidget *parent = nullptr);
};

} // namespace dvk
