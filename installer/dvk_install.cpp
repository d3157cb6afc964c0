// Installs a new working folder:
//   dvk_install FOLDER [--password P] [--codigo-autos N] [--codigo-motos N] [--anio Y] [--grupo]
#include "Installer.h"
#include "NumberLocale.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Qt has just set the C library's locale from the desktop's: numbers keep their point.
    dvk::keepNumbersInC();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Instala una carpeta de trabajo de Dorvika Sellado."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("carpeta"), QStringLiteral("Carpeta de trabajo a crear."));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("Clave de propietario."), QStringLiteral("clave"));
    const QCommandLineOption carCode(QStringLiteral("codigo-autos"), QStringLiteral("Código del registro de autos."), QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption motoCode(QStringLiteral("codigo-motos"), QStringLiteral("Código del registro de motos."), QStringLiteral("n"), QStringLiteral("32001"));
    const QCommandLineOption year(QStringLiteral("anio"), QStringLiteral("Año de trabajo."), QStringLiteral("aaaa"), QStringLiteral("0"));
    const QCommandLineOption group(QStringLiteral("grupo"), QStringLiteral("El grupo del usuario también puede leer y grabar los datos."));
    parser.addOptions({password, carCode, motoCode, year, group});
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(1);

    dvk::InstallOptions options;
    options.folder = parser.positionalArguments().front();
    options.password = parser.value(password);
    options.carCode = parser.value(carCode).toDouble();
    options.motorcycleCode = parser.value(motoCode).toDouble();
    options.year = parser.value(year).toDouble();
    options.shareWithGroup = parser.isSet(group);
    const QString error = dvk::install(options);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("Carpeta de trabajo instalada en %s\n", qPrintable(options.folder));
    return 0;
}
