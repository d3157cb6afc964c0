#pragma once

#include "OwnMessage.h"
#include "ReceiptField.h"

#include <QString>
#include <optional>

namespace dvk {

// What the receipt rules need from the window that shows them: the things
// only a window can do. A test implements it with a script.
class ReceiptWindow {
public:
    virtual ~ReceiptWindow() = default;

    // Shows one of the form's own messages; answers the 1-based button pressed.
    virtual int ask(const OwnMessage &message) = 0;

    // Opens the competence's category list in select mode on the same session.
    // The rules have put the receipt's category id into the categories
    // buffer so that the list starts there. True when the list answered
    // completed, with the chosen category in that buffer.
    virtual bool pickCategory() = 0;

    // Opens the CUIT picker of party 1 or 2 and answers its hand-back value,
    // the chosen CUIT; nothing when it was closed without a choice.
    virtual std::optional<QString> pickCuit(int party) = 0;

    // Puts the focus on the field. The window then calls ReceiptRules::enter
    // for it, as for any arrival of the focus.
    virtual void focusField(ReceiptField field) = 0;

    // Shows every field, working value and the category again.
    virtual void redisplay() = 0;
};

} // namespace dvk
