/*
 * Paints the rectangle in the highlight's own fill colour, outlined.
 */
#include "FocusFrame.h"

#include "FocusHighlight.h"

#include <QPainter>

namespace dvk {

FocusFrame::FocusFrame(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void FocusFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), FocusHighlight::fillColour());
    p.setPen(Qt::black);
    // A one-pixel outline reaches one pixel past the given width and height.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace dvk
