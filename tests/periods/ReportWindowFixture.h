#pragma once

#include "ActiveWindow.h"
#include "PeriodFixture.h"

#include "FieldEdit.h"
#include "ProcedureWindow.h"
#include "ReportPreview.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QtTest/QTest>

// A workspace shown and active, with the program's printer, for the report
// dialogs and the previews they open in it.
class ReportWindowFixture : public PeriodFixture {
protected:
    void SetUp() override
    {
        PeriodFixture::SetUp();
        workspace.resize(1200, 900);
        ASSERT_TRUE(showActive(workspace));
    }

    // Prepared and shown in the workspace as the frame starts a window.
    template <class W> W *open(W *window)
    {
        EXPECT_TRUE(window->prepare());
        QMdiSubWindow *sub = workspace.addSubWindow(window);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        workspace.setActiveSubWindow(sub);
        QTest::qWait(0);
        QApplication::processEvents();
        return window;
    }

    static void type(dvk::FieldEdit *edit, const char *text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    QList<dvk::ReportPreview *> previews() const { return workspace.findChildren<dvk::ReportPreview *>(); }

    QMdiArea workspace;
    QPrinter printer;
};
