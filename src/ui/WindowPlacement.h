#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace dvk {

class PlacementStore;

// Gives a window the placement it had when it last closed, under its
// procedure name, and writes it back when it closes. A placement that would
// leave the window off every screen (or off its frame) is brought back.
class WindowPlacement : public QObject {
    Q_OBJECT
public:
    // `window` is a top-level window or an MDI sub-window; the helper lives as long as it.
    static WindowPlacement *attach(QWidget *window, const QString &procedure, PlacementStore &store, bool resizable);
    // The program's settings file of placements, "DvkSell2.INI" in the
    // folder the program started in.
    static PlacementStore &store();

    // What attach() does on opening and on closing; exposed for the frame's own use.
    void restore();
    void save();

    // Moves an MDI sub-window wholly inside the visible part of its
    // workspace, and shrinks it (not below its minimum) when it is larger;
    // the title bar stays in view whatever the size.
    static void keepInWorkspace(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    WindowPlacement(QWidget *window, const QString &procedure, PlacementStore &store, bool resizable);

    QPointer<QWidget> m_window;
    QString m_procedure;
    PlacementStore &m_store;
    bool m_resizable;
};

} // namespace dvk
