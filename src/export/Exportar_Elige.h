#pragma once

#include "AgencyExport.h"
#include "ValueForm.h"

class QLabel;
class QPushButton;
class QRadioButton;

namespace dvk {

class ElidedLabel;

// The export dialog: the period, year, decimal separator and dates of the
// agency file, edited straight in the globals. Entering "Período:" or
// "Año:" empties the dates; accepting "Año:" copies in the period's dates;
// the focus entering "Exportar" builds the file name. "Exportar" checks the
// dates, asks before replacing an earlier file of the period, runs the
// export, tells where the file is and what it holds, and closes the window.
class Exportar_Elige : public ValueForm {
    Q_OBJECT
public:
    explicit Exportar_Elige(std::shared_ptr<Session> session, QWidget *parent = nullptr);

    // "Exportar" pressed.
    void exportFile();

    FieldEdit *periodEdit() const { return m_period; }
    FieldEdit *yearEdit() const { return m_year; }
    QRadioButton *pointButton() const { return m_point; }
    QRadioButton *commaButton() const { return m_comma; }
    FieldEdit *fromEdit() const { return m_from; }
    FieldEdit *toEdit() const { return m_to; }
    FieldEdit *depositEdit() const { return m_deposit; }
    QPushButton *exportButton() const { return m_export; }
    QPushButton *closeButton() const { return m_close; }
    QLabel *fileNameLabel() const;

    // How each pass runs; by default off the GUI thread with its progress window.
    void setPassRunner(AgencyExport::PassRunner runner) { m_runner = std::move(runner); }

protected:
    std::vector<TableId> tables() const override { return {TableId::Periodos}; }
    bool begin() override;
    void build() override;

private:
    void emptyDates();
    void lookUpPeriod();
    void buildFileName();
    // Dates that include those of another liquidated period of the year:
    // asked before its receipts go to the agency again, "No" the default.
    bool mayTakeSettledDates();
    // An agency file of the period already there: asked before it and the
    // period's figures are replaced, "No" the default.
    bool mayReplaceEarlier();
    void tellExported(const AgencyExport::Outcome &outcome);
    void tellNothingExported();

    FieldEdit *m_period = nullptr;
    FieldEdit *m_year = nullptr;
    QRadioButton *m_point = nullptr;
    QRadioButton *m_comma = nullptr;
    FieldEdit *m_from = nullptr;
    FieldEdit *m_to = nullptr;
    FieldEdit *m_deposit = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_close = nullptr;
    ElidedLabel *m_fileName = nullptr;
    AgencyExport::PassRunner m_runner;
};

} // namespace dvk
