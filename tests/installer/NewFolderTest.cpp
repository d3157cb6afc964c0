#include "Installer.h"
#include "OwnerKey.h"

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
