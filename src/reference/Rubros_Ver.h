#pragma once

#include "Competence.h"
#include "ListWindow.h"

namespace dvk {

// The category list, `Rubros_Ver` for cars and `RubrosM_Ver` for
// motorcycles: the same categories through either table.
class Rubros_Ver : public ListWindow {
    Q_OBJECT
public:
    Rubros_Ver(std::shared_ptr<Session> session, Competence competence, QWidget *parent = nullptr);

    static ListDefinition definition(Competence competence);
};

} // namespace dvk
