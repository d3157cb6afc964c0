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

    // <working folder>/Reportes, where saved reports are proposed; made when
    // missing, as private as the working folder (0700, or 0770 where the
    // installation gave it to the owner's group). Empty when it cannot be made.
    static QString folder(const QString &workingFolder);
};

} // namespace dvk
