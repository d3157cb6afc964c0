#pragma once

#include "ProcedureWindow.h"

class QPushButton;

namespace dvk {

// The warning shown whenever the focus enters the working year of a
// registry-settings form: the other windows keep the files they opened.
class Cambio_anio : public ProcedureWindow {
    Q_OBJECT
public:
    explicit Cambio_anio(std::shared_ptr<Session> session, QWidget *parent = nullptr);
    bool resizable() const override { return false; }

    QPushButton *continueButton() const { return m_continue; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPushButton *m_continue;
};

} // namespace dvk
