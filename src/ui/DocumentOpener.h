#pragma once

#include <QString>

#include <functional>

namespace dvk {

// Hands a finished file to the desktop's program for its kind, never waiting
// for that program. When no program is registered for its kind or opening
// fails, `notOpened` runs, on the GUI thread, possibly after the caller's
// window has closed.
//
// A test sets DVK_ABRIR_CON to a program of its own: it is run with the file
// as its only argument, and an exit other than 0 counts as not opened.
class DocumentOpener {
public:
    static constexpr const char *testOpenerVariable = "DVK_ABRIR_CON";

    static void open(const QString &file, std::function<void()> notOpened);
};

} // namespace dvk
