/*
 * Checks how install lays out a new working folder, calling it directly instead of through the
 * command. Each test builds its options from one temporary directory, where it may first write
 * default files, and then looks at the resulting files, permissions and owner key. The last test
 * holds refusal and install to the same answer, so that a value turned down by one is turned down
 * by the other with nothing created.
 */
#include "Installer.h"
#include "OwnerKey.h"
#include "TableFileModes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace dvk;

namespace {

// Creates the missing parent folders first. A failed assertion leaves only this helper, not the
// test that called it, though the failure is still recorded.
void write(const QString &file, const QByteArray &content)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// A file that can't be opened yields a text none of the tests writes, so a missing file can't be
// mistaken for an empty one.
QByteArray read(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no está)");
}

class NewFolder : public ::testing::Test {
protected:
    QString path(const QString &relative) const { return QDir(dir.path()).filePath(relative); }
    // The defaults path is set even when a test writes nothing there. That is how the installation
    // without defaults is tried.
    InstallOptions options(const QString &folder) const
    {
        InstallOptions o;
        o.folder = path(folder);
        o.password = QStringLiteral("clave123");
        o.defaults = path(QStringLiteral("defaults"));
        return o;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(NewFolder, GetsEveryDefaultFileAtItsPathWritableByTheOffice)
{
    write(path("defaults/Logos/izquierdo.png"), "logo izquierdo");
    write(path("defaults/fondos/1.jpg"), "fondo");
    write(path("defaults/LEAME.txt"), "texto");
    // The default loses its write permission here, as in a read-only program folder. A plain copy
    // would carry that over and leave the office unable to replace its own logo.
    QFile::setPermissions(path("defaults/Logos/izquierdo.png"), QFileDevice::ReadOwner | QFileDevice::ReadOther);

    ASSERT_EQ(install(options("oficina")), QString());
    EXPECT_EQ(read(path("oficina/Logos/izquierdo.png")), "logo izquierdo");
    EXPECT_EQ(read(path("oficina/fondos/1.jpg")), "fondo");
    EXPECT_EQ(read(path("oficina/LEAME.txt")), "texto");
    EXPECT_TRUE(QFile::permissions(path("oficina/Logos/izquierdo.png")) & QFileDevice::WriteOwner);
    EXPECT_FALSE(ownerKey::read(path("oficina")).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(path("oficina/General/DORVIKA.TPS")));
}

TEST_F(NewFolder, WithoutDefaultsIsStillLaidOut)
{
    ASSERT_EQ(install(options("oficina")), QString());
    EXPECT_TRUE(QFileInfo(path("oficina/AUTOS/SELLADOS")).isDir());
    EXPECT_TRUE(QFileInfo::exists(path("oficina/General/DORVIKA.TPS")));
}

TEST_F(NewFolder, AnExistingFolderIsLeftAsItIs)
{
    write(path("defaults/LEAME.txt"), "texto");
    write(path("oficina/notas.txt"), "del usuario");
    const QString error = install(options("oficina"));
    EXPECT_TRUE(error.contains("ya existe")) << error.toStdString();
    // The exact listing shows both that the user's file is still there and that neither the
    // default file nor any subfolder was added beside it.
    EXPECT_EQ(QDir(path("oficina")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"notas.txt"});
}

TEST_F(NewFolder, TakesTheCurrentYearUnlessOneIsGiven)
{
    InstallOptions o;
    EXPECT_EQ(workingYear(o), QDate::currentDate().year());
    o.year = 2031;
    EXPECT_EQ(workingYear(o), 2031);
}

// The registry's data is the owner's: folders 0700 and files 0600, or the
// group's too where the installer is told so; a file opened wider is found.
TEST_F(NewFolder, KeepsItsDataToTheOwnerOrTheGroupWhenToldSo)
{
    write(path("defaults/fondos/1.jpg"), "fondo");
    struct Case {
        const char *folder;
        bool group;
        QFileDevice::Permissions folders, files;
    };
    using P = QFileDevice;
    const Case cases[] = {
        {"propia", false, P::ReadOwner | P::WriteOwner | P::ExeOwner, P::ReadOwner | P::WriteOwner},
        {"grupo", true, P::ReadOwner | P::WriteOwner | P::ExeOwner | P::ReadGroup | P::WriteGroup | P::ExeGroup,
         P::ReadOwner | P::WriteOwner | P::ReadGroup | P::WriteGroup},
    };
    // Qt also reports what the current user may do, in separate bits. They are masked out so that
    // only the owner, group and others bits are compared.
    const auto modes = [](const QString &file) {
        return QFile::permissions(file) & ~(P::ReadUser | P::WriteUser | P::ExeUser);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder);
        InstallOptions o = options(c.folder);
        o.shareWithGroup = c.group;
        ASSERT_EQ(install(o), QString());
        const QString folder = path(c.folder);
        // The empty name stands for the working folder itself, and "fondos" for one that exists
        // only because the defaults brought it.
        for (const char *sub : {"", "General", "AUTOS", "AUTOS/SELLADOS", "MOTOS/SELLADOS", "ATER", "fondos"})
            EXPECT_EQ(modes(QDir(folder).filePath(sub)), c.folders) << sub;
        for (const char *file : {"Instalacion.ini", "General/DORVIKA.TPS", "fondos/1.jpg"})
            EXPECT_EQ(modes(QDir(folder).filePath(file)), c.files) << file;
        EXPECT_EQ(tableFileModes::tooOpen(folder), QStringList());
        const QString settings = QDir(folder).filePath("General/DORVIKA.TPS");
        // Adds read permission for others and keeps the rest, so the full path reported afterwards
        // is due to that one bit. Before it, the list was empty even for the folder shared with
        // the group.
        QFile::setPermissions(settings, QFile::permissions(settings) | P::ReadOther);
        EXPECT_EQ(tableFileModes::tooOpen(folder), QStringList{settings});
    }
}

// Without the owner key setting nothing can be opened, and it says which file.
TEST_F(NewFolder, AMissingOrEmptyOwnerKeySettingIsNamed)
{
    ASSERT_EQ(install(options("oficina")), QString());
    QString problem;
    EXPECT_FALSE(ownerKey::read(path("oficina"), problem).isEmpty());
    EXPECT_EQ(problem, QString());
    // Emptying the setting and removing it are separate cases with separate messages, so the file
    // is first cut to nothing and only then deleted.
    QFile(ownerKey::settingFile(path("oficina"))).resize(0);
    EXPECT_TRUE(ownerKey::read(path("oficina"), problem).isEmpty());
    EXPECT_EQ(problem, "no tiene la clave de propietario");
    QFile::remove(ownerKey::settingFile(path("oficina")));
    EXPECT_TRUE(ownerKey::read(path("oficina"), problem).isEmpty());
    EXPECT_EQ(problem, "no existe");
}

// The first-start dialog's fields and the installer's options keep to the same limits.
TEST_F(NewFolder, RefusesCodesAndYearsOutsideTheLimitsAndMakesNothing)
{
    // NaN compares false with every number, so a check written as "below the minimum or above the
    // maximum" would let it through.
    const double nan = std::nan("");
    struct Case {
        double car, moto, year;
        const char *refused;   // a part of the message; empty when accepted
    };
    // The accepted rows touch both ends of the ranges: 1 and 32000 for cars, 32001 and 99999 for
    // motorcycles, 1900 and 2999 for years. A year of 0 is accepted here as not given, although
    // the command refuses a typed 0.
    const Case cases[] = {
        {1, 32001, 0, ""},
        {32000, 99999, 2999, ""},
        {1234, 33000, 1900, ""},
        {0, 32001, 0, "registro de autos"},
        {32001, 32002, 0, "registro de autos"},
        {12.5, 32001, 0, "registro de autos"},
        {nan, 32001, 0, "registro de autos"},
        {1, 32000, 0, "registro de motos"},
        {1, 100000, 0, "registro de motos"},
        {1, nan, 0, "registro de motos"},
        {1, 32001, 26, "año de trabajo"},
        {1, 32001, 3000, "año de trabajo"},
        {1, 32001, 2026.5, "año de trabajo"},
        {1, 32001, nan, "año de trabajo"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.car << " " << c.moto << " " << c.year);
        InstallOptions o = options("oficina");
        o.carCode = c.car;
        o.motorcycleCode = c.moto;
        o.year = c.year;
        const QString why = refusal(o);
        // An empty text marks an accepted row. The next check holds for it anyway, since every
        // string contains the empty one, so this line is the one that decides.
        EXPECT_EQ(why.isEmpty(), *c.refused == '\0') << why.toStdString();
        EXPECT_TRUE(why.contains(QString::fromUtf8(c.refused))) << why.toStdString();
        if (!why.isEmpty()) {
            // Only refused rows go on to install. Accepted ones would create the folder and spoil
            // the check for its absence in the rows after them.
            EXPECT_EQ(install(o), why);
            EXPECT_FALSE(QFileInfo::exists(path("oficina")));
        }
    }
}
