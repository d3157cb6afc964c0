#include "StoreFixture.h"

#include <QFile>
#include <QProcess>

using namespace dvk;

namespace {

QStringList reserveInChild(const QString &file, const QString &key, int count)
{
    QProcess child;
    child.start(QStringLiteral(DVK_FAULT_CHILD), {"reserve", file, key, QString::number(count)});
    EXPECT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    return QString::fromLatin1(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

using SideFiles = StoreFixture;

// The -wal and -shm deleted under a running program (a clean-up script, a
// clerk tidying the folder): a write is refused, the table taken up again,
// and a second program numbering meanwhile never repeats a number.
TEST_F(SideFiles, DeletedWalAndShmRefuseTheWriteAndNeverRepeatANumber)
{
    const QString file = state.fileName(TableId::Recibos);
    Session s(state);
    Table &t = opened(s, TableId::Recibos);
    QStringList numbers;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(t.addAutoNumbered().isDone());
        numbers << QString::number(t.buffer().integer("NRORECIBO"));
    }
    ASSERT_TRUE(QFile::remove(file + "-wal"));
    ASSERT_TRUE(QFile::remove(file + "-shm"));

    t.clearBuffer();
    const Result refused = t.addAutoNumbered();
    ASSERT_TRUE(refused.isFailed());
    EXPECT_EQ(refused.error().id, StdMsg::AutoNumberFailed);
    EXPECT_TRUE(refused.error().errorText.contains(QStringLiteral("borrados")));

    numbers << reserveInChild(file, state.ownerKey(), 3);
    t.clearBuffer();
    ASSERT_TRUE(t.addAutoNumbered().isDone()) << "taken up again after the refusal";
    numbers << QString::number(t.buffer().integer("NRORECIBO"));
    t.close();

    QStringList unique = numbers;
    unique.removeDuplicates();
    EXPECT_EQ(unique, numbers);
    EXPECT_EQ(numbers.size(), 7);
    Session after(state);
    Table &check = opened(after, TableId::Recibos);
    EXPECT_EQ(check.count(), 7);
    EXPECT_EQ(check.integrityCheck(), "ok");
}
