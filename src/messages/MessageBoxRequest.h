#pragma once

#include "MessageCatalog.h"

#include <QString>
#include <QStringList>

namespace dvk {

enum class MessageIcon { Exclamation, Information, Question };

// Everything one message box shows, for the system's own messages and the
// standard ones alike.
struct MessageBoxRequest {
    int standardId = 0;                     // catalogue id of a standard message; 0 for the system's own
    QString caption;
    QString text;                           // lines separated by '\n'
    MessageIcon icon = MessageIcon::Exclamation;
    QStringList buttons;                    // own captions with '&' access keys, left to right
    ButtonSet standardButtons = ButtonSet::Ok;  // used when buttons is empty
    int defaultButton = 1;                  // 1-based: the button that Enter presses

    int buttonCount() const
    {
        if (!buttons.isEmpty())
            return int(buttons.size());
        switch (standardButtons) {
        case ButtonSet::Ok: return 1;
        case ButtonSet::YesNo: return 2;
        case ButtonSet::YesNoCancel: return 3;
        }
        return 1;
    }
};

} // namespace dvk
