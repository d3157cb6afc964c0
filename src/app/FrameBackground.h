#pragma once

#include "Date.h"

#include <QMdiArea>
#include <QPixmap>
#include <QString>
#include <optional>

namespace dvk {

// The day's picture, relative to the current folder: "fondos/7.jpg" on the
// 7th; none on Wednesdays, when the logo stays.
std::optional<QString> dayPicture(Date today, const QString &folder = QStringLiteral("fondos/"));

// The frame's workspace, with a picture centred behind the windows.
class FrameBackground : public QMdiArea {
    Q_OBJECT
public:
    explicit FrameBackground(QWidget *parent = nullptr);
    void setPicture(const QPixmap &picture);
    const QPixmap &picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
};

} // namespace dvk
