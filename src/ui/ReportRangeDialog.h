#pragma once

#include "ValueForm.h"

#include <functional>

namespace dvk {

// The small dialog that asks a report's range of dates ("Reporte"): a
// heading, "Fecha Desde:" and "Fecha Hasta:" bound to the shared globals,
// optionally the competence ("A" set on opening), and "Listado", which
// checks the order of the dates and starts the report; the dialog stays open
// for more.
class ReportRangeDialog : public ValueForm {
    Q_OBJECT
public:
    struct Definition {
        QString procedure;
        QString heading;
        // The "Competencia" radios for "A" and "M", "A" set on opening; none when empty.
        std::pair<QString, QString> competence;
        // Starts the report of the range in force, beside the dialog.
        std::function<void(ReportRangeDialog &)> start;
    };

    ReportRangeDialog(std::shared_ptr<Session> session, Definition definition, QWidget *parent = nullptr);

    FieldEdit *fromEdit() const { return m_from; }
    FieldEdit *toEdit() const { return m_to; }
    QRadioButton *carsButton() const { return m_competence.empty() ? nullptr : m_competence[0]; }
    QRadioButton *motorcyclesButton() const { return m_competence.empty() ? nullptr : m_competence[1]; }
    QPushButton *listButton() const { return m_list; }

    static const QString dateOrderMessage;

protected:
    bool begin() override;
    void build() override;
    // What a report asks besides its range, between the dates and "Listado".
    virtual void moreFields() {}

private:
    // "Listado", once the entries are written.
    void list();

    Definition m_definition;
    FieldEdit *m_from = nullptr;
    FieldEdit *m_to = nullptr;
    std::vector<QRadioButton *> m_competence;
    QPushButton *m_list = nullptr;
};

} // namespace dvk
