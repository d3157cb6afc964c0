#pragma once

#include "StandardMessage.h"

#include <QString>
#include <span>

namespace dvk {

// How a standard message is presented and what follows it.
enum class MessageLevel {
    Notice,    // exclamation, OK; the operation is abandoned or goes on as the text says
    Question,  // question, Yes/No (three entries add Cancel)
    Fatal,     // exclamation, OK; the program ends afterwards
    Program,   // as Fatal, but reports a programming error
};

enum class ButtonSet { Ok, YesNo, YesNoCancel };

struct CatalogEntry {
    int id;
    MessageLevel level;
    QString title;
    QString text;   // with placeholders; lines are separated by '\n'
};

// A standard message ready for the message box.
struct FormattedMessage {
    MessageLevel level = MessageLevel::Notice;
    QString caption;
    QString text;          // placeholders filled, lines separated by '\n'
    ButtonSet buttons = ButtonSet::Ok;
    int defaultButton = 1; // 1-based, the button that Enter presses
    bool endsProgram = false;
};

// The catalogue of standard messages raised by the table layer and by the
// list, form and report machinery. The texts are the ones the clerks have
// always seen, slips included; keep them byte for byte.
class MessageCatalog {
public:
    // nullptr for an id the catalogue does not have.
    static const CatalogEntry *entry(int id);
    static const CatalogEntry *entry(StdMsg id) { return entry(static_cast<int>(id)); }

    // Every entry, ordered by id.
    static std::span<const CatalogEntry> entries();

    // Fills %File, %ErrorText, %Message and %Field in one pass (a value that
    // itself contains a placeholder name is left as it is) and chooses the
    // buttons. An id without an entry gives a program-level message.
    static FormattedMessage format(const StandardMessage &m);

    static const QString &endOfProgramSuffix();   // "  Press OK to end this application"
};

} // namespace dvk
