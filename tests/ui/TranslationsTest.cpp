#include "Translations.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

std::string s(const QString &q) { return q.toStdString(); }

QString buttonText(QMessageBox::StandardButton which)
{
    QMessageBox box;
    box.setStandardButtons(which);
    return box.button(which)->text();
}

TEST(Translations, SpanishGivesQtsStandardButtonsInSpanishAndAnotherLanguageTakesThemAway)
{
    ASSERT_TRUE(dvk::installTranslations(*qApp, QLocale(QLocale::Spanish, QLocale::Argentina)));
    EXPECT_EQ(s(buttonText(QMessageBox::Yes)), "&Sí");
    EXPECT_EQ(s(buttonText(QMessageBox::No)), "&No");
    EXPECT_EQ(s(buttonText(QMessageBox::Cancel)), "Cancelar");
    EXPECT_EQ(s(buttonText(QMessageBox::Ok)), "Aceptar");

    // Installing again replaces the earlier translation instead of stacking on it.
    EXPECT_FALSE(dvk::installTranslations(*qApp, QLocale(QLocale::Icelandic)));
    EXPECT_EQ(s(buttonText(QMessageBox::Yes)), "&Yes");
}

// The desktop may speak English (or nothing, as under "C"): the messages are
// Spanish, so their buttons are too.
TEST(Translations, QtsButtonsAreSpanishWhateverTheDesktopsLanguage)
{
    ASSERT_TRUE(dvk::installTranslations(*qApp));
    EXPECT_EQ(s(buttonText(QMessageBox::Yes)), "&Sí");
    EXPECT_EQ(s(buttonText(QMessageBox::Cancel)), "Cancelar");
}

// Qt's Spanish leaves the file dialog's type of a folder in English.
TEST(Translations, TheFileDialogsFolderTypeIsSpanishAndGoesWithTheTranslation)
{
    const QFileInfo folder(QDir::tempPath());
    const QFileInfo root(QDir::rootPath());
    ASSERT_TRUE(dvk::installTranslations(*qApp));
    EXPECT_EQ(s(QAbstractFileIconProvider().type(folder)), "Carpeta");
    EXPECT_EQ(s(QAbstractFileIconProvider().type(root)), "Unidad");

    EXPECT_FALSE(dvk::installTranslations(*qApp, QLocale(QLocale::Icelandic)));
    EXPECT_EQ(s(QAbstractFileIconProvider().type(folder)), "Folder");
    ASSERT_TRUE(dvk::installTranslations(*qApp));
}

} // namespace
