#pragma once

#include "FieldEdit.h"
#include "ProcedureWindow.h"

#include <functional>

class QLabel;
class QPushButton;
class QRadioButton;

namespace dvk {

// The small dialog that asks a report's range of dates ("Reporte"): a
// heading, "Fecha Desde:" and "Fecha Hasta:" edited straight in the shared
// globals, optionally the competence, and "Listado", which checks the order
// of the dates and starts the report; the dialog stays open for more.
class ReportRangeDialog : public ProcedureWindow {
    Q_OBJECT
public:
    struct Definition {
        QString procedure;
        QString heading;
        bool competence = false;       // the "Competencia" radios, "A" set on opening
        // Starts the report of the range in force, beside the dialog.
        std::function<void(ReportRangeDialog &)> start;
    };

    ReportRangeDialog(std::shared_ptr<Session> session, Definition definition, QWidget *parent = nullptr);

    bool prepare() override;
    bool resizable() const override { return false; }

    // "Listado" pressed.
    void list();

    FieldEdit *fromEdit() const { return m_from; }
    FieldEdit *toEdit() const { return m_to; }
    QRadioButton *carsButton() const { return m_cars; }
    QRadioButton *motorcyclesButton() const { return m_motorcycles; }
    QPushButton *listButton() const { return m_list; }
    QPushButton *closeButton() const { return m_close; }

    static const QString dateOrderMessage;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void display();
    bool commit(FieldEdit *edit);

    Definition m_definition;
    FieldEdit *m_from = nullptr;
    FieldEdit *m_to = nullptr;
    QRadioButton *m_cars = nullptr;
    QRadioButton *m_motorcycles = nullptr;
    QPushButton *m_list = nullptr;
    QPushButton *m_close = nullptr;
    bool m_listing = false;
};

} // namespace dvk
