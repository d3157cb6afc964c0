#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QtTest/QTest>

// Types into an entry over what it shows and leaves it with Tab, as the clerk does.
inline void typeAndTab(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    QApplication::processEvents();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
    QApplication::processEvents();
}
