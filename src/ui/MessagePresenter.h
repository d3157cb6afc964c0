#pragma once

#include "MessageBoxRequest.h"

class QWidget;

namespace dvk {

// Puts a message box in front of the clerk and waits for the answer.
class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    // Returns the 1-based number of the button pressed.
    virtual int present(const MessageBoxRequest &request, QWidget *parent) = 0;
};

} // namespace dvk
