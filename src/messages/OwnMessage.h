#pragma once

#include "MessageBoxRequest.h"

#include <QString>

namespace dvk {

// One of the system's own messages, as a window's check raises it.
struct OwnMessage {
    using Icon = MessageIcon;

    QString text;        // a '|' starts a new line
    QString caption;
    Icon icon = Icon::Exclamation;
    QString buttons{};   // "&Acepta|&Corrige"; empty means one standard OK button
    int defaultButton = 1;
};

} // namespace dvk
