#include "Installer.h"
#include "WorkingFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dvk;

namespace {

// A home folder and a configuration folder of the test's own.
class WorkingFolderSetting : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedHome = qgetenv("HOME");
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        ASSERT_TRUE(QDir().mkpath(home()));
        qputenv("HOME", QFile::encodeName(home()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("config")));
    }
    void TearDown() override
    {
        qputenv("HOME", savedHome);
        qputenv("XDG_CONFIG_HOME", savedConfig);
    }

    QString path(const QString &relative) const { return QDir(dir.path()).filePath(relative); }
    QString home() const { return path(QStringLiteral("home")); }
    void setting(const QByteArray &content)
    {
        ASSERT_TRUE(QDir().mkpath(path("config")));
        QFile f(workingFolder::settingFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    QTemporaryDir dir;
    QByteArray savedHome, savedConfig;
};

} // namespace

TEST_F(WorkingFolderSetting, LivesInTheUsersConfiguration)
{
    EXPECT_EQ(workingFolder::settingFile(), path("config/dorvika-sellado.conf"));
}

TEST_F(WorkingFolderSetting, NamesTheFolderOrLeavesTheHomeDefault)
{
    EXPECT_EQ(workingFolder::chosen(), home() + "/DorvikaSellado");
    const struct {
        QByteArray setting;
        QString folder;
    } cases[] = {
        {"carpeta=/srv/registro/sellos\n", "/srv/registro/sellos"},
        {"carpeta=~/Oficina Sellos\n", home() + "/Oficina Sellos"},
        {"carpeta=Datos/Sellos/\n", home() + "/Datos/Sellos"},
        {"carpeta=~\n", home()},
        {"carpeta=\n", home() + "/DorvikaSellado"},
        {"[General]\ncarpeta=/datos\n", "/datos"},
        {"otra=/datos\n", home() + "/DorvikaSellado"},
        {"# carpeta de la oficina\n carpeta = /datos/Sellos, Autos y Motos \n", "/datos/Sellos, Autos y Motos"},
    };
    for (const auto &c : cases) {
        setting(c.setting);
        EXPECT_EQ(workingFolder::chosen(), c.folder) << c.setting.toStdString();
    }
}

TEST_F(WorkingFolderSetting, TellsAWorkingFolderFromWhateverElseStandsThere)
{
    EXPECT_EQ(workingFolder::state(path("nada")), workingFolder::State::Missing);

    InstallOptions options;
    options.folder = path("oficina");
    options.password = QStringLiteral("clave123");
    options.defaults = path("sin-defaults");
    ASSERT_EQ(install(options), QString());
    EXPECT_EQ(workingFolder::state(path("oficina")), workingFolder::State::Installed);

    ASSERT_TRUE(QDir().mkpath(path("vacia")));
    EXPECT_EQ(workingFolder::state(path("vacia")), workingFolder::State::Foreign);
    QFile file(path("archivo"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(workingFolder::state(path("archivo")), workingFolder::State::Foreign);
    ASSERT_TRUE(QFile::link(path("no-existe"), path("enlace-roto")));
    EXPECT_EQ(workingFolder::state(path("enlace-roto")), workingFolder::State::Foreign);
}
