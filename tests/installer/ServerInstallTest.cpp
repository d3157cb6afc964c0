// Installations whose tables live on the tests' PostgreSQL server: laid out
// on an empty database only, the server's password kept to the folder's
// owner, and a start that stops with a clear message before any table opens.
#include "Control.h"
#include "Installer.h"
#include "OwnerKey.h"
#include "ProgramState.h"
#include "ServerFolders.h"
#include "ServerStartup.h"
#include "Startup.h"
#include "Table.h"
#include "TableFileModes.h"
#include "Tables.h"

#include <QFile>
#include <QTemporaryDir>

using namespace dvk;
using namespace serverfolders;

namespace {

constexpr auto othersMayRead = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;

class ServerInstall : public ::testing::Test {
protected:
    QString path(const QString &relative) const { return QDir(dir.path()).filePath(relative); }
    InstallOptions options(const QString &folder, const QString &database) const
    {
        InstallOptions o;
        o.folder = path(folder);
        o.password = QStringLiteral("clave123");
        o.year = 2026;
        o.server = server(database);
        return o;
    }
    static void writeFile(const QString &file, const QByteArray &content)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(ServerInstall, LaysTheYearsTablesOnAnEmptyDatabaseAndTheProgramStartsOnThem)
{
    const QString db = database();
    ASSERT_EQ(install(options("oficina", db)), QString());
    const QString folder = path("oficina");

    EXPECT_TRUE(QFileInfo::exists(serverSetting::settingFile(folder)));
    EXPECT_EQ(QFile::permissions(serverSetting::settingFile(folder)) & othersMayRead, QFileDevice::Permissions());
    EXPECT_TRUE(tableFileModes::tooOpen(folder).isEmpty());
    // Opened to others, the start warns of it as of every setting.
    QFile::setPermissions(serverSetting::settingFile(folder), QFile::permissions(serverSetting::settingFile(folder)) | QFileDevice::ReadOther);
    EXPECT_EQ(tableFileModes::tooOpen(folder), QStringList{serverSetting::settingFile(folder)});
    QFile::setPermissions(serverSetting::settingFile(folder), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_FALSE(QFileInfo::exists(path("oficina/General/DORVIKA.TPS"))) << "no table file beside the server";
    EXPECT_EQ(value(db, "SELECT string_agg(name, ',' ORDER BY name) FROM dvk_tables"),
              "autos_sellados_rec2026,general_basecuit,general_dorvika,general_peri2026,general_rubros,motos_sellados_rec2026");
    EXPECT_EQ(value(db, "SELECT count(DISTINCT owner) FROM dvk_tables"), "1");

    const QString key = ownerKey::read(folder);
    std::optional<StandardMessage> problem;
    const QString connection = serverStartup::check(folder, key, problem);
    ASSERT_FALSE(problem) << problem->errorText.toStdString();
    ASSERT_FALSE(connection.isEmpty());

    InFolder in(folder);
    ProgramState state;
    startup::prepare(state, QDir(folder), connection);
    const OpenOutcome read = control(state);
    ASSERT_TRUE(read.opened()) << read.fatal->errorText.toStdString();
    EXPECT_EQ(state.codReg(), 1);
    EXPECT_EQ(state.fileName(TableId::Recibos), connection + QStringLiteral("#AUTOS/SELLADOS/REC2026.DVK"));
    EXPECT_EQ(state.fileName(TableId::RecibosM), connection + QStringLiteral("#MOTOS/SELLADOS/REC2026.DVK"));
    EXPECT_EQ(state.fileName(TableId::Periodos), connection + QStringLiteral("#General/Peri2026.DVK"));

    Table receipts(tableDef(TableId::Recibos));
    ASSERT_TRUE(receipts.open(state.fileName(TableId::Recibos), key).opened());
    receipts.buffer().setInteger(field::receipt::NRORECIBO, 1);
    receipts.buffer().setDecimal(field::receipt::TOTAL, Decimal::fromCents(123456));
    ASSERT_TRUE(receipts.add().isDone());
    EXPECT_EQ(value(db, "SELECT sum(\"TOTAL\") FROM autos_sellados_rec2026"), "123456");
}

TEST_F(ServerInstall, RefusesADatabaseLaidOutBySomethingElseOrByAnotherInstallation)
{
    const QString foreign = database();
    ASSERT_EQ(pgtest::exec(foreign, "CREATE TABLE clientes (id int); INSERT INTO clientes VALUES (7)"), QString());
    const QString installed = database();
    ASSERT_EQ(install(options("primera", installed)), QString());

    struct Case {
        QString database;
        const char *told;
    };
    const Case cases[] = {
        {foreign, "tiene tablas que no son de Dorvika Sellado (clientes): no se modifica"},
        {installed, "ya tiene las tablas de otra instalación de Dorvika Sellado: no se modifica"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.told);
        // Another owner password: another installation.
        InstallOptions second = options("segunda", c.database);
        second.password = QStringLiteral("otra-clave");
        const QString error = install(second);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.told))) << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path("segunda")));
    }
    EXPECT_EQ(value(foreign, "SELECT to_regclass('dvk_tables') IS NULL AND (SELECT sum(id) FROM clientes) = 7"), "t");
    EXPECT_EQ(value(installed, "SELECT count(DISTINCT owner) FROM dvk_tables"), "1");
    EXPECT_EQ(value(installed, "SELECT count(*) FROM general_dorvika"), "2");
}

TEST_F(ServerInstall, ASecondStationOfTheInstallationGoesOnItsTablesWithTheOwnersPassword)
{
    const QString db = database();
    ASSERT_EQ(install(options("caja1", db)), QString());
    // The codes a station is installed with do not overwrite the registry's own.
    InstallOptions second = options("caja2", db);
    second.carCode = 77;
    const QString secondError = install(second);
    ASSERT_EQ(secondError, QString()) << secondError.toStdString();
    EXPECT_EQ(ownerKey::read(path("caja2")), ownerKey::read(path("caja1")));
    EXPECT_EQ(value(db, "SELECT count(*) FROM general_dorvika"), "2");
    EXPECT_EQ(value(db, "SELECT count(DISTINCT owner) FROM dvk_tables"), "1");

    // What one station saves the other reads.
    const QString key = ownerKey::read(path("caja2"));
    std::optional<StandardMessage> problem;
    const QString one = serverStartup::check(path("caja1"), key, problem);
    const QString two = serverStartup::check(path("caja2"), key, problem);
    ASSERT_FALSE(problem) << problem->errorText.toStdString();
    Table saved(tableDef(TableId::Recibos));
    ASSERT_TRUE(saved.open(one + QStringLiteral("#AUTOS/SELLADOS/REC2026.DVK"), key).opened());
    saved.buffer().setInteger(field::receipt::NRORECIBO, 1);
    ASSERT_TRUE(saved.add().isDone());
    EXPECT_EQ(two, one);
    Table read(tableDef(TableId::Recibos));
    ASSERT_TRUE(read.open(two + QStringLiteral("#AUTOS/SELLADOS/REC2026.DVK"), key).opened());
    EXPECT_EQ(read.count(), 1);

    // Another password is another installation's key: refused, nothing made.
    InstallOptions stranger = options("ajena", db);
    stranger.password = QStringLiteral("otra-clave");
    EXPECT_TRUE(install(stranger).contains(QStringLiteral("ya tiene las tablas de otra instalación"))) << install(stranger).toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("ajena")));
}

TEST_F(ServerInstall, TheCommandTakesTheServersPasswordFromInputOrAFileAndNeverShowsIt)
{
    const QString db = database(passwordRole);
    const Ran made = run(QStringLiteral(DVK_INSTALL),
                         {path("oficina"), "--anio", "2026", "--password-file", path("propietario"), "--servidor", address(db),
                          "--servidor-usuario", passwordRole, "--servidor-password-stdin"},
                         rolePassword.toUtf8() + "\n");
    // The owner's password file does not exist yet: refused before the server is asked.
    EXPECT_EQ(made.exitCode, 1);
    EXPECT_FALSE(QFileInfo::exists(path("oficina")));
    writeFile(path("propietario"), "clave123\n");

    const Ran good = run(QStringLiteral(DVK_INSTALL),
                         {path("oficina"), "--anio", "2026", "--password-file", path("propietario"), "--servidor", address(db),
                          "--servidor-usuario", passwordRole, "--servidor-password-stdin"},
                         rolePassword.toUtf8() + "\n");
    ASSERT_EQ(good.exitCode, 0) << good.err.toStdString();
    EXPECT_FALSE((good.out + good.err).contains(rolePassword));
    EXPECT_EQ(QFile::permissions(path("oficina/Servidor.ini")) & othersMayRead, QFileDevice::Permissions());
    EXPECT_EQ(value(db, "SELECT tableowner FROM pg_tables WHERE tablename = 'general_dorvika'"), passwordRole)
        << "the tables are laid out by the user of the setting, logged in with its password";
    std::optional<StandardMessage> problem;
    EXPECT_FALSE(serverStartup::check(path("oficina"), ownerKey::read(path("oficina")), problem).isEmpty());
    EXPECT_FALSE(problem);

    const QString wrong = QStringLiteral("equivocada-8812");
    writeFile(path("mala"), wrong.toUtf8() + "\n");
    const Ran refused = run(QStringLiteral(DVK_INSTALL), {path("otra"), "--servidor", address(database(passwordRole)),
                                                          "--servidor-usuario", passwordRole, "--servidor-password-file", path("mala")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("El servidor rechazó el usuario o la contraseña"))) << refused.err.toStdString();
    EXPECT_FALSE((refused.out + refused.err).contains(wrong));
    EXPECT_FALSE(QFileInfo::exists(path("otra")));
}

TEST_F(ServerInstall, TheCommandRefusesServerOptionsItCannotUseAndMakesNothing)
{
    struct Case {
        QStringList args;
        const char *told;
    };
    const Case cases[] = {
        {{"--servidor", "http://127.0.0.1/base"}, "postgresql://SERVIDOR[:PUERTO]/BASE"},
        {{"--servidor", "postgresql://127.0.0.1"}, "postgresql://SERVIDOR[:PUERTO]/BASE"},
        {{"--servidor", "postgresql://yo:secreto@127.0.0.1/base"}, "no puede llevar la contraseña"},
        {{"--servidor", "postgresql://127.0.0.1/base?password=secreto"}, "no puede llevar la contraseña"},
        {{"--servidor", "postgresql://yo@127.0.0.1/base", "--servidor-usuario", "otro"}, "nombra al usuario yo"},
        {{"--servidor", "postgresql://127.0.0.1/base", "--servidor-password", "secreto"}, "línea de órdenes"},
        {{"--servidor-usuario", "yo"}, "van con --servidor"},
        {{"--servidor", "postgresql://127.0.0.1/base", "--servidor-password-stdin", "--servidor-password-file", "x"}, "no las dos"},
        {{"--servidor", "postgresql://127.0.0.1/base", "--servidor-password-stdin", "--password-stdin"}, "una sola clave"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Ran r = run(QStringLiteral(DVK_INSTALL), QStringList{path("oficina")} << c.args, "secreto\n");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.told))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("secreto")));
        EXPECT_FALSE(QFileInfo::exists(path("oficina")));
    }
    const Ran help = run(QStringLiteral(DVK_INSTALL), {"--help"});
    EXPECT_TRUE(help.out.contains(QStringLiteral("--servidor postgresql://SERVIDOR[:PUERTO]/BASE")));
    EXPECT_TRUE(help.out.contains(QStringLiteral("--servidor-password-stdin")));
}

TEST_F(ServerInstall, AStartStopsWithAClearMessageBeforeAnyTableOpens)
{
    const QString db = database(passwordRole);
    InstallOptions o = options("oficina", db);
    o.server = server(db, passwordRole, rolePassword);
    ASSERT_EQ(install(o), QString());
    const QString folder = path("oficina");
    const QString key = ownerKey::read(folder);
    const QByteArray setting = "direccion=" + address(db).toUtf8() + "\nusuario=" + passwordRole.toUtf8() + "\nclave=";

    struct Case {
        const char *what;
        QByteArray serverSetting;
        QString ownerKey;
        const char *told;
    };
    const Case cases[] = {
        {"wrong password", setting + "otra cosa\n", key, "el servidor rechazó el usuario o la contraseña de Servidor.ini"},
        {"nobody listens", "direccion=postgresql://127.0.0.1:1/base\nusuario=dvk\nclave=x\n", key,
         "no se puede conectar con el servidor"},
        {"an empty database", "direccion=" + address(database()).toUtf8() + "\nusuario=dvk\n", key,
         "la base de datos del servidor no tiene las tablas de esta instalación"},
        {"another installation", setting + rolePassword.toUtf8() + "\n", ownerKey::derive(QStringLiteral("otra")),
         "la base de datos del servidor es de otra instalación (otra clave de propietario)"},
        {"no server named", "usuario=dvk\n", key, "no nombra el servidor"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(serverSetting::settingFile(folder), c.serverSetting);
        std::optional<StandardMessage> problem;
        EXPECT_EQ(serverStartup::check(folder, c.ownerKey, problem), QString());
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->id, StdMsg::OpenError);
        EXPECT_TRUE(problem->errorText.contains(QString::fromUtf8(c.told))) << problem->errorText.toStdString();
        EXPECT_FALSE((problem->file + problem->errorText).contains(rolePassword));
    }

    // The right password again: the start goes on, on the server.
    writeFile(serverSetting::settingFile(folder), setting + rolePassword.toUtf8() + "\n");
    std::optional<StandardMessage> problem;
    EXPECT_FALSE(serverStartup::check(folder, key, problem).isEmpty());
    EXPECT_FALSE(problem);
    // A folder of table files has nothing to check and starts on its files.
    InstallOptions files = options("archivos", db);
    files.server.reset();
    ASSERT_EQ(install(files), QString());
    EXPECT_EQ(serverStartup::check(path("archivos"), ownerKey::read(path("archivos")), problem), QString());
    EXPECT_FALSE(problem);
    EXPECT_TRUE(QFileInfo::exists(path("archivos/General/DORVIKA.TPS")));
}

TEST_F(ServerInstall, TheSettingKeepsAnyPasswordAsTypedWithTheFoldersModes)
{
    struct Case {
        const char *password;
        bool group;
    };
    const Case cases[] = {
        {"a=b;c,d \"e\" \\f #g", false},
        {" espacios al borde ", true},
        {"ñandú-ÁÉÍ", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.password);
        QTemporaryDir folder;
        QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                 | (c.group ? QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                                            : QFileDevice::Permissions()));
        const serverSetting::Server written{QStringLiteral("postgresql://10.0.0.5:5433/registro?sslmode=require"),
                                            QStringLiteral("caja 1"), QString::fromUtf8(c.password)};
        ASSERT_EQ(serverSetting::write(folder.path(), written), QString());
        QString problem;
        const std::optional<serverSetting::Server> read = serverSetting::read(folder.path(), problem);
        ASSERT_TRUE(read) << problem.toStdString();
        EXPECT_EQ(read->address, written.address);
        EXPECT_EQ(read->user, written.user);
        EXPECT_EQ(read->password, written.password);
        const auto groupModes = QFileDevice::ReadGroup | QFileDevice::WriteGroup;
        EXPECT_EQ(QFile::permissions(serverSetting::settingFile(folder.path())) & othersMayRead,
                  c.group ? groupModes : QFileDevice::Permissions());
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Servidor.ini")});
        // The location names the user, never the password.
        const QString connection = serverSetting::connection(*read);
        EXPECT_EQ(connection, QStringLiteral("postgresql://caja%201@10.0.0.5:5433/registro?sslmode=require"));
        EXPECT_EQ(serverSetting::location(connection, folder.path(), QDir(folder.path()).filePath(QStringLiteral("General/Peri2026.DVK"))),
                  connection + QStringLiteral("#General/Peri2026.DVK"));
    }
    EXPECT_EQ(serverSetting::write(dir.path(), {QStringLiteral("postgresql://h/b"), QStringLiteral("u"), QStringLiteral("dos\nlíneas")}),
              QStringLiteral("La contraseña y el usuario del servidor deben ser de una línea."));
    EXPECT_FALSE(serverSetting::present(dir.path()));
}

TEST_F(ServerInstall, ALoginThatMayNotLayTablesOutLeavesNoFolderAndAnEmptyDatabase)
{
    // The database is the superuser's: the password role may connect but create nothing in it.
    const QString db = database();
    InstallOptions o = options("oficina", db);
    o.server = server(db, passwordRole, rolePassword);
    const QString error = install(o);
    EXPECT_TRUE(error.startsWith(QStringLiteral("No se pudo crear la tabla Dorvika en el servidor: "))) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("oficina")));
    EXPECT_EQ(value(db, "SELECT to_regclass('dvk_tables') IS NULL"), "t");
    // Given the right, the same installation goes through.
    ASSERT_EQ(pgtest::exec(db, QStringLiteral("GRANT CREATE ON SCHEMA public TO %1").arg(passwordRole)), QString());
    EXPECT_EQ(install(o), QString());
}
