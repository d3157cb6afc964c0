#pragma once

#include <QString>

typedef struct zip_error zip_error_t;

namespace dvk {

// Why the zip library or SQLite refused, in the clerk's words: their own
// texts are English and say nothing to an office.
QString zipReason(zip_error_t *error);
QString zipReason(int zipCode, int systemCode = 0);
QString sqliteReason(int code);

} // namespace dvk
