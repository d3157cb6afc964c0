#pragma once

#include <QString>

typedef struct zip_error zip_error_t;

namespace dvk {

// Why the zip library refused, in the clerk's words: its own
// texts are English and say nothing to an office.
QString zipReason(zip_error_t *error);
QString zipReason(int zipCode, int systemCode = 0);

} // namespace dvk
