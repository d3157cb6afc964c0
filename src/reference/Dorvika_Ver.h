#pragma once

#include "Competence.h"
#include "FormWindow.h"

namespace dvk {

// The registry-settings form, `Dorvika_Ver` for the car record "*" and
// `DorvikaM_Ver` for the motorcycle record "&". It changes its record and
// never creates it; the working year is never below 2000. Entering the year
// shows `Cambio_anio`; when the window closes, saved or not, `control` runs
// again so that windows opened afterwards use the year's files.
class Dorvika_Ver : public FormWindow {
    Q_OBJECT
public:
    Dorvika_Ver(std::shared_ptr<Session> session, Competence competence, QWidget *parent = nullptr);

    bool prepare() override;
    bool mayClose() override;
    bool resizable() const override { return false; }

    FieldEdit *yearField() const { return m_year; }

protected:
    bool checkBeforeSave() override;
    bool store() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void readOwnRecord();
    void warnAboutYearChange();
    void rerunControl();

    Competence m_competence;
    FieldEdit *m_year = nullptr;
    // The year keeps the form's focus while another window is active: its
    // focus coming back is no new entry.
    bool m_yearHeldWhileAway = false;
    bool m_puttingFocusBack = false;
    bool m_warningDue = false;
    bool m_controlRun = false;
};

} // namespace dvk
