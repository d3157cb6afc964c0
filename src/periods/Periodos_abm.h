#pragma once

#include "FormWindow.h"

#include <array>

class QLabel;

namespace dvk {

// The period form: year (the working year proposed each time it opens),
// number and the three dates with their weekday names. Each time the focus
// enters "Grabar" the weekday names are shown and a date on a Saturday or a
// Sunday takes the focus back; a save never stores such a date.
class Periodos_abm : public FormWindow {
    Q_OBJECT
public:
    explicit Periodos_abm(std::shared_ptr<Session> session, QWidget *parent = nullptr);
    bool resizable() const override { return false; }

    // NOMBREDIA1 to NOMBREDIA3: beside "Fecha Desde", "Fecha Hasta", "Fecha Depósito".
    QLabel *weekdayLabel(int index) const { return m_weekdays[size_t(index)]; }

protected:
    bool begin(Request request) override;
    bool checkBeforeSave() override;

private:
    // Shows the names; false, with the focus on the date, when one falls on a weekend.
    bool weekdayTest();

    std::array<QLabel *, 3> m_weekdays{};
    std::array<FieldEdit *, 3> m_dates{};
};

} // namespace dvk
