#pragma once

#include "PagedTableModel.h"
#include "ProcedureWindow.h"

class QPushButton;
class QStackedWidget;
class QTabBar;
class QTableView;

namespace dvk {

// The overview of the periods, newest first, on two tabs: "Liquidados"
// (tax total not zero) and "Sin Liquidar". The launch point of the period
// reports and of the maintenance list.
class Periodos_VEr : public ProcedureWindow {
    Q_OBJECT
public:
    explicit Periodos_VEr(std::shared_ptr<Session> session, QWidget *parent = nullptr);

    bool prepare() override;

    // "Imprimir Depósito": the highlighted period into GLO:PERIODO and GLO:ANIOEXP.
    void printDeposit();
    // "Actualizar": the maintenance list, on a session of its own.
    void update();
    // "Movimientos Autos" and "Movimientos Motos": the highlighted period's
    // dates into GLO:FECHADESDE and GLO:FECHAHASTA.
    void carMovements();
    void motorcycleMovements();

    void setTab(int index);
    void reload();

    PagedTableModel *model() const { return m_model; }
    QTableView *view() const { return m_view; }
    QTabBar *tabBar() const { return m_tabs; }
    QPushButton *printDepositButton() const { return m_printDeposit; }
    QPushButton *updateButton() const { return m_update; }
    QPushButton *listingButton() const { return m_listing; }
    QPushButton *carMovementsButton() const { return m_carMovements; }
    QPushButton *motorcycleMovementsButton() const { return m_motorcycleMovements; }
    QPushButton *closeButton() const { return m_close; }
    int currentRow() const;
    void selectRow(int row);

protected:
    Response closedResponse() const override { return Response::Completed; }
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void copyDates();

    PagedTableModel *m_model = nullptr;
    QTableView *m_view = nullptr;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_tabButtons = nullptr;
    QPushButton *m_printDeposit = nullptr;
    QPushButton *m_update = nullptr;
    QPushButton *m_listing = nullptr;
    QPushButton *m_carMovements = nullptr;
    QPushButton *m_motorcycleMovements = nullptr;
    QPushButton *m_close = nullptr;
    bool m_followsActivation = false;
};

} // namespace dvk
