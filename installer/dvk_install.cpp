// Installs a new working folder:
//   dvk_install FOLDER [--codigo-autos N] [--codigo-motos N] [--anio AAAA]
//               [--password-stdin | --password-file FILE] [--grupo]
//               [--servidor postgresql://HOST[:PORT]/DB [--servidor-usuario NAME]
//                [--servidor-password-stdin | --servidor-password-file FILE]]
#include "CommandSecret.h"
#include "Installer.h"
#include "ServerOptions.h"
#include "NumberLocale.h"
#include "Translations.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <cmath>
#include <cstdio>

namespace {

// Each arg call fills the lowest-numbered marker still in the text, so the calls must follow the
// order %1 to %9. The server lines come last and already have their own %1 filled in.
QString help()
{
    using namespace dvk::installLimits;
    // The same default values main starts from, so the help cannot differ from what an omitted
    // option gives.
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
               "%9"
               "  -h, --help               muestra esta ayuda\n")
        .arg(carCodeMin).arg(carCodeMax).arg(defaults.carCode)
        .arg(motorcycleCodeMin).arg(motorcycleCodeMax).arg(defaults.motorcycleCode)
        .arg(yearMin).arg(yearMax)
        .arg(dvk::ServerOptions::help(QStringLiteral("que debe estar vacía (sin esta opción, en archivos de la carpeta)")));
}

// Returns the exit code, so that main can report a mistake and end in one statement. The text goes
// to standard error, leaving standard output to the help and the success line.
int refuse(const QString &why)
{
    std::fprintf(stderr, "dvk_install: %s\nEscriba dvk_install --help para ver las opciones.\n", qPrintable(why));
    return 1;
}

// A whole number as typed, or NaN, which the installer refuses.
double wholeNumber(const QString &text)
{
    // One to nine digits and nothing else: "0012" gives 12, while "-5", "12.5", an empty value and
    // ten digits all give NaN.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    return digits.match(text).hasMatch() ? text.toDouble() : std::nan("");
}

} // namespace

int main(int argc, char **argv)
{
    // The application object must exist before the translations are installed on it and before
    // arguments() is read.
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
    // Known only to say why it is gone: any user of the machine reads a command line.
    const QCommandLineOption password(QStringLiteral("password"), QString(), QStringLiteral("clave"));
    // An option the parser does not know makes parse fail, so even the refused --password has to
    // be added here to get its own message.
    parser.addOptions({helpOption, carCode, motoCode, year, passwordStdin, passwordFile, group, password});
    const dvk::ServerOptions server;
    server.addTo(parser);
    // parse, unlike process, neither prints nor exits by itself, so its errors take the same way
    // out as the others.
    if (!parser.parse(app.arguments()))
        return refuse(parser.errorText());
    // Looked at before the folder is required, so --help works on its own.
    if (parser.isSet(helpOption)) {
        std::fputs(qPrintable(help()), stdout);
        return 0;
    }
    if (parser.isSet(password))
        return refuse(QStringLiteral("La clave ya no se escribe en la línea de órdenes, donde otros usuarios la ven: "
                                     "use --password-stdin o --password-file."));
    if (parser.positionalArguments().size() != 1)
        return refuse(QStringLiteral("Indique una carpeta de trabajo a crear."));

    // Starts with the defaults; only an option that was typed replaces its value.
    dvk::InstallOptions options;
    options.folder = parser.positionalArguments().front();
    if (parser.isSet(carCode))
        options.carCode = wholeNumber(parser.value(carCode));
    if (parser.isSet(motoCode))
        options.motorcycleCode = wholeNumber(parser.value(motoCode));
    if (parser.isSet(year)) {
        // 0 stands for the current year: a year given is a year.
        const double y = wholeNumber(parser.value(year));
        // "0" or "0000" becomes NaN and is refused, where a plain 0 would pass for an omitted
        // year; "2024" goes through as 2024.
        options.year = y == 0 ? std::nan("") : y;
    }
    options.shareWithGroup = parser.isSet(group);
    // The folder, codes and year are judged before any secret is read, so a mistake in them is
    // reported without waiting on standard input. The password and the server are not yet in the
    // options at this point.
    if (const QString refused = dvk::refusal(options); !refused.isEmpty())
        return refuse(refused);

    if (parser.isSet(passwordStdin) && parser.isSet(passwordFile))
        return refuse(QStringLiteral("Use --password-stdin o --password-file, no las dos."));
    // One line of standard input holds one secret.
    if (parser.isSet(passwordStdin) && server.passwordFromStdin(parser))
        return refuse(QStringLiteral("La entrada estándar da una sola clave: lea la otra de un archivo."));
    QString error;
    // With neither option the password keeps its default, the case in which the help promises a
    // random key.
    if (parser.isSet(passwordStdin) || parser.isSet(passwordFile)) {
        const std::optional<QString> line = dvk::commandSecret::read(parser, passwordStdin, passwordFile, QStringLiteral("clave"), error);
        if (!line)
            return refuse(error);
        options.password = *line;
    }
    // An empty result is no failure here, since the server is optional, so the error text decides
    // and not the returned value. read clears that text first.
    options.server = server.read(parser, error);
    if (!error.isEmpty())
        return refuse(error);

    // install answers with an error text, empty on success. A failure here is not a mistake in the
    // options, so it is printed without the pointer to --help that refuse adds.
    error = dvk::install(options);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("Carpeta de trabajo instalada en %s\n", qPrintable(options.folder));
    return 0;
}
