/*
 * Tests an output file that is written under a temporary name and takes its final name only on
 * commit. The tests follow the order open or reserve, write, then commit or discard, and after
 * each path compare the final file's contents and the list of everything in the folder. They also
 * force failures, such as a missing folder, a name taken by a folder and a file too large, and
 * check the Spanish text of each error. The last test undoes a commit that was made revertible.
 */
#include "OutputFile.h"

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>

using dvk::OutputFile;
using dvk::Result;

namespace {

// Each test gets a temporary folder of its own, so the folder's listing shows exactly what that
// test left behind.
class OutputFileTest : public ::testing::Test {
protected:
    QString path(const char *name) const { return QDir(dir.path()).filePath(QString::fromLatin1(name)); }
    // Folders and hidden files are listed too, so a temporary file left behind is seen whatever
    // its name.
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden); }
    static QByteArray contents(const QString &name)
    {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }

    QTemporaryDir dir;
};

// Lowers the file-size limit of the process so a write fails as on a full
// disk, and puts it back afterwards.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Only the soft limit is lowered. An ordinary process may raise that again up to the hard
        // limit, but could not raise a lowered hard limit.
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with
        // an error the code under test can report.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_saved;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        // The limit goes back before the handler, so the signal stays ignored for as long as the
        // low limit holds.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

} // namespace

TEST_F(OutputFileTest, TakesTheFinalNameOnlyOnCommitAndReplacesAnEarlierFile)
{
    const QString name = path("1-2026-3.csv");
    // The first round finds no earlier file. The second must replace "first", which stays readable
    // under the final name until the commit.
    for (const QByteArray &text : {QByteArray("first\r\n"), QByteArray("second\r\n")}) {
        const bool earlier = QFile::exists(name);
        OutputFile file(name);
        ASSERT_TRUE(file.open().isDone());
        ASSERT_TRUE(file.write(text).isDone());
        EXPECT_NE(file.temporaryName(), name);
        // The temporary file has to be in the same folder: a rename replaces the final name in one
        // step only within one file system.
        EXPECT_EQ(QFileInfo(file.temporaryName()).absolutePath(), QFileInfo(name).absolutePath());
        EXPECT_EQ(contents(name), earlier ? QByteArray("first\r\n") : QByteArray("<none>"));
        ASSERT_TRUE(file.commit().isDone());
        EXPECT_EQ(file.replacedEarlier(), earlier);
        EXPECT_EQ(contents(name), text);
        EXPECT_EQ(entries(), QStringList{QStringLiteral("1-2026-3.csv")});
    }
}

TEST_F(OutputFileTest, LeavesNothingWhenNotCommitted)
{
    const QString name = path("out.csv");
    {
        OutputFile kept(name);
        ASSERT_TRUE(kept.open().isDone());
        ASSERT_TRUE(kept.write("earlier").isDone());
        ASSERT_TRUE(kept.commit().isDone());
    }
    {
        // Goes out of scope with 200000 bytes written and no commit. The temporary file, which
        // exists inside the block, must be gone after it and the earlier file untouched.
        OutputFile dropped(name);
        ASSERT_TRUE(dropped.open().isDone());
        ASSERT_TRUE(dropped.write(QByteArray(200000, 'x')).isDone());
        EXPECT_TRUE(QFile::exists(dropped.temporaryName()));
    }
    // The other way to give up: a name reserved without writing, then dropped by an explicit
    // discard.
    OutputFile discarded(name);
    ASSERT_TRUE(discarded.reserve().isDone());
    discarded.discard();
    EXPECT_EQ(entries(), QStringList{QStringLiteral("out.csv")});
    EXPECT_EQ(contents(name), "earlier");
}

TEST_F(OutputFileTest, WriterByNameAndWriterByDevice)
{
    OutputFile byName(path("a.pdf"));
    ASSERT_TRUE(byName.reserve().isDone());
    {
        // Stands for a library that opens the file by its name. The block closes the file, and so
        // flushes it, before the commit.
        QFile library(byName.temporaryName());
        ASSERT_TRUE(library.open(QIODevice::WriteOnly | QIODevice::Truncate));
        library.write("by name");
    }
    ASSERT_TRUE(byName.commit().isDone());
    EXPECT_EQ(contents(path("a.pdf")), "by name");

    OutputFile byDevice(path("b.pdf"));
    ASSERT_TRUE(byDevice.open().isDone());
    ASSERT_TRUE(byDevice.write("head ").isDone());
    // The device goes on where write() stopped, after "head ", which gives "head body". Going back
    // to 0 and writing four bytes changes only the first word, so the commit must keep "HEAD
    // body".
    QIODevice *device = byDevice.device();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->write("body"), 4);
    EXPECT_TRUE(device->seek(0));
    EXPECT_EQ(device->write("HEAD"), 4);
    ASSERT_TRUE(byDevice.commit().isDone());
    EXPECT_EQ(contents(path("b.pdf")), "HEAD body");
}

TEST_F(OutputFileTest, FailuresSayWhyInSpanishAndLeaveNothing)
{
    // No folder: nothing can be created.
    OutputFile noFolder(path("ATER/x.csv"));
    const Result opened = noFolder.open();
    ASSERT_TRUE(opened.isFailed());
    EXPECT_EQ(opened.error().id, dvk::StdMsg::OpenError);
    EXPECT_EQ(opened.error().errorText, "La carpeta no existe");
    // The error names the file the caller asked for, not the temporary one.
    EXPECT_EQ(opened.error().file, path("ATER/x.csv"));

    // The final name is taken by a folder: the rename fails.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("taken/inside")));
    OutputFile taken(path("taken"));
    ASSERT_TRUE(taken.open().isDone());
    ASSERT_TRUE(taken.write("x").isDone());
    const Result renamed = taken.commit();
    ASSERT_TRUE(renamed.isFailed());
    EXPECT_EQ(renamed.error().errorText, "Ya existe una carpeta con el nombre del archivo");
    // A failed commit can still be followed by a discard, after which only the folder that held
    // the name is left.
    taken.discard();
    EXPECT_EQ(entries(), QStringList{QStringLiteral("taken")});
}

TEST_F(OutputFileTest, AWriteThatDoesNotFitFailsAtWriteOrCommit)
{
    const QString name = path("big.csv");
    {
        // Declared before the files, so they are closed and cleaned up while the limit still
        // holds. The folder is listed after the block, with the old limit back.
        const FileSizeLimit limit(4096);
        OutputFile file(name);
        ASSERT_TRUE(file.open().isDone());
        Result r = Result::done();
        // Up to 100000 bytes against a limit of 4096. The fifth write passes it, at 5000, but
        // buffering may delay the error to a later write or to the commit, so either may fail.
        for (int i = 0; i < 100 && r.isDone(); ++i)
            r = file.write(QByteArray(1000, 'x'));
        if (r.isDone())
            r = file.commit();
        ASSERT_TRUE(r.isFailed());
        EXPECT_EQ(r.error().errorText, "El archivo supera el tamaño permitido");
        // After the failure a commit must go on failing, or a cut file would take the final name.
        EXPECT_TRUE(file.commit().isFailed());

        OutputFile device(path("dev.pdf"));
        ASSERT_TRUE(device.open().isDone());
        // The result of this write is not looked at: the commit itself must notice that 10000
        // bytes did not fit.
        device.device()->write(QByteArray(10000, 'y'));
        const Result committed = device.commit();
        ASSERT_TRUE(committed.isFailed());
        EXPECT_EQ(committed.error().errorText, "El archivo supera el tamaño permitido");
    }
    EXPECT_TRUE(entries().isEmpty());
}

TEST(OutputFileReason, NamesTheCommonCausesInSpanish)
{
    const struct {
        int error;
        const char *reason;
    } cases[] = {
        {ENOSPC, "No hay espacio suficiente en el disco"},
        {EACCES, "No tiene permiso para escribir en la carpeta"},
        {EROFS, "El disco es de sólo lectura"},
        {ENOENT, "La carpeta no existe"},
        {EIO, "Error de lectura o escritura en el disco"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OutputFile::reason(c.error), QString::fromUtf8(c.reason)) << c.error;
    // An error without a text of its own gets the general one, of which only the start is fixed
    // here.
    EXPECT_TRUE(OutputFile::reason(EPROTO).startsWith(QStringLiteral("Error del sistema ")));
}

// When what the file stands for cannot be stored after the file took its name
// (the agency file of a period whose figures fail to commit), a revert leaves
// the folder as it was before the run: an earlier file comes back whole.
TEST_F(OutputFileTest, RevertAfterCommitPutsTheEarlierFileBack)
{
    struct Case {
        bool earlier;
        bool revert;
        QByteArray expected;
    };
    // All four combinations: with no earlier file a revert leaves no file at all, and without a
    // revert the new contents stay.
    for (const Case &c : {Case{true, true, "earlier\r\n"}, Case{false, true, "<none>"}, Case{true, false, "new\r\n"},
                          Case{false, false, "new\r\n"}}) {
        SCOPED_TRACE(testing::Message() << "earlier " << c.earlier << ", revert " << c.revert);
        const QString name = path("1-2026-3.csv");
        // The cases share one folder and one name, so the file of the case before has to go first.
        QFile::remove(name);
        if (c.earlier) {
            QFile f(name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("earlier\r\n");
        }
        {
            OutputFile out(name);
            ASSERT_TRUE(out.open().isDone());
            ASSERT_TRUE(out.write("new\r\n").isDone());
            ASSERT_TRUE(out.commit(OutputFile::Commit::Revertible).isDone());
            EXPECT_EQ(contents(name), QByteArray("new\r\n"));
            if (c.revert) {
                ASSERT_TRUE(out.revert().isDone());
            }
        }
        // Looked at after the output object is gone: whatever it kept for a revert must have left
        // the folder too, reverted or not.
        EXPECT_EQ(contents(name), c.expected);
        EXPECT_EQ(entries(), c.expected == "<none>" ? QStringList{} : QStringList{QStringLiteral("1-2026-3.csv")});
    }
}
