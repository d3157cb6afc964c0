#pragma once

#include "ListWindow.h"

namespace dvk {

// The CUIT directory list: `Cuit_Ver` from the menu and as the picker of a
// receipt's first party, `Cuit_Ver2` as the picker of the second. A picker
// hands the chosen CUIT back through the program state, blank when closed
// without a choice.
class Cuit_Ver : public ListWindow {
    Q_OBJECT
public:
    Cuit_Ver(std::shared_ptr<Session> session, int party = 1, QWidget *parent = nullptr);

    static ListDefinition definition(int party);

    bool prepare() override;
    int party() const { return m_party; }

protected:
    void chosen(const Record &record) override;

private:
    int m_party;
};

} // namespace dvk
