// Installs a new working folder:
//   dvk_install FOLDER [--codigo-autos N] [--codigo-motos N] [--anio AAAA]
//               [--password-stdin | --password-file FILE] [--grupo]
//               [--servidor postgresql://HOST[:PORT]/DB [--servidor-usuario NAME]
//                [--servidor-password-stdin | --servidor-password-file FILE]]
#include "Installer.h"
#include "NumberLocale.h"
#include "Translations.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

QString help()
{
    using namespace dvk::installLimits;
    const dvk::InstallOptions defaults;
    return QStringLiteral(
               "Uso: dvk_install CARPETA [opciones]\n"
               "\n"
               "Instala una carpeta de trabajo de Dorvika Sellado. Una carpeta que ya existe no se modifica.\n"
               "\n"
               "Opciones:\n"
               "  --codigo-autos N         código del registro de autos, de %1 a %2 (si se omite, %3)\n"
               "  --codigo-motos N         código del registro de motos, de %4 a %5 (si se omite, %6)\n"
               "  --anio AAAA              año de trabajo, de %7 a %8 (si se omite, el año en curso)\n"
               "  --password-stdin         lee la clave de propietario de la primera línea de la entrada estándar\n"
               "  --password-file ARCHIVO  lee la clave de propietario de la primera línea de ARCHIVO\n"
               "                           (sin clave se elige una al azar, que no se muestra)\n"
               "  --grupo                  el grupo del usuario también puede leer y grabar los datos\n"
               "  --servidor postgresql://SERVIDOR[:PUERTO]/BASE\n"
               "                           las tablas en esa base de datos de un servidor PostgreSQL, que debe\n"
               "                           estar vacía (sin esta opción, en archivos de la carpeta)\n"
               "  --servidor-usuario USUARIO\n"
               "                           el usuario del servidor (si se omite, el de la dirección o el del sistema)\n"
               "  --servidor-password-stdin\n"
               "                           lee la contraseña del servidor de la primera línea de la entrada estándar\n"
               "  --servidor-password-file ARCHIVO\n"
               "                           lee la contraseña del servidor de la primera línea de ARCHIVO\n"
               "                           (el usuario y la contraseña se guardan en Servidor.ini, que solo lee el dueño)\n"
               "  -h, --help               muestra esta ayuda\n")
        .arg(carCodeMin).arg(carCodeMax).arg(defaults.carCode)
        .arg(motorcycleCodeMin).arg(motorcycleCodeMax).arg(defaults.motorcycleCode)
        .arg(yearMin).arg(yearMax);
}

int refuse(const QString &why)
{
    std::fprintf(stderr, "dvk_install: %s\nEscriba dvk_install --help para ver las opciones.\n", qPrintable(why));
    return 1;
}

// A whole number as typed, or NaN, which the installer refuses.
double wholeNumber(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    return digits.match(text).hasMatch() ? text.toDouble() : std::nan("");
}

// The first line of standard input or of the file, without its end;
// nothing when it cannot be read.
std::optional<QString> passwordLine(bool fromStdin, const QString &file)
{
    QFile in(file);
    if (!(fromStdin ? in.open(stdin, QIODevice::ReadOnly) : in.open(QIODevice::ReadOnly)))
        return std::nullopt;
    const QByteArray line = in.readLine();
    if (line.isEmpty() && in.error() != QFileDevice::NoError)
        return std::nullopt;
    QString text = QString::fromUtf8(line);
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

// A secret read from standard input or a file, as its two options name it;
// nullopt and `error` when it cannot be.
std::optional<QString> secret(const QCommandLineParser &parser, const QCommandLineOption &fromStdin,
                              const QCommandLineOption &fromFile, const QString &what, QString &error)
{
    const QString file = parser.value(fromFile);
    if (!parser.isSet(fromStdin) && file.isEmpty()) {
        error = QStringLiteral("Indique el archivo de la %1 después de --%2.").arg(what, fromFile.names().front());
        return std::nullopt;
    }
    const QString from = parser.isSet(fromStdin) ? QStringLiteral("la entrada estándar") : file;
    const std::optional<QString> line = passwordLine(parser.isSet(fromStdin), file);
    if (!line)
        error = QStringLiteral("No se pudo leer la %1 de %2.").arg(what, from);
    else if (line->isEmpty())
        error = QStringLiteral("La %1 leída de %2 está vacía.").arg(what, from);
    return error.isEmpty() ? line : std::nullopt;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Qt has just set the C library's locale from the desktop's: numbers keep their point.
    dvk::keepNumbersInC();
    // The parser's own complaints, in Spanish.
    dvk::installTranslations(app);

    QCommandLineParser parser;
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption carCode(QStringLiteral("codigo-autos"), QString(), QStringLiteral("n"));
    const QCommandLineOption motoCode(QStringLiteral("codigo-motos"), QString(), QStringLiteral("n"));
    const QCommandLineOption year(QStringLiteral("anio"), QString(), QStringLiteral("aaaa"));
    const QCommandLineOption passwordStdin(QStringLiteral("password-stdin"), QString());
    const QCommandLineOption passwordFile(QStringLiteral("password-file"), QString(), QStringLiteral("archivo"));
    const QCommandLineOption group(QStringLiteral("grupo"), QString());
    const QCommandLineOption server(QStringLiteral("servidor"), QString(), QStringLiteral("direccion"));
    const QCommandLineOption serverUser(QStringLiteral("servidor-usuario"), QString(), QStringLiteral("usuario"));
    const QCommandLineOption serverPasswordStdin(QStringLiteral("servidor-password-stdin"), QString());
    const QCommandLineOption serverPasswordFile(QStringLiteral("servidor-password-file"), QString(), QStringLiteral("archivo"));
    // Known only to say why it is gone: any user of the machine reads a command line.
    const QCommandLineOption password(QStringLiteral("password"), QString(), QStringLiteral("clave"));
    const QCommandLineOption serverPassword(QStringLiteral("servidor-password"), QString(), QStringLiteral("clave"));
    parser.addOptions({helpOption, carCode, motoCode, year, passwordStdin, passwordFile, group, password, server, serverUser,
                       serverPasswordStdin, serverPasswordFile, serverPassword});
    if (!parser.parse(app.arguments()))
        return refuse(parser.errorText());
    if (parser.isSet(helpOption)) {
        std::fputs(qPrintable(help()), stdout);
        return 0;
    }
    if (parser.isSet(serverPassword))
        return refuse(QStringLiteral("La contraseña del servidor no se escribe en la línea de órdenes, donde otros usuarios la ven: "
                                     "use --servidor-password-stdin o --servidor-password-file."));
    if (parser.isSet(password))
        return refuse(QStringLiteral("La clave ya no se escribe en la línea de órdenes, donde otros usuarios la ven: "
                                     "use --password-stdin o --password-file."));
    if (parser.positionalArguments().size() != 1)
        return refuse(QStringLiteral("Indique una carpeta de trabajo a crear."));

    dvk::InstallOptions options;
    options.folder = parser.positionalArguments().front();
    if (parser.isSet(carCode))
        options.carCode = wholeNumber(parser.value(carCode));
    if (parser.isSet(motoCode))
        options.motorcycleCode = wholeNumber(parser.value(motoCode));
    if (parser.isSet(year)) {
        // 0 stands for the current year: a year given is a year.
        const double y = wholeNumber(parser.value(year));
        options.year = y == 0 ? std::nan("") : y;
    }
    options.shareWithGroup = parser.isSet(group);
    if (const QString refused = dvk::refusal(options); !refused.isEmpty())
        return refuse(refused);

    if (parser.isSet(passwordStdin) && parser.isSet(passwordFile))
        return refuse(QStringLiteral("Use --password-stdin o --password-file, no las dos."));
    if (parser.isSet(serverPasswordStdin) && parser.isSet(serverPasswordFile))
        return refuse(QStringLiteral("Use --servidor-password-stdin o --servidor-password-file, no las dos."));
    // One line of standard input holds one secret.
    if (parser.isSet(passwordStdin) && parser.isSet(serverPasswordStdin))
        return refuse(QStringLiteral("La entrada estándar da una sola clave: lea la otra de un archivo."));
    const bool serverOptions = parser.isSet(serverUser) || parser.isSet(serverPasswordStdin) || parser.isSet(serverPasswordFile);
    if (serverOptions && !parser.isSet(server))
        return refuse(QStringLiteral("Las opciones del usuario y la contraseña del servidor van con --servidor."));
    if (parser.isSet(server)) {
        QString error;
        options.server = dvk::serverSetting::fromAddress(parser.value(server), parser.value(serverUser), error);
        if (!options.server)
            return refuse(error);
    }
    QString error;
    if (parser.isSet(passwordStdin) || parser.isSet(passwordFile)) {
        const std::optional<QString> line = secret(parser, passwordStdin, passwordFile, QStringLiteral("clave"), error);
        if (!line)
            return refuse(error);
        options.password = *line;
    }
    if (parser.isSet(serverPasswordStdin) || parser.isSet(serverPasswordFile)) {
        const std::optional<QString> line =
            secret(parser, serverPasswordStdin, serverPasswordFile, QStringLiteral("contraseña del servidor"), error);
        if (!line)
            return refuse(error);
        options.server->password = *line;
    }

    error = dvk::install(options);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("Carpeta de trabajo instalada en %s\n", qPrintable(options.folder));
    return 0;
}
