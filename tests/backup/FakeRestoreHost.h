/*
 * Stands in for the running program in restore tests: it takes the shared folder lock on
 * construction, counts how often the frame's tables are closed and reopened, and turns an attempt
 * to end the program into a test failure.
 */
#pragma once

#include <gtest/gtest.h>

#include "RestoreHost.h"
#include "WorkingFolderLock.h"

#include <QStringList>

// The program around a restore: windows that close or stay, the frame's tables.
class FakeRestoreHost : public dvk::RestoreHost {
public:
    explicit FakeRestoreHost(const QString &folder) : lock(folder) { lock.share(); }
    QStringList stayOpen;
    int framesClosed = 0, framesReopened = 0;
    dvk::WorkingFolderLock lock;

    QStringList closeOtherWindows(QWidget *) override { return stayOpen; }
    void closeFrameTables() override { ++framesClosed; }
    bool reopenFrameTables() override
    {
        ++framesReopened;
        return true;
    }
    dvk::WorkingFolderLock &folderLock() override { return lock; }
    void endProgram() override { ADD_FAILURE() << "the program was ended"; }
};
