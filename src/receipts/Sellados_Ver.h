#pragma once

#include "Competence.h"
#include "ListWindow.h"

namespace dvk {

// The receipt list, `Sellados_Ver` for cars and `SelladosM_Ver` for
// motorcycles: every receipt of the working year's file, by collection date
// or by plate, with the procedure name of its category. Changing or deleting
// a receipt of a liquidated period asks first, "No" the default.
class Sellados_Ver : public ListWindow {
    Q_OBJECT
public:
    Sellados_Ver(std::shared_ptr<Session> session, Competence competence, QWidget *parent = nullptr);

    static ListDefinition definition(Competence competence, std::shared_ptr<class CategoryNames> names);

    bool prepare() override;

private:
    static bool mayChange(ListWindow &list, const Record &receipt, Request request);
    Sellados_Ver(std::shared_ptr<Session> session, Competence competence, std::shared_ptr<CategoryNames> names,
                 QWidget *parent);

    Competence m_competence;
    std::shared_ptr<CategoryNames> m_names;
};

} // namespace dvk
