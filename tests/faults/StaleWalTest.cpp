#include "RawFile.h"
#include "StoreFixture.h"

#include "RankIndex.h"

#include <QFile>
#include <QProcess>
#include <csignal>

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

// The program saving receipts into a file, killed once it has saved a few:
// the -wal it leaves holds the program's own transactions.
void killWhileSaving(const QString &file, const QString &ownerKey)
{
    RankIndex::releaseIdleFiles();   // no connection of this process stays on the file
    QProcess saver;
    saver.start(QStringLiteral(DVK_FAULT_CHILD), {QStringLiteral("save"), file, ownerKey});
    ASSERT_TRUE(saver.waitForStarted(30000));
    QByteArray out;
    while (out.count('\n') < 5 && saver.waitForReadyRead(30000))
        out += saver.readAllStandardOutput();
    ASSERT_GE(out.count('\n'), 5) << saver.readAllStandardError().toStdString();
    ::kill(pid_t(saver.processId()), SIGKILL);
    saver.waitForFinished(30000);
    ASSERT_GT(QFileInfo(file + "-wal").size(), 0);
}

// Read through the -wal, which is left as it was.
std::int64_t receiptsIn(const QString &file)
{
    RawFile raw(file);
    raw.leaveWalOnClose();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(raw.handle(), "SELECT count(*) FROM records", -1, &st, nullptr);
    const std::int64_t n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return n;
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

// Another installation's -wal put beside a file laid out alike: SQLite
// would apply it (its own checks pass), so the file is read as it stands,
// without it, never written, and the clerk is told which file it is.
TEST_F(StaleWal, AnotherFilesWalIsRefusedAndTheFileIsReadAsItStands)
{
    const QString file = state.fileName(TableId::Recibos);
    QTemporaryDir otherFolder;
    ASSERT_TRUE(QDir(otherFolder.path()).mkpath(QStringLiteral("AUTOS/SELLADOS")));
    ProgramState other;
    other.setOwnerKey(state.ownerKey());
    other.setFileName(TableId::Recibos, QDir(otherFolder.path()).filePath(QStringLiteral("AUTOS/SELLADOS/REC2026.DVK")));
    const QString otherFile = other.fileName(TableId::Recibos);
    for (ProgramState *installation : {&state, &other}) {
        Session s(*installation);
        addReceipts(opened(s, TableId::Recibos), 1, 10);
    }
    killWhileSaving(otherFile, other.ownerKey());
    ASSERT_GT(receiptsIn(otherFile), 10);
    RankIndex::releaseIdleFiles();
    ASSERT_FALSE(QFileInfo::exists(file + "-wal"));
    const QByteArray own = contents(file);
    ASSERT_TRUE(QFile::copy(otherFile + "-wal", file + "-wal"));

    {
        Session s(state);
        const OpenOutcome outcome = s.open(TableId::Recibos);
        ASSERT_TRUE(outcome.opened());
        EXPECT_TRUE(outcome.readOnly);
        ASSERT_FALSE(outcome.messages.empty());
        EXPECT_EQ(outcome.messages.front().id, StdMsg::LoadError);
        EXPECT_EQ(outcome.messages.front().file, file);
        EXPECT_TRUE(outcome.messages.front().errorText.contains(QStringLiteral("REC2026.DVK-wal")))
            << outcome.messages.front().errorText.toStdString();
        EXPECT_TRUE(outcome.messages.front().errorText.contains(QStringLiteral("otro archivo")));
        Table &t = s.table(TableId::Recibos);
        EXPECT_EQ(t.count(), 10) << "the other file's receipts are shown";
        EXPECT_TRUE(t.addAutoNumbered().isFailed());

        Session second(state);
        const OpenOutcome again = second.open(TableId::Recibos);
        EXPECT_TRUE(again.readOnly);
        ASSERT_FALSE(again.messages.empty());
        EXPECT_EQ(again.messages.front().id, StdMsg::LoadError);
        EXPECT_EQ(second.table(TableId::Recibos).count(), 10);
    }
    RankIndex::releaseIdleFiles();
    EXPECT_EQ(contents(file), own) << "the file was written into";
    EXPECT_TRUE(QFileInfo::exists(file + "-wal")) << "the -wal is left for whoever put it there";
}

// The program killed while saving leaves its own -wal, dvk_meta's page in
// it: the file is recovered with every saved receipt and work goes on.
TEST_F(StaleWal, TheProgramsOwnWalLeftByAKillIsRecoveredWhole)
{
    const QString file = state.fileName(TableId::Recibos);
    {
        Session s(state);
        addReceipts(opened(s, TableId::Recibos), 1, 10);
    }
    killWhileSaving(file, state.ownerKey());
    const std::int64_t saved = receiptsIn(file);
    ASSERT_GT(saved, 10);
    Session s(state);
    Table &t = opened(s, TableId::Recibos);
    EXPECT_FALSE(t.isReadOnly());
    EXPECT_EQ(t.count(), saved);
    EXPECT_TRUE(t.addAutoNumbered().isDone());
}
