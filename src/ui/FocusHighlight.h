#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <QPointer>

#include <vector>

class QApplication;
class QLabel;
class QWidget;

namespace dvk {

class FocusFrame;

// Makes the control holding the focus stand out, in every window of the
// application: entries, text boxes, spin boxes, check and radio buttons and
// editable combo boxes turn bold on yellow; push and tool buttons turn
// yellow; lists, drop lists and texts only to read keep their colours. Each gets a yellow frame 2 pixels larger than itself, behind it,
// and a gray "»" 8 pixels to its left. Each window (or MDI child) keeps its
// own highlighted control, so switching windows leaves it in place.
class FocusHighlight : public QObject {
    Q_OBJECT
public:
    enum class Kind {
        Untouched,   // labels, group boxes, tabs, bars, custom controls...
        FrameOnly,   // lists and drop lists: frame and marker only
        Button,      // yellow, frame and marker; the weight stays, so a row of buttons does not move
        Full,        // bold and yellow, frame and marker
    };

    static constexpr int frameMargin = 2;
    static constexpr int markerOffset = 8;
    static QColor fillColour() { return QColor(255, 255, 0); }
    static QColor markerColour() { return QColor(128, 128, 128); }

    // Follows the focus of the whole application while it lives; restores
    // every control it changed when it goes.
    explicit FocusHighlight(QObject *parent = nullptr);
    ~FocusHighlight() override;

    // One per application, living as long as it.
    static FocusHighlight *install(QApplication &app);

    static Kind kindOf(const QWidget *control);

    // The control highlighted now in the window (or MDI child) that holds
    // `widget`, and its frame and marker; nullptr when there is none.
    QWidget *highlighted(const QWidget *widget) const;
    QWidget *frameFor(const QWidget *control) const;
    QWidget *markerFor(const QWidget *control) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Lit {
        QPointer<QWidget> scope;      // its window or MDI child
        QPointer<QWidget> control;
        QPointer<QWidget> painted;    // whose colours and font changed: the control, or a combo's entry part
        QPalette palette;
        QFont font;
        bool ownPalette = false;
        bool ownFont = false;
        bool autoFill = false;
        QPointer<FocusFrame> frame;
        QPointer<QLabel> marker;
    };

    void focusChanged(QWidget *old, QWidget *now);
    void light(QWidget *control, QWidget *scope);
    void unlight(Lit &lit);
    static void discard(Lit &lit);
    void place(const Lit &lit);
    void controlDestroyed(QObject *control);
    void forgetDestroyed();
    const Lit *find(const QWidget *control) const;
    static QWidget *scopeOf(const QWidget *widget);

    std::vector<Lit> m_lit;
};

} // namespace dvk
