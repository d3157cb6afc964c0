/*
 * Opens the guide with F1 and checks which page it shows, how it stands to the window that asked
 * for it, and that pages and anchors exist in the guide's folder. A page is written as a file name
 * with an optional anchor after "#"; pageFor finds it for a widget, shownPage rebuilds it from the
 * browser, and leadsSomewhere looks it up on disk. The viewer is installed on the application once
 * and shared by the tests, so the fixture closes it after each of them.
 */
#include "HelpViewer.h"

#include "ModalDriver.h"
#include "ProcedureWindow.h"
#include "ProgramData.h"
#include "ProgramState.h"
#include "ScriptedMessages.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace dvk;

namespace {

QString guideFolder() { return QFileInfo(HelpViewer::contentsFile()).absolutePath(); }

// A page that cannot be opened gives an empty text, which leadsSomewhere reports as a missing
// page.
QString pageText(const QString &page)
{
    QFile file(QDir(guideFolder()).filePath(page));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// "inicio.html#rubros": the page exists and holds the anchor.
::testing::AssertionResult leadsSomewhere(const QString &link)
{
    // "inicio.html#rubros" splits into the page inicio.html and the anchor rubros, and the page
    // must then contain name="rubros". An id attribute alone would not do.
    const QString page = link.section(QLatin1Char('#'), 0, 0);
    const QString text = pageText(page);
    if (text.isEmpty())
        return ::testing::AssertionFailure() << "no page " << page.toStdString();
    if (link.contains(QLatin1Char('#')) &&
        !text.contains(QStringLiteral("name=\"%1\"").arg(link.section(QLatin1Char('#'), 1))))
        return ::testing::AssertionFailure() << "no anchor in " << link.toStdString();
    return ::testing::AssertionSuccess();
}

QString shownPage(const HelpViewer *viewer)
{
    const QUrl url = viewer->browser()->source();
    return url.fileName() + (url.hasFragment() ? QLatin1Char('#') + url.fragment() : QString());
}

class Help : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // GoogleTest can run a suite's set-up again in the same process, for instance with
        // --gtest_repeat. The flag keeps the viewer from being installed twice on one application.
        static bool installed = false;
        if (!installed)
            HelpViewer::install(*qApp);
        installed = true;
    }
    void TearDown() override
    {
        if (HelpViewer::current())
            HelpViewer::current()->close();
    }
    ScriptedMessages messages;   // a missing guide would be told in a box: none is expected
};

} // namespace

TEST_F(Help, F1OnAModalFormOpensTheGuideOverItAtItsPageAndClosesBackToTheForm)
{
    QDialog form;
    auto *field = new QLineEdit(&form);
    (new QVBoxLayout(&form))->addWidget(field);
    HelpViewer::setPage(&form, QStringLiteral("recibos.html#cuit"));

    // Already open beside the windows when the form comes up.
    QLineEdit elsewhere;
    elsewhere.show();
    QTest::keyClick(&elsewhere, Qt::Key_F1);
    ASSERT_NE(HelpViewer::current(), nullptr);
    ASSERT_TRUE(HelpViewer::current()->isVisible());

    HelpViewer *first = nullptr;
    HelpViewer *second = nullptr;
    bool overForm = false;
    bool formBackAfterEsc = false;
    // Registered before exec(), which does not return until the form is closed. The callback
    // therefore has to end in form.reject() on each path, including the early one where no viewer
    // appeared.
    whenModal([&](QWidget *modal) {
        QTest::keyClick(field, Qt::Key_F1);
        first = HelpViewer::current();
        if (!first)
            return form.reject();
        // The form is modal: the guide must be the window on top of it, or
        // the form would block it and the clerk could not scroll it.
        overForm = first->isVisible() && QApplication::activeModalWidget() == first;
        EXPECT_EQ(shownPage(first), "recibos.html#cuit");
        QTest::keyClick(first->browser(), Qt::Key_Escape);
        // Escape must hide the viewer and hand modality back to the form. The same pointer is used
        // again further down, so closing must not destroy the viewer.
        formBackAfterEsc = !first->isVisible() && QApplication::activeModalWidget() == modal;
        QTest::keyClick(field, Qt::Key_F1);
        second = HelpViewer::current();
        if (second)
            second->findChild<QPushButton *>(QStringLiteral("close"))->click();
        form.reject();
    });
    form.exec();

    // Asserted only after exec() has returned: inside the callback, a fatal assertion would leave
    // it before the form was rejected.
    ASSERT_NE(first, nullptr) << "F1 did not open the guide from a modal form";
    EXPECT_TRUE(overForm);
    EXPECT_TRUE(formBackAfterEsc);
    EXPECT_EQ(second, first) << "one viewer, reused";
}

TEST_F(Help, F1OutsideAModalFormLeavesTheGuideBesideTheWindows)
{
    QWidget window;
    auto *field = new QLineEdit(&window);
    (new QVBoxLayout(&window))->addWidget(field);
    window.show();
    QTest::keyClick(field, Qt::Key_F1);
    HelpViewer *viewer = HelpViewer::current();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->windowModality(), Qt::NonModal);
    // This window has neither a page of its own nor a procedure, so the guide opens at its
    // contents.
    EXPECT_EQ(shownPage(viewer), "index.html");
}

TEST_F(Help, EachWindowOpensItsOwnPartOfTheGuide)
{
    // The part before the underscore does not settle the page by itself: Periodos_abm leads to
    // semana.html#periodos but Periodos_elige to reportes.html#depositos.
    const std::pair<const char *, const char *> cases[] = {
        {"Sellados_Ver", "recibos.html"},
        {"SelladosM_ABM", "recibos.html"},
        {"Cuit_Ver2", "recibos.html#cuit"},
        {"Rubros_abm", "inicio.html#rubros"},
        {"RubrosM_Ver", "inicio.html#rubros"},
        {"DorvikaM_Ver", "inicio.html#registro"},
        {"Periodos_VEr", "semana.html#periodos"},
        {"Periodos_abm", "semana.html#periodos"},
        {"Periodos_elige", "reportes.html#depositos"},
        {"Exportar_Elige", "semana.html#archivo"},
        {"Excel_Elige", "reportes.html#planilla"},
        {"TotalesDiarios_Elige", "reportes.html#diarios"},
        {"DetalleDiario_elige", "reportes.html#diarios"},
        {"BackUp1", "respaldos.html#respaldar"},
        {"Backup_Rec", "respaldos.html#recuperar"},
    };
    ProgramState state;
    for (const auto &[procedure, page] : cases) {
        ProcedureWindow window(std::make_shared<Session>(state), QLatin1String(procedure));
        auto *field = new QLineEdit(&window);
        // Asked for a field inside the window, as F1 is pressed there, so the lookup has to climb
        // from the child to the window that knows the procedure.
        EXPECT_EQ(HelpViewer::pageFor(field), QLatin1String(page)) << procedure;
        EXPECT_TRUE(leadsSomewhere(QLatin1String(page))) << procedure;
    }
    // A window that names its page wins over its procedure's: a report's preview.
    ProcedureWindow preview(std::make_shared<Session>(state), QStringLiteral("TotalesDiarios_Imp"));
    HelpViewer::setPage(&preview, QStringLiteral("reportes.html#vista"));
    EXPECT_EQ(HelpViewer::pageFor(new QLineEdit(&preview)), "reportes.html#vista");
    EXPECT_TRUE(leadsSomewhere(QStringLiteral("reportes.html#vista")));
    QWidget other;
    EXPECT_EQ(HelpViewer::pageFor(&other), QString()) << "a window of no procedure opens the contents";
}

TEST_F(Help, EveryLinkOfTheGuideLeadsSomewhere)
{
    const QStringList pages = QDir(guideFolder()).entryList({QStringLiteral("*.html")});
    // Without a minimum, a wrong or empty folder would leave the loop nothing to check and the
    // test would pass.
    ASSERT_GE(pages.size(), 7);
    const QRegularExpression link(QStringLiteral("href=\"([^\"]+)\""));
    int links = 0;
    for (const QString &page : pages) {
        const QString text = pageText(page);
        EXPECT_TRUE(text.contains(QStringLiteral("<title>"))) << page.toStdString();
        for (auto m = link.globalMatch(text); m.hasNext(); ++links) {
            QString target = m.next().captured(1);
            // A link within the same page carries only its anchor: "#rubros" found in inicio.html
            // is checked as "inicio.html#rubros".
            if (target.startsWith(QLatin1Char('#')))
                target.prepend(page);
            EXPECT_TRUE(leadsSomewhere(target)) << "in " << page.toStdString();
        }
    }
    // Shows that the expression really matched links; with none found, the checks in the loop
    // would not have run at all.
    EXPECT_GT(links, 10);
}
