/*
 * Leaves the full text in QLabel and shortens it afresh at each paint to the width of the moment,
 * so a resize needs nothing stored or updated.
 */
#include "ElidedLabel.h"

#include <QPainter>
#include <algorithm>
#include <QStyle>

namespace dvk {

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

// QLabel::setText is not virtual: called through a QLabel pointer it would leave the tooltip
// stale.
void ElidedLabel::setText(const QString &text)
{
    QLabel::setText(text);
    setToolTip(text);
}

QString ElidedLabel::shownText() const
{
    const QFontMetrics fm = fontMetrics();
    const QString whole = text();
    const int room = contentsRect().width();
    if (fm.horizontalAdvance(whole) <= room)
        return whole;
    // A path gives up its folders before its file name.
    const qsizetype cut = std::max(whole.lastIndexOf(QLatin1Char('/')), whole.lastIndexOf(QLatin1Char('\\')));
    // The name keeps its separator. With 200 pixels of room and a name of 80, the folders share
    // 120; a separator at position 0 has no folders to shorten, so the whole text is elided.
    if (cut > 0) {
        const QString name = whole.mid(cut);
        const int left = room - fm.horizontalAdvance(name);
        if (left > fm.horizontalAdvance(QStringLiteral("…")) * 4)
            return fm.elidedText(whole.left(cut), Qt::ElideMiddle, left) + name;
    }
    return fm.elidedText(whole, Qt::ElideMiddle, room);
}

QSize ElidedLabel::sizeHint() const
{
    const QSize full = QLabel::sizeHint();
    return {std::min(full.width(), fontMetrics().averageCharWidth() * 40), full.height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {fontMetrics().averageCharWidth() * 10, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shownText(), foregroundRole());
}

} // namespace dvk
