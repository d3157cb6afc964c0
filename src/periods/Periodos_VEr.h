#pragma once

#include "Competence.h"
#include "ListWindow.h"

#include <set>

class QPrinter;

namespace dvk {

// The overview of the periods, newest first, on two tabs: "Liquidados"
// (tax total not zero) and "Sin Liquidar", each with its own button. The
// launch point of the period reports and of the maintenance list; it shows
// what other windows store meanwhile.
class Periodos_VEr : public ListWindow {
    Q_OBJECT
public:
    // `printer`: the program's, for the reports this window starts.
    Periodos_VEr(std::shared_ptr<Session> session, QPrinter &printer, QWidget *parent = nullptr);

    bool prepare() override;

    // `modified`: the periods (by record key) whose receipts changed after
    // their liquidation, marked "Modificado después de liquidar".
    static ListDefinition definition(std::shared_ptr<const std::set<QString>> modified = {});
    static const QString modifiedText;

    // "Imprimir Depósito": the highlighted period into GLO:PERIODO and
    // GLO:ANIOEXP, then its settlement form.
    void printDeposit();
    // "Listado Períodos": the deposits dialog, on a session of its own.
    void listing();
    // "Actualizar": the maintenance list, on a session of its own.
    void update();
    // "Movimientos Autos" and "Movimientos Motos": the highlighted period's
    // dates into GLO:FECHADESDE and GLO:FECHAHASTA, then the daily detail of
    // that competence, without a date check, on a session of its own; with
    // no period highlighted, "Seleccione un período".
    void carMovements();
    void motorcycleMovements();

    QPushButton *printDepositButton() const;
    QPushButton *updateButton() const;
    QPushButton *listingButton() const;
    QPushButton *carMovementsButton() const;
    QPushButton *motorcycleMovementsButton() const;

private:
    Periodos_VEr(std::shared_ptr<Session> session, QPrinter &printer, std::shared_ptr<std::set<QString>> modified,
                 QWidget *parent);
    void copyDates();
    void movements(Competence competence);
    // "Imprimir Depósito" can print only while the list holds a period.
    void followRows();

    // Which periods' receipts changed after their last liquidation, read
    // again with the list.
    void readModified();

    QPrinter &m_printer;
    std::shared_ptr<std::set<QString>> m_modified;
};

} // namespace dvk
