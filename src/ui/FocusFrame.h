#pragma once

#include <QWidget>

namespace dvk {

// The filled rectangle behind the focused control: yellow with a black
// outline. It never takes the mouse or the focus.
class FocusFrame : public QWidget {
    Q_OBJECT
public:
    explicit FocusFrame(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace dvk
