#pragma once

#include "MessagePresenter.h"

namespace dvk {

// The real message box: buttons in the order given, access keys working
// with or without Alt, Enter on the default button.
class MessageBoxPresenter : public MessagePresenter {
public:
    int present(const MessageBoxRequest &request, QWidget *parent) override;
};

} // namespace dvk
