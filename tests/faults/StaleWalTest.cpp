#include "RawFile.h"
#include "StoreFixture.h"

#include <QFile>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dvk;

namespace {

void addReceipts(Table &t, int first, int count)
{
    for (int n = first; n < first + count; ++n) {
        t.clearBuffer();
        t.buffer().setInteger("NRORECIBO", n);
        t.buffer().setText("DOMINIO", QStringLiteral("AB%1CD").arg(n % 1000, 3, 10, QLatin1Char('0')));
        ASSERT_TRUE(t.add().isDone());
    }
}

QByteArray contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

constexpr const char *manyReceipts =
    "WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
    "INSERT INTO records (NRORECIBO, DOMINIO) SELECT i, printf('XY%05d', i) FROM n";
constexpr const char *moreReceipts =
    "WITH RECURSIVE n(i) AS (SELECT 5000 UNION ALL SELECT i + 1 FROM n WHERE i < 8000) "
    "INSERT INTO records (NRORECIBO, DOMINIO) SELECT i, printf('ZW%05d', i) FROM n";

// Whether another process sees a lock on the -shm byte that tells SQLite
// the file is in use: F_GETLK shows only other processes' locks, so a child asks.
bool inUseSeenFromAnotherProcess(const QString &file)
{
    const QByteArray shm = QFile::encodeName(file + "-shm");
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(shm.constData(), O_RDONLY);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 128;
        lock.l_len = 1;
        const bool held = fd >= 0 && ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
        ::_exit(held ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

using StaleWal = StoreFixture;

// A copy put back over a file after a crash, with the crash's -wal still
// beside it: the -wal belongs to another file and must never be applied
// to it and then written on.
TEST_F(StaleWal, AWalLeftBesideAFilePutBackIsNotAppliedAndWritten)
{
    const QString file = state.fileName(TableId::Recibos);
    const QString copy = path("copia.DVK");
    {
        Session s(state);
        addReceipts(opened(s, TableId::Recibos), 1, 10);
    }
    ASSERT_TRUE(QFile::copy(file, copy));
    {
        RawFile raw(file);
        ASSERT_EQ(raw.exec("PRAGMA wal_autocheckpoint = 0"), SQLITE_OK);
        ASSERT_EQ(raw.exec(manyReceipts), SQLITE_OK);
        ASSERT_EQ(raw.exec("PRAGMA wal_checkpoint(PASSIVE)"), SQLITE_OK);
        ASSERT_EQ(raw.exec(moreReceipts), SQLITE_OK);
        raw.leaveWalOnClose();
    }
    ASSERT_GT(QFileInfo(file + "-wal").size(), 0);
    QFile::remove(file + "-shm");
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::copy(copy, file));
    const QByteArray putBack = contents(file);

    {
        Session s(state);
        const OpenOutcome outcome = s.open(TableId::Recibos);
        ASSERT_TRUE(outcome.opened());
        EXPECT_TRUE(outcome.readOnly);
        ASSERT_FALSE(outcome.messages.empty());
        EXPECT_EQ(outcome.messages.front().id, StdMsg::LoadError);
        EXPECT_EQ(outcome.messages.front().file, file);
        EXPECT_TRUE(outcome.messages.front().errorText.contains(QStringLiteral("dañado")));
        Table &t = s.table(TableId::Recibos);
        t.clearBuffer();
        t.buffer().setInteger("NRORECIBO", 99999);
        EXPECT_TRUE(t.add().isFailed());
        EXPECT_TRUE(t.addAutoNumbered().isFailed());

        // A second window of the program is told the same, not given the file to write.
        Session other(state);
        const OpenOutcome again = other.open(TableId::Recibos);
        EXPECT_TRUE(again.readOnly);
        ASSERT_FALSE(again.messages.empty());
        EXPECT_EQ(again.messages.front().id, StdMsg::LoadError);
    }
    EXPECT_EQ(contents(file), putBack) << "the file put back was written into";
}

// After an ordinary crash the -wal is the file's own: it is recovered, the
// file checks whole, and work goes on without a word.
TEST_F(StaleWal, TheFilesOwnWalAfterACrashIsRecoveredSilently)
{
    const QString file = state.fileName(TableId::Recibos);
    {
        Session s(state);
        addReceipts(opened(s, TableId::Recibos), 1, 10);
    }
    {
        RawFile raw(file);
        ASSERT_EQ(raw.exec(manyReceipts), SQLITE_OK);
        raw.leaveWalOnClose();
    }
    ASSERT_GT(QFileInfo(file + "-wal").size(), 0);
    Session s(state);
    Table &t = opened(s, TableId::Recibos);
    EXPECT_FALSE(t.isReadOnly());
    EXPECT_EQ(t.count(), 10 + 3001);
    // Looking for other users must not have dropped this connection's own locks.
    EXPECT_TRUE(inUseSeenFromAnotherProcess(file));
    EXPECT_TRUE(t.addAutoNumbered().isDone());
    EXPECT_EQ(t.buffer().integer("NRORECIBO"), 4001);
}
