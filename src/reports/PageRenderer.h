#pragma once

#include "PageModel.h"

#include <functional>

class QImage;
class QPainter;
class QPagedPaintDevice;

namespace dvk {

class PageStore;

// Paints pages of the model: the one way a report reaches the preview, the
// printer and a PDF, so all three show the same positions.
class PageRenderer {
public:
    // Rules and frames, in the type setter's units: a hundredth of an inch.
    static constexpr double lineWidth = 12.0;

    // The picture of an image item. Read once per program run: pages of a listing repeat it.
    static QImage imageOf(const QString &file);

    // Paints the page with its top left corner at the painter's origin,
    // `dotsPerInch` device units to the inch.
    static void paint(QPainter &painter, const Page &page, double dotsPerInch);

    // Paints pages first..last (0-based, inclusive) onto a device already
    // begun by `painter`, one device page each, from the paper's corner.
    // `goOn` is asked after each page; false stops there and returns false.
    static bool paintPages(QPainter &painter, QPagedPaintDevice &device, const PageStore &pages, int first, int last,
                           double dotsPerInch, const std::function<bool(int done)> &goOn = {});
};

} // namespace dvk
