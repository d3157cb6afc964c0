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
    ASSERT_TRUE(store->take(copies.path(), taken, [&](double f) { return reported = f, true; }).isDone());
    EXPECT_EQ(reported, 1.0);
    ASSERT_EQ(taken.size(), size_t(tables.size()));

    const std::unique_ptr<StoreSnapshot> check = storeSnapshotAt(copies.path());
    std::atomic<bool> stop{false};
    for (size_t i = 0; i < taken.size(); ++i) {
        const StoreSnapshot::Taken &t = taken[i];
        SCOPED_TRACE(t.table.toStdString());
        EXPECT_EQ(t.table, tables[qsizetype(i)]);
        const QString copy = QDir(copies.path()).filePath(t.table);
        for (const bool whole : {false, true}) {
            const StoreSnapshot::CopyCheck found = check->checkCopy(copy, whole, &stop);
            EXPECT_EQ(found.found, StoreSnapshot::CopyCheck::Found::Sound) << found.reason.toStdString();
            ASSERT_TRUE(found.records.has_value());
            EXPECT_EQ(*found.records, t.records);
        }
        EXPECT_EQ(check->strictProblem(copy, t.table), QString());
        QString error;
        EXPECT_EQ(check->ownerKeyOf(copy, error), std::optional<QString>(state.ownerKey()));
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
    ASSERT_TRUE(QFile::resize(copy, QFileInfo(copy).size() / 2));
    const std::unique_ptr<StoreSnapshot> check = storeSnapshotAt(copies.path());
    const StoreSnapshot::CopyCheck cut = check->checkCopy(copy, false, nullptr);
    EXPECT_EQ(cut.found, StoreSnapshot::CopyCheck::Found::Damaged);
    EXPECT_EQ(cut.damage, QStringLiteral("la base de datos está dañada"));
    EXPECT_NE(check->strictProblem(copy, QStringLiteral("AUTOS/SELLADOS/REC2026.DVK")), QString());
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
    EXPECT_TRUE(storeSnapshotAt(dir.path())->take(copies.path(), taken, [](double) { return false; }).isCancelled());
}
