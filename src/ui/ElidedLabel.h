#pragma once

#include <QLabel>

namespace dvk {

// A line too long for its room, a path most often: shown elided in the
// middle, a path's file name kept whole, so that its start and its end stay
// readable; whole in its tooltip. It never widens its window.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    void setText(const QString &text);
    // What fits in the room it has now.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace dvk
