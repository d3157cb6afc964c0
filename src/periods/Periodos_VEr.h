#pragma once

#include "ListWindow.h"

namespace dvk {

// The overview of the periods, newest first, on two tabs: "Liquidados"
// (tax total not zero) and "Sin Liquidar", each with its own button. The
// launch point of the period reports and of the maintenance list; it shows
// what other windows store meanwhile.
class Periodos_VEr : public ListWindow {
    Q_OBJECT
public:
    explicit Periodos_VEr(std::shared_ptr<Session> session, QWidget *parent = nullptr);

    static ListDefinition definition();

    // "Imprimir Depósito": the highlighted period into GLO:PERIODO and GLO:ANIOEXP.
    void printDeposit();
    // "Actualizar": the maintenance list, on a session of its own.
    void update();
    // "Movimientos Autos" and "Movimientos Motos": the highlighted period's
    // dates into GLO:FECHADESDE and GLO:FECHAHASTA.
    void carMovements();
    void motorcycleMovements();

    QPushButton *printDepositButton() const;
    QPushButton *updateButton() const;
    QPushButton *listingButton() const;
    QPushButton *carMovementsButton() const;
    QPushButton *motorcycleMovementsButton() const;

private:
    void copyDates();
};

} // namespace dvk
