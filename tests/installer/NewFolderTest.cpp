#include "Installer.h"
#include "OwnerKey.h"
#include "TableFileModes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dvk;

namespace {

void write(const QString &file, const QByteArray &content)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray read(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no está)");
}

class NewFolder : public ::testing::Test {
protected:
    QString path(const QString &relative) const { return QDir(dir.path()).filePath(relative); }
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
    const auto modes = [](const QString &file) {
        return QFile::permissions(file) & ~(P::ReadUser | P::WriteUser | P::ExeUser);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder);
        InstallOptions o = options(c.folder);
        o.shareWithGroup = c.group;
        ASSERT_EQ(install(o), QString());
        const QString folder = path(c.folder);
        for (const char *sub : {"", "General", "AUTOS", "AUTOS/SELLADOS", "MOTOS/SELLADOS", "ATER", "fondos"})
            EXPECT_EQ(modes(QDir(folder).filePath(sub)), c.folders) << sub;
        for (const char *file : {"Instalacion.ini", "General/DORVIKA.TPS", "fondos/1.jpg"})
            EXPECT_EQ(modes(QDir(folder).filePath(file)), c.files) << file;
        EXPECT_EQ(tableFileModes::tooOpen(folder), QStringList());
        const QString settings = QDir(folder).filePath("General/DORVIKA.TPS");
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
    QFile(ownerKey::settingFile(path("oficina"))).resize(0);
    EXPECT_TRUE(ownerKey::read(path("oficina"), problem).isEmpty());
    EXPECT_EQ(problem, "no tiene la clave de propietario");
    QFile::remove(ownerKey::settingFile(path("oficina")));
    EXPECT_TRUE(ownerKey::read(path("oficina"), problem).isEmpty());
    EXPECT_EQ(problem, "no existe");
}
