/*
 * Window placements go through the store into an INI file here, and the tests check both the
 * values read back and the exact bytes on disk. Each test has its own temporary folder, so the
 * file is absent until `put()` or the store creates it. Two tables drive the round trips and the
 * reads, and the remaining tests fix what a write may change: its own section, and nothing around
 * it.
 */
#include "PlacementStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dvk;

namespace {

class PlacementStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("DvkSell2.INI")); }

    // Opening for writing truncates, so a later `put()` replaces the whole file, which the table
    // of reads relies on. The local QFile closes and flushes when the method returns, before the
    // store opens the same path. A failed ASSERT leaves only this helper; the calling test goes
    // on.
    void put(const QByteArray &content)
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // A missing file and an empty one both give an empty array, so a test that must tell them
    // apart asks `QFile::exists`.
    QByteArray contents() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// Passing `std::nullopt` as the size describes a window of fixed size, for which no Width and
// Height are kept.
Placement normal(QPoint pos, std::optional<QSize> size)
{
    Placement p;
    p.position = pos;
    p.size = size;
    return p;
}

TEST_F(PlacementStoreTest, FreshFileIsAPlainIniWithExactNames)
{
    PlacementStore store(path());
    store.write(QStringLiteral("Main"), normal({10, 20}, QSize(640, 480)));
    store.writeSectorsMarker();
    // A new file gets CRLF line ends, and the blank line stands between sections, with none before
    // the first.
    EXPECT_EQ(contents(),
              "[Main]\r\nMaximize=No\r\nMinimize=No\r\nXPos=10\r\nYPos=20\r\nWidth=640\r\nHeight=480\r\n"
              "\r\n[__Dont_Touch_Me__]\r\nSectors=0\r\n");
}

struct RoundTrip {
    const char *name;
    // `written` and `read` differ where the store is meant to lose something: a maximized or
    // minimized window comes back with its flags alone.
    Placement written;
    Placement read;
};

Placement flags(bool maximized, bool minimized)
{
    Placement p;
    p.maximized = maximized;
    p.minimized = minimized;
    return p;
}

// Gives a maximized or minimized placement a geometry that the store has to drop. The negative x
// also checks that the sign survives in the normal case, as for a window partly off the left edge.
Placement withGeometry(Placement p)
{
    p.position = QPoint(-8, 30);
    p.size = QSize(800, 600);
    return p;
}

const RoundTrip kRoundTrips[] = {
    {"normal resizable", normal({-8, 30}, QSize(800, 600)), normal({-8, 30}, QSize(800, 600))},
    {"normal fixed size", normal({5, 6}, std::nullopt), normal({5, 6}, std::nullopt)},
    {"maximized drops position and size", withGeometry(flags(true, false)), flags(true, false)},
    {"minimized drops position and size", withGeometry(flags(false, true)), flags(false, true)},
};

TEST_F(PlacementStoreTest, RoundTripsOverAnEarlierNormalPlacement)
{
    PlacementStore store(path());
    for (const RoundTrip &c : kRoundTrips) {
        SCOPED_TRACE(c.name);
        // Each case overwrites a window that was last closed normal and resizable.
        store.write(QStringLiteral("Sellados_ABM"), normal({1, 2}, QSize(3, 4)));
        // The earlier write leaves all four geometry keys behind, so merely not writing them is
        // not enough. The fixed size case must remove Width=3 and Height=4, or the read would give
        // a size of 3 x 4 instead of none.
        store.write(QStringLiteral("Sellados_ABM"), c.written);
        const auto got = store.read(QStringLiteral("Sellados_ABM"));
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->maximized, c.read.maximized);
        EXPECT_EQ(got->minimized, c.read.minimized);
        EXPECT_EQ(got->position, c.read.position);
        EXPECT_EQ(got->size, c.read.size);
    }
}

TEST_F(PlacementStoreTest, MaximizedRemovesGeometryKeysFromTheFile)
{
    PlacementStore store(path());
    store.write(QStringLiteral("Main"), normal({10, 20}, QSize(640, 480)));
    store.write(QStringLiteral("Main"), withGeometry(flags(true, false)));
    EXPECT_EQ(contents(), "[Main]\r\nMaximize=Yes\r\nMinimize=No\r\n");
}

TEST_F(PlacementStoreTest, OtherSectionsCommentsAndLineEndsAreKept)
{
    // This file uses bare LF, and the lines the store adds must follow it instead of bringing in
    // CRLF. Main stands between other sections, so its four new keys have to go before the blank
    // line that closes it, not at the end of the file.
    const QByteArray before =
        "; placements\n"
        "[General]\n"
        "foo = bar baz\n"
        "\n"
        "[Rubros_Ver]\n"
        "Maximize=No\n"
        "Minimize=No\n"
        "XPos=7\n"
        "YPos=8\n"
        "\n"
        "[Main]\n"
        "Maximize=Yes\n"
        "Minimize=No\n"
        "\n"
        "[Zeta]\n"
        "XPos=99\n";
    put(before);
    PlacementStore store(path());
    store.write(QStringLiteral("Main"), normal({1, 2}, QSize(300, 200)));
    EXPECT_EQ(contents(),
              "; placements\n"
              "[General]\n"
              "foo = bar baz\n"
              "\n"
              "[Rubros_Ver]\n"
              "Maximize=No\n"
              "Minimize=No\n"
              "XPos=7\n"
              "YPos=8\n"
              "\n"
              "[Main]\n"
              "Maximize=No\n"
              "Minimize=No\n"
              "XPos=1\n"
              "YPos=2\n"
              "Width=300\n"
              "Height=200\n"
              "\n"
              "[Zeta]\n"
              "XPos=99\n");
}

TEST_F(PlacementStoreTest, SectionAndKeysMatchWithoutRegardToCase)
{
    put("[MAIN]\r\nmaximize=Yes\r\nMINIMIZE=No\r\nxpos=3\r\n");
    PlacementStore store(path());
    EXPECT_TRUE(store.read(QStringLiteral("Main"))->maximized);
    store.write(QStringLiteral("Main"), flags(false, true));
    // The header keeps the spelling it had, while the keys are rewritten in the store's own. The
    // lower-case xpos must be recognised as XPos too, otherwise it would stay behind in a
    // minimized window's section.
    EXPECT_EQ(contents(), "[MAIN]\r\nMaximize=No\r\nMinimize=Yes\r\n");
}

struct ReadCase {
    const char *name;
    QByteArray file;
    // No value means that the section is absent. A default Placement means that the section exists
    // but holds nothing usable.
    std::optional<Placement> expected;
};

std::optional<Placement> some(Placement p) { return p; }

// Position and size each count only as a pair: XPos=abc also discards the valid YPos=3, and
// Width=0 also discards Height=10. In the case with [Next], a reader that ran past the section's
// end would report a size of 3 x 4.
const ReadCase kReads[] = {
    {"spaces around names and values, negative position",
     " [Main] \n Maximize = No \n XPos = 5 \n YPos=-7\n", some(normal({5, -7}, std::nullopt))},
    {"values that are no numbers are ignored",
     "[Main]\nXPos=abc\nYPos=3\nWidth=0\nHeight=10\n", some(Placement{})},
    {"keys of the next section do not leak",
     "[Main]\nXPos=1\nYPos=2\n[Next]\nWidth=3\nHeight=4\n", some(normal({1, 2}, std::nullopt))},
    {"an empty section is still a placement", "[Main]\n", some(Placement{})},
    {"other sections only", "[Other]\nMaximize=Yes\n", std::nullopt},
    {"empty file", "", std::nullopt},
};

TEST_F(PlacementStoreTest, Reads)
{
    PlacementStore store(path());
    for (const ReadCase &c : kReads) {
        SCOPED_TRACE(c.name);
        put(c.file);
        const auto got = store.read(QStringLiteral("Main"));
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        // Both sides are empty here, as the assertion above has just shown, so there is nothing to
        // compare.
        if (!got)
            continue;
        EXPECT_EQ(got->maximized, c.expected->maximized);
        EXPECT_EQ(got->minimized, c.expected->minimized);
        EXPECT_EQ(got->position, c.expected->position);
        EXPECT_EQ(got->size, c.expected->size);
    }
}

TEST_F(PlacementStoreTest, MissingFileReadsNothingAndIsNotCreated)
{
    PlacementStore store(path());
    EXPECT_FALSE(store.read(QStringLiteral("Main")).has_value());
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(PlacementStoreTest, UnwritableLocationIsIgnored)
{
    // The parent folders do not exist, so the file cannot be created. Both writes must return
    // quietly, since a lost placement is no reason to disturb the program.
    PlacementStore store(dir.filePath(QStringLiteral("no/such/folder/DvkSell2.INI")));
    store.write(QStringLiteral("Main"), normal({1, 2}, QSize(3, 4)));
    store.writeSectorsMarker();
    EXPECT_FALSE(store.read(QStringLiteral("Main")).has_value());
}

TEST_F(PlacementStoreTest, MarkerIsWrittenOnceAndLeavesWindowsAlone)
{
    PlacementStore store(path());
    store.write(QStringLiteral("Main"), flags(true, false));
    store.writeSectorsMarker();
    // The repeated call must find the marker in place and not append a second section.
    store.writeSectorsMarker();
    EXPECT_EQ(contents(), "[Main]\r\nMaximize=Yes\r\nMinimize=No\r\n\r\n[__Dont_Touch_Me__]\r\nSectors=0\r\n");
}

} // namespace
