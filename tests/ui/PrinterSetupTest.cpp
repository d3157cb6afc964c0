// "Configurar Impresora" as the clerk sees it, with the focus highlight of every window.
#include "FocusFrame.h"
#include "PrinterSetup.h"
#include "WindowBehaviour.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPrinter>
#include <QTest>
#include <gtest/gtest.h>

using namespace dvk;

namespace {

// Where a widget lies in its window's coordinates.
QRect inWindow(const QWidget *w)
{
    // Labels and frames may have different parents, so their own `geometry()` values could not be
    // compared; the window is the common origin.
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

class PrinterSetupWindow : public ::testing::Test {
protected:
    // Runs before each test builds its window, so the behaviour is already in place when the
    // window is shown.
    void SetUp() override { installWindowBehaviour(*qApp); }

    // Shown, active, its first control focused as the clerk finds it.
    static void open(PrinterSetup &setup)
    {
        setup.show();
        // Focus can only be checked in an active window, hence the waits for exposure and then for
        // activation. A failed ASSERT returns from this helper only, not from the test.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&setup));
        setup.activateWindow();
        QApplication::setActiveWindow(&setup);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&setup));
        QCoreApplication::processEvents();
        // Saves a picture only when the variable names a folder; the test's result does not depend
        // on it.
        if (const char *shots = std::getenv("DVK_UI_SHOTS"))
            setup.grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/printer-setup.png"));
    }

    QPrinter printer;
};

} // namespace

TEST_F(PrinterSetupWindow, WithoutPrintersTheMessageIsNotCoveredByTheFocusFrame)
{
    // The printer names are passed in, so the outcome does not hang on what the test machine has
    // installed.
    PrinterSetup setup(printer, nullptr, QStringList());
    open(setup);
    const QLabel *none = nullptr;
    for (const QLabel *label : setup.findChildren<QLabel *>())
        if (label->text() == QStringLiteral("No hay impresoras instaladas"))
            none = label;
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->isVisible());
    EXPECT_FALSE(setup.printerBox()->isVisible()) << "an empty list of printers takes no room and no focus";
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(QApplication::focusWidget()->isVisible());
    // Hidden frames are skipped, since their last geometry covers nothing on screen.
    for (const FocusFrame *frame : setup.findChildren<FocusFrame *>())
        if (frame->isVisible()) {
            EXPECT_FALSE(inWindow(frame).intersects(inWindow(none))) << "the focus frame covers the message";
        }
}

TEST_F(PrinterSetupWindow, WithPrintersTheListTakesTheFocus)
{
    PrinterSetup setup(printer, nullptr, {QStringLiteral("Oficina"), QStringLiteral("Mostrador")});
    open(setup);
    EXPECT_TRUE(setup.printerBox()->isVisible());
    EXPECT_EQ(setup.printerBox()->count(), 2);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(setup.printerBox()));
}
