#pragma once

#include "FormWindow.h"

namespace dvk {

// The CUIT directory form. Only the check digit is tested: a CUIT already
// in the directory is stored again, and the name may be blank.
class Cuit_ABM : public FormWindow {
    Q_OBJECT
public:
    explicit Cuit_ABM(std::shared_ptr<Session> session, QWidget *parent = nullptr);
    bool resizable() const override { return false; }

protected:
    bool checkBeforeSave() override;

private:
    FieldEdit *m_cuit;
};

} // namespace dvk
