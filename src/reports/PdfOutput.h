#pragma once

#include <QString>
#include <functional>

namespace dvk {

class PageStore;

// A report saved as a PDF file.
class PdfOutput {
public:
    // Writes every page. The file appears under its name only when complete;
    // a failed or stopped write leaves nothing there. Returns the reason, in
    // Spanish, when the file was not written; empty when it was.
    static QString write(const PageStore &pages, const QString &path, const QString &title,
                         const std::function<bool(int done)> &goOn = {});
};

} // namespace dvk
