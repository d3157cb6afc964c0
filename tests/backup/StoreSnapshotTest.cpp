/*
 * Fills a temporary folder with copies of a store's tables through take, then opens a second
 * snapshot over that folder and puts its questions to the copies. The first snapshot reads the
 * live store and the second sees only what was copied, so a result cannot come from the original
 * by mistake. Later tests cut, cancel or edit the copies, to see which kind of failure each one is
 * reported as.
 */
#include "BackupFixture.h"
#include "StoreSnapshot.h"

using namespace dvk;

// What the backup relies on of any store: the copies of one moment read back
// sound with the counts taken, pass the strict check, and carry the owner's
// key until it is replaced.
TEST_F(BackupFixture, CopiesOfOneMomentReadBackSoundWithTheirCountsAndCarryTheOwnersKey)
{
    const std::unique_ptr<StoreSnapshot> store = storeSnapshotAt(dir.path());
    const QStringList tables = store->tables();
    ASSERT_EQ(tables.size(), 6);
    QTemporaryDir copies;
    std::vector<StoreSnapshot::Taken> taken;
    double reported = 0;
    // The comma expression keeps the last fraction reported and still returns true, which tells
    // take to go on. A false here would cancel it.
    ASSERT_TRUE(store->take(copies.path(), taken, [&](double f) { return reported = f, true; }).isDone());
    EXPECT_EQ(reported, 1.0);
    ASSERT_EQ(taken.size(), size_t(tables.size()));

    const std::unique_ptr<StoreSnapshot> check = storeSnapshotAt(copies.path());
    std::atomic<bool> stop{false};
    for (size_t i = 0; i < taken.size(); ++i) {
        const StoreSnapshot::Taken &t = taken[i];
        SCOPED_TRACE(t.table.toStdString());
        // Results come in the order of tables(), so one index serves both lists.
        EXPECT_EQ(t.table, tables[qsizetype(i)]);
        const QString copy = QDir(copies.path()).filePath(t.table);
        // The quick check and the whole one must agree, on the verdict and on the record counts
        // noted when the copy was taken.
        for (const bool whole : {false, true}) {
            const StoreSnapshot::CopyCheck found = check->checkCopy(copy, whole, &stop);
            EXPECT_EQ(found.found, StoreSnapshot::CopyCheck::Found::Sound) << found.reason.toStdString();
            ASSERT_TRUE(found.records.has_value());
            EXPECT_EQ(*found.records, t.records);
        }
        EXPECT_EQ(check->strictProblem(copy, t.table), QString());
        QString error;
        // Compared as an optional, so a key that could not be read fails the expectation instead
        // of being dereferenced.
        EXPECT_EQ(check->ownerKeyOf(copy, error), std::optional<QString>(state.ownerKey()));
        // An empty text means success here. The strict check runs again below because replacing
        // the key writes to the copy, and that must leave it passing.
        EXPECT_EQ(check->setOwnerKey(copy, QStringLiteral("otra")), QString());
        EXPECT_EQ(check->ownerKeyOf(copy, error), std::optional<QString>(QStringLiteral("otra")));
        EXPECT_EQ(check->strictProblem(copy, t.table), QString());
    }
    const auto receipts = std::find_if(taken.begin(), taken.end(),
                                       [](const auto &t) { return t.table == QLatin1String("AUTOS/SELLADOS/REC2026.DVK"); });
    ASSERT_NE(receipts, taken.end());
    EXPECT_EQ(receipts->records.at(QStringLiteral("records")), 30);
    // The working folder's own tables are the journal's to move, the table itself last.
    EXPECT_EQ(store->storedParts(tables.front()).last(), tables.front());
}

// A copy that is not whole is told apart from one that does not open, and neither passes.
TEST_F(BackupFixture, ACutCopyIsDamagedAndAMissingOneUnreadable)
{
    const std::unique_ptr<StoreSnapshot> store = storeSnapshotAt(dir.path());
    QTemporaryDir copies;
    std::vector<StoreSnapshot::Taken> taken;
    ASSERT_TRUE(store->take(copies.path(), taken, [](double) { return true; }).isDone());
    const QString copy = QDir(copies.path()).filePath(QStringLiteral("AUTOS/SELLADOS/REC2026.DVK"));
    // Half the file keeps its beginning but loses later pages, so it is found damaged rather than
    // unreadable.
    ASSERT_TRUE(QFile::resize(copy, QFileInfo(copy).size() / 2));
    const std::unique_ptr<StoreSnapshot> check = storeSnapshotAt(copies.path());
    const StoreSnapshot::CopyCheck cut = check->checkCopy(copy, false, nullptr);
    EXPECT_EQ(cut.found, StoreSnapshot::CopyCheck::Found::Damaged);
    EXPECT_EQ(cut.damage, QStringLiteral("la base de datos está dañada"));
    EXPECT_NE(check->strictProblem(copy, QStringLiteral("AUTOS/SELLADOS/REC2026.DVK")), QString());
    // No file has this name. The check must answer Unreadable, not Damaged, and ownerKeyOf below
    // must fill in its error.
    const StoreSnapshot::CopyCheck missing = check->checkCopy(copy + QStringLiteral("-no"), false, nullptr);
    EXPECT_EQ(missing.found, StoreSnapshot::CopyCheck::Found::Unreadable);
    QString error;
    EXPECT_FALSE(check->ownerKeyOf(copy + QStringLiteral("-no"), error).has_value());
    EXPECT_FALSE(error.isEmpty());
}

// Cancelled while copying: the take stops there and says so.
TEST_F(BackupFixture, ATakeStopsWhenItsReportSaysSo)
{
    QTemporaryDir copies;
    std::vector<StoreSnapshot::Taken> taken;
    // The report refuses the first time it is called, and the status must be cancelled rather than
    // done.
    EXPECT_TRUE(storeSnapshotAt(dir.path())->take(copies.path(), taken, [](double) { return false; }).isCancelled());
}

// The journal a copy carries is walked whole: its head, where it breaks, none in a file laid out before it.
TEST_F(BackupFixture, AJournalOfACopyIsWalkedToItsHeadOrItsBreak)
{
    const QString receipts = QStringLiteral("AUTOS/SELLADOS/REC2026.DVK");
    JournalHead head;
    {
        // The inner block closes the table before the copies are taken. Only the head outlives it,
        // to be compared with the one found in the copy.
        Table t(tableDef(TableId::Recibos));
        ASSERT_TRUE(t.open(path(receipts), state.ownerKey()).opened());
        head = t.journalHead();
    }
    // The cases below touch entry 7, so the journal must reach well past it for a break to fall in
    // the middle.
    ASSERT_EQ(head.entries, 30);
    QTemporaryDir copies;
    std::vector<StoreSnapshot::Taken> taken;
    ASSERT_TRUE(storeSnapshotAt(dir.path())->take(copies.path(), taken, [](double) { return true; }).isDone());
    const std::unique_ptr<StoreSnapshot> check = storeSnapshotAt(copies.path());
    const QString copy = QDir(copies.path()).filePath(receipts);
    const StoreSnapshot::CopyJournal whole = check->journalOf(copy, nullptr);
    EXPECT_TRUE(whole.kept);
    EXPECT_EQ(whole.provenHead(), std::optional<JournalHead>(head));

    // One change made to a copy and what the walk must then report. With no break expected, the
    // entry number is not looked at.
    struct Case {
        const char *name;
        const char *sql;
        bool kept;
        std::optional<JournalBreak::Kind> broken;
        std::int64_t at;
    };
    const Case cases[] = {
        {"an entry edited", "UPDATE dvk_diario SET cambios = '[]' WHERE numero = 7", true, JournalBreak::Kind::Edited, 7},
        {"an entry removed", "DELETE FROM dvk_diario WHERE numero = 7", true, JournalBreak::Kind::Removed, 7},
        {"no journal: a file laid out before", "DROP TABLE dvk_diario", false, std::nullopt, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from an untouched copy. QFile::copy does not overwrite, so the file
        // left by the case before has to be removed first.
        const QString doctored = copy + QStringLiteral(".doctored");
        QFile::remove(doctored);
        ASSERT_TRUE(QFile::copy(copy, doctored));
        sqlite3 *db = nullptr;
        // Plain SQLite is used to go round Table, so the journal is changed without the chain
        // being made to match.
        ASSERT_EQ(sqlite3_open(QFile::encodeName(doctored).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        const StoreSnapshot::CopyJournal found = check->journalOf(doctored, nullptr);
        EXPECT_EQ(found.error, QString());
        EXPECT_EQ(found.kept, c.kept);
        // No proven head in any of the three cases: a broken chain gives none, and neither does a
        // file without a journal, although that one has no break to report.
        EXPECT_FALSE(found.provenHead().has_value());
        ASSERT_EQ(found.broken.has_value(), c.broken.has_value());
        if (c.broken) {
            EXPECT_EQ(found.broken->kind, *c.broken);
            EXPECT_EQ(found.broken->number, c.at);
            // With entry 7 edited or removed, the chain holds through entry 6, so the head must
            // count 6.
            EXPECT_EQ(found.head.entries, c.at - 1) << "the head as far as the chain holds";
        }
    }
    // A missing file is told through the error text, whereas a dropped journal leaves the error
    // empty and only clears kept.
    EXPECT_FALSE(check->journalOf(copy + QStringLiteral("-no"), nullptr).error.isEmpty());
}
