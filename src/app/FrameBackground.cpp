/*
 * Works out the file name of the day's picture and paints the current picture in the middle of the
 * workspace.
 */
#include "FrameBackground.h"

#include <QPainter>

namespace dvk {

std::optional<QString> dayPicture(Date today, const QString &folder)
{
    constexpr int weekdayWithoutPicture = 3;
    if (today.isNull() || today.weekday() == weekdayWithoutPicture)
        return std::nullopt;
    return folder + QString::number(today.day()) + QStringLiteral(".jpg");
}

FrameBackground::FrameBackground(QWidget *parent) : QMdiArea(parent)
{
    setBackground(QColor(0x5a, 0x6e, 0x8c));
}

void FrameBackground::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    // A QMdiArea paints its contents on the viewport, so that is the widget to refresh.
    viewport()->update();
}

void FrameBackground::paintEvent(QPaintEvent *event)
{
    QMdiArea::paintEvent(event);
    if (m_picture.isNull())
        return;
    QPainter painter(viewport());
    const QSize area = viewport()->size();
    // Only a picture too big for the area is scaled: 1600 by 800 in an area of 800 by 600 becomes
    // 800 by 400. A smaller one keeps its size.
    const QPixmap scaled = m_picture.size().width() > area.width() || m_picture.size().height() > area.height()
                               ? m_picture.scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                               : m_picture;
    painter.drawPixmap((area.width() - scaled.width()) / 2, (area.height() - scaled.height()) / 2, scaled);
}

} // namespace dvk
