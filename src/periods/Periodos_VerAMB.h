#pragma once

#include "ListWindow.h"

namespace dvk {

// The maintenance list of the periods, newest first: add, change and
// delete through `Periodos_abm`.
class Periodos_VerAMB : public ListWindow {
    Q_OBJECT
public:
    explicit Periodos_VerAMB(std::shared_ptr<Session> session, QWidget *parent = nullptr);

    static ListDefinition definition();
};

} // namespace dvk
