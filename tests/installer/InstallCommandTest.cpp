// The installer's command as a clerk or a script runs it: what it refuses,
// where it takes the owner password from, and its help, all in Spanish.
#include "OwnerKey.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dvk;

namespace {

// The exit code starts at -1, a value no test expects, so a command that crashed or never ended
// passes neither as success (0) nor as refusal (1).
struct Outcome {
    int exitCode = -1;
    QString out, err;
};

class InstallCommand : public ::testing::Test {
protected:
    QString path(const QString &relative) const { return QDir(dir.path()).filePath(relative); }

    static Outcome run(const QStringList &args, const QByteArray &input = {})
    {
        QProcess p;
        p.start(QStringLiteral(DVK_INSTALL), args);
        p.write(input);
        // Closing the channel gives the command end of input. Without it, a command reading its
        // password from standard input would wait for more until the timeout.
        p.closeWriteChannel();
        Outcome r;
        if (!p.waitForFinished(60000)) {
            ADD_FAILURE() << "dvk_install did not end";
            // The wait after the kill lets the process end before its QProcess is destroyed. The
            // outcome returned keeps -1 and empty texts.
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(InstallCommand, RefusesWhatTheFirstStartRefusesAndMakesNothing)
{
    struct Case {
        QStringList args;
        const char *told;
    };
    // Codes sit just past their limits: 32001 is one above the last car code, 32000 one below the
    // first motorcycle code. The last three cases are a password given as an argument, an unknown
    // option and an option without its value.
    const Case cases[] = {
        {{"--codigo-autos", "abc"}, "registro de autos"},
        {{"--codigo-autos", "0"}, "registro de autos"},
        {{"--codigo-autos", "32001"}, "registro de autos"},
        {{"--codigo-autos", "12.5"}, "registro de autos"},
        {{"--codigo-motos", "32000"}, "registro de motos"},
        {{"--codigo-motos", "-5"}, "registro de motos"},
        {{"--anio", "26"}, "año de trabajo"},
        {{"--anio", "0"}, "año de trabajo"},
        {{"--anio", "dosmil"}, "año de trabajo"},
        {{"--password", "clave123"}, "--password-stdin"},
        {{"--clave", "x"}, "desconocida"},
        {{"--anio"}, "Falta"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // The cases share one target folder, so each relies on the refusals before it having
        // created nothing there.
        const Outcome r = run(QStringList{path("oficina")} << c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.told))) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path("oficina")));
    }
}

TEST_F(InstallCommand, TakesTheOwnerPasswordFromStandardInputOrAFileNeverTheCommandLine)
{
    // The line break that ends the input is not part of the password: "secreta1\n" must store
    // "secreta1", and the two checks below tell one from the other.
    const Outcome fromInput = run({path("entrada"), "--password-stdin", "--anio", "2026"}, "secreta1\n");
    ASSERT_EQ(fromInput.exitCode, 0) << fromInput.err.toStdString();
    EXPECT_TRUE(ownerKey::matches(ownerKey::read(path("entrada")), "secreta1"));
    EXPECT_FALSE(ownerKey::matches(ownerKey::read(path("entrada")), "secreta1\n"));

    QFile file(path("clave.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Only the first line counts, and both characters of its Windows line ending are dropped,
    // which leaves "otra clave" with its inner space.
    file.write("otra clave\r\nsegunda línea\n");
    file.close();
    const Outcome fromFile = run({path("archivo"), "--password-file", path("clave.txt")});
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err.toStdString();
    EXPECT_TRUE(ownerKey::matches(ownerKey::read(path("archivo")), "otra clave"));

    // Nothing to read is no password: refused, not replaced by a random one.
    for (const QStringList &args : {QStringList{path("vacia"), "--password-stdin"},
                                    QStringList{path("vacia"), "--password-file", path("no-existe.txt")}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        // No input is passed, so the command with --password-stdin meets end of input at once,
        // while the other case names a file that was never written.
        const Outcome r = run(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains("clave")) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path("vacia")));
    }
}

TEST_F(InstallCommand, HelpIsSpanish)
{
    const Outcome r = run({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    // The ranges in the help are the limits that the refusal cases above step over, so a changed
    // limit has to change in both places.
    for (const char *text : {"Uso: dvk_install CARPETA", "Opciones:", "--password-stdin", "--password-file ARCHIVO",
                             "--grupo", "de 1 a 32000", "de 32001 a 99999", "de 1900 a 2999"})
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(text))) << text << "\n" << r.out.toStdString();
    for (const char *english : {"Usage", "Options", "Displays"})
        EXPECT_FALSE(r.out.contains(QString::fromUtf8(english))) << english;
}
