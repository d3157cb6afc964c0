#pragma once

#include <QString>
#include <exception>

namespace dvk {

// The store's text and code for a failure, "database is locked (5)", as the
// messages' %ErrorText shows it.
QString tableErrorText(const std::exception &e);
int tableErrorCode(const std::exception &e);

} // namespace dvk
