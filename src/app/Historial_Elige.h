#pragma once

#include "ReportRangeDialog.h"

class QPrinter;

namespace dvk {

// The journal report's dialog ("HISTORIAL DE CAMBIOS"): the range of dates,
// the table ("Todas" or one) and the station (empty for all), "Listado".
class Historial_Elige : public ReportRangeDialog {
    Q_OBJECT
public:
    Historial_Elige(std::shared_ptr<Session> session, QPrinter &printer, QWidget *parent = nullptr);

    const std::vector<QRadioButton *> &tableButtons() const { return m_tables; }
    FieldEdit *stationEdit() const { return m_stationEdit; }

protected:
    void moreFields() override;

private:
    size_t m_table = 0;
    QString m_station;
    std::vector<QRadioButton *> m_tables;
    FieldEdit *m_stationEdit = nullptr;
};

} // namespace dvk
