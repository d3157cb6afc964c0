#pragma once

#include <QApplication>
#include <QWidget>
#include <QtTest/QTest>

// Shows a window and makes it the active one, so that focus changes and
// keys behave as for the clerk, also on the offscreen platform.
inline bool showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}
