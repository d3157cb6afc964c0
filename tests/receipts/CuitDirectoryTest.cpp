/*
 * Checks that the CUIT directory finds an entry by the first 13 characters, and refuses a second
 * name or one that does not fit. The directory works on the session in which the test opened the
 * table.
 */
#include "CuitDirectory.h"
#include "StoreFixture.h"

using namespace dvk;

using CuitDirectoryTest = StoreFixture;

TEST_F(CuitDirectoryTest, SecondCuitIsFoundAndAddedByItsFirst13Characters)
{
    Session s(state);
    Table &t = opened(s, TableId::BaseCuit);
    CuitDirectory directory(s);
    const QString wide = QStringLiteral("2012345678612345678");   // a second CUIT uses 20 characters

    EXPECT_TRUE(directory.addIfMissing(wide, QStringLiteral("GOMEZ ANA")));
    // Without the clear, the name checked below could be left over from the add.
    t.clearBuffer();
    t.buffer().setText("CUIT", "2012345678612");
    ASSERT_TRUE(t.fetch("x_Cuit").isDone());
    EXPECT_EQ(t.buffer().text("NOMBRE"), "GOMEZ ANA");
    // Both texts agree in their first 13 characters and differ after them.
    EXPECT_EQ(directory.nameOf(QStringLiteral("2012345678612999")), "GOMEZ ANA");
}

TEST_F(CuitDirectoryTest, AnExistingEntryIsNeverChanged)
{
    Session s(state);
    Table &t = opened(s, TableId::BaseCuit);
    CuitDirectory directory(s);
    ASSERT_TRUE(directory.addIfMissing(QStringLiteral("20123456786"), QStringLiteral("PEREZ JUAN")));

    EXPECT_FALSE(directory.addIfMissing(QStringLiteral("20123456786"), QStringLiteral("OTRO NOMBRE")));
    EXPECT_EQ(directory.nameOf(QStringLiteral("20123456786")), "PEREZ JUAN");
    EXPECT_EQ(t.count(), 1);
    EXPECT_EQ(directory.nameOf(QStringLiteral("20000000060")), std::nullopt);
}

TEST_F(CuitDirectoryTest, ANameTheFieldCannotHoldIsNotAddedAndDoesNotThrow)
{
    Session s(state);
    Table &t = opened(s, TableId::BaseCuit);
    CuitDirectory directory(s);
    // The first name fails by its length, 101 characters, the second by a character the field
    // cannot store.
    EXPECT_FALSE(directory.addIfMissing(QStringLiteral("20123456786"), QString(101, QLatin1Char('X'))));
    EXPECT_FALSE(directory.addIfMissing(QStringLiteral("20123456786"), QStringLiteral("NOMBRE \u4e2d")));
    EXPECT_EQ(t.count(), 0);
}
