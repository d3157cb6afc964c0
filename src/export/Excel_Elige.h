#pragma once

#include "OwnMessage.h"
#include "ProgressWindow.h"
#include "SpreadsheetExport.h"
#include "ValueForm.h"

class QPushButton;
class QRadioButton;

namespace dvk {

// The spreadsheet dialog: a range of collection dates and a competence,
// edited straight in the globals. "Exportar a Excel" runs the date checks
// of the export dialog (no week limit), writes the workbook of the chosen
// competence into the Planillas folder, closes and hands the workbook to the
// desktop's spreadsheet program. A blank competence exports nothing.
class Excel_Elige : public ValueForm {
    Q_OBJECT
public:
    explicit Excel_Elige(std::shared_ptr<Session> session, QWidget *parent = nullptr);

    // "Exportar a Excel" pressed.
    void exportWorkbook();

    FieldEdit *fromEdit() const { return m_from; }
    FieldEdit *toEdit() const { return m_to; }
    QRadioButton *carsButton() const { return m_cars; }
    QRadioButton *motorcyclesButton() const { return m_motorcycles; }
    QPushButton *exportButton() const { return m_export; }
    QPushButton *closeButton() const { return m_close; }

    // How the workbook's pass runs; by default off the GUI thread behind its
    // progress window. Answers false when the clerk cancelled.
    using Runner = std::function<bool(const ProgressWindow::Job &job)>;
    void setRunner(Runner runner) { m_runner = std::move(runner); }

    // What the clerk is told when no program opens the workbook.
    static OwnMessage notOpened(const QString &fileName);

protected:
    void build() override;

private:
    void tell(const QString &text);

    FieldEdit *m_from = nullptr;
    FieldEdit *m_to = nullptr;
    QRadioButton *m_cars = nullptr;
    QRadioButton *m_motorcycles = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_close = nullptr;
    Runner m_runner;
};

} // namespace dvk
