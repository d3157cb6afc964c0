#pragma once

#include "Competence.h"
#include "FormWindow.h"

namespace dvk {

// The category form, `Rubros_abm` and `RubrosM_abm`. No field is tested:
// what the entry formats accept is stored.
class Rubros_abm : public FormWindow {
    Q_OBJECT
public:
    Rubros_abm(std::shared_ptr<Session> session, Competence competence, QWidget *parent = nullptr);
    bool resizable() const override { return false; }
};

} // namespace dvk
