#include "BackupFixture.h"
#include "DailyBackup.h"
#include "FileModes.h"
#include "OutputFile.h"
#include "PlacementStore.h"
#include "TableFileModes.h"

#include <sys/stat.h>

using namespace dvk;

namespace {

mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 07777;
}

// A umask that would leave everything readable by all, as many desktops set.
class WideUmask {
public:
    WideUmask() : m_saved(::umask(022)) {}
    ~WideUmask()
    {
        ::umask(m_saved);
        fileModes::setInstallation({});
    }

private:
    mode_t m_saved;
};

} // namespace

// Whatever the umask, each archive, output and placement file is the owner's
// from its creation, or the group's too where the working folder was given to it.
TEST_F(BackupFixture, EverythingWrittenIsTheOwnersOrTheGivenGroups)
{
    const WideUmask umask;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Respaldos")));
    struct Case {
        const char *name;
        mode_t folder;
        mode_t file;
    };
    for (const Case &c : {Case{"owner", 0700, 0600}, Case{"grupo", 0770, 0660}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), c.folder), 0);
        fileModes::setInstallation(dir.path());

        const BackupResult usb = BackupRun::make(source(), outside.path(), QString::fromLatin1(BackupRun::archiveName), nullptr);
        ASSERT_TRUE(usb.outcome.isDone()) << usb.outcome.error.toStdString();
        EXPECT_EQ(modeOf(usb.archive), c.file) << "Respaldo.zip";

        const BackupResult daily = DailyBackup::make(source(), nullptr);
        ASSERT_TRUE(daily.outcome.isDone()) << daily.outcome.error.toStdString();
        EXPECT_EQ(modeOf(daily.archive), c.file) << "daily backup";

        OutputFile agency(path(QStringLiteral("ATER/%1.txt").arg(QString::fromLatin1(c.name))));
        ASSERT_TRUE(agency.open().isDone());
        EXPECT_EQ(modeOf(agency.temporaryName()), c.file) << "before a byte is written";
        ASSERT_TRUE(agency.write("1;2;3\r\n").isDone());
        ASSERT_TRUE(agency.commit().isDone());
        EXPECT_EQ(modeOf(agency.fileName()), c.file) << "agency file";

        OutputFile workbook(path(QStringLiteral("ATER/%1.xlsx").arg(QString::fromLatin1(c.name))));
        ASSERT_TRUE(workbook.reserve().isDone());
        EXPECT_EQ(modeOf(workbook.temporaryName()), c.file) << "reserved for a library";

        const QString ini = path(QStringLiteral("DvkSell2-%1.INI").arg(QString::fromLatin1(c.name)));
        PlacementStore(ini).write(QStringLiteral("Main"), Placement{});
        EXPECT_EQ(modeOf(ini), c.file) << "placements";

        const QString made = path(QStringLiteral("Reportes-%1/2026").arg(QString::fromLatin1(c.name)));
        ASSERT_TRUE(fileModes::makeFolders(made, fileModes::installation().folder));
        EXPECT_EQ(modeOf(made), c.folder);
        EXPECT_EQ(modeOf(QFileInfo(made).path()), c.folder);
    }
}

// The start-up warning names what the program wrote open to others, and
// leaves alone what it never writes.
TEST_F(BackupFixture, TheStartUpWarningCoversTheProgramsOutputs)
{
    QStringList expected = tableFileModes::tooOpen(dir.path());   // the fixture's folders, as mkpath made them
    const auto put = [&](const QString &relative) {
        QFile f(path(relative));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        ::chmod(QFile::encodeName(path(relative)).constData(), 0644);
        return path(relative);
    };
    expected << put(QStringLiteral("ATER/1-2026-3.txt")) << put(QStringLiteral("DvkSell2.INI"))
             << put(QStringLiteral("Respaldo-anterior-20261214-180000.zip"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Respaldos"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    expected << put(QStringLiteral("Respaldos/Respaldo-20261214-180000.zip"));
    put(QStringLiteral("fondos/dia.jpg"));   // laid by the installer, never written by the program
    put(QStringLiteral("notas.txt"));        // the office's own
    QStringList open = tableFileModes::tooOpen(dir.path());
    open.sort();
    expected.sort();
    EXPECT_EQ(open, expected);
}
