#pragma once

namespace dvk {

// Qt's application object sets the C library's locale from the desktop's:
// under es_AR printf writes "1500,5" and strtod stops at a point, so a
// workbook from libxlsxwriter would hold numbers no spreadsheet reads. Every
// program calls this right after its application object exists, so numbers
// written or read through the C library keep the point whatever the desktop.
void keepNumbersInC();

} // namespace dvk
