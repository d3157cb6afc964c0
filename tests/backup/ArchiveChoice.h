#pragma once

#include "ModalDriver.h"

#include <QTreeWidget>
#include <gtest/gtest.h>
#include <QtTest/QTest>

#include <vector>

// "Elegir el respaldo" answered from the keyboard as soon as it is up, with these keys.
inline void answerChooser(std::vector<Qt::Key> keys)
{
    whenModal([keys](QWidget *dialog) {
        auto *list = dialog->findChild<QTreeWidget *>(QStringLiteral("archives"));
        if (!list) {
            ADD_FAILURE() << "not the archive chooser: " << dialog->windowTitle().toStdString();
            dialog->close();
            return;
        }
        for (Qt::Key key : keys)
            QTest::keyClick(list, key);
    });
}

// The highlighted row (the newest archive) moved `down` rows, then Enter.
inline void chooseArchive(int down = 0)
{
    std::vector<Qt::Key> keys(size_t(down), Qt::Key_Down);
    keys.push_back(Qt::Key_Return);
    answerChooser(keys);
}
