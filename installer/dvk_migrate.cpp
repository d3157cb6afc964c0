// Moves an installed working folder's tables onto a PostgreSQL server:
//   dvk_migrate FOLDER --servidor postgresql://HOST[:PORT]/DB [--servidor-usuario NAME]
//               [--servidor-password-stdin | --servidor-password-file FILE]
#include "Migration.h"
#include "NumberLocale.h"
#include "ServerOptions.h"
#include "Translations.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace {

// The only marker takes the shared server lines, told here that the database must hold no data;
// dvk_install passes its own wording to the same function.
QString help()
{
    return QStringLiteral("Uso: dvk_migrate CARPETA --servidor postgresql://SERVIDOR[:PUERTO]/BASE [opciones]\n"
                          "\n"
                          "Copia las tablas de una carpeta de trabajo de Dorvika Sellado a una base de datos de un\n"
                          "servidor PostgreSQL, en una sola transacción; verifica en el servidor la cantidad de registros\n"
                          "y la suma de cada importe de cada tabla y, solo si todo coincide, la carpeta pasa a usar el\n"
                          "servidor. Los archivos de las tablas no se modifican. Una base de datos que ya tiene datos\n"
                          "no se modifica. El programa debe estar cerrado en la carpeta.\n"
                          "\n"
                          "Opciones:\n"
                          "%1"
                          "  -h, --help               muestra esta ayuda\n")
        .arg(dvk::ServerOptions::help(QStringLiteral("que no debe tener datos")));
}

// Returns 1 for main to pass on as the exit code, after pointing the user to --help on standard
// error.
int refuse(const QString &why)
{
    std::fprintf(stderr, "dvk_migrate: %s\nEscriba dvk_migrate --help para ver las opciones.\n", qPrintable(why));
    return 1;
}

// Writes an amount held in hundredths with integer arithmetic, so no rounding enters. The sign is
// set apart because division drops it for small amounts: -5 / 100 is 0, yet the result must be
// "-0.05". The last part is padded to two digits, so 1207 gives "12.07".
QString cents(std::int64_t value)
{
    return QStringLiteral("%1%2.%3")
        .arg(value < 0 ? QStringLiteral("-") : QString())
        .arg(qAbs(value) / 100)
        .arg(qAbs(value) % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    dvk::keepNumbersInC();
    dvk::installTranslations(app);

    QCommandLineParser parser;
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")}, QString());
    parser.addOption(helpOption);
    const dvk::ServerOptions server;
    server.addTo(parser);
    if (!parser.parse(app.arguments()))
        return refuse(parser.errorText());
    // Comes before the folder and server checks, which a bare --help would fail.
    if (parser.isSet(helpOption)) {
        std::fputs(qPrintable(help()), stdout);
        return 0;
    }
    if (parser.positionalArguments().size() != 1)
        return refuse(QStringLiteral("Indique la carpeta de trabajo a pasar al servidor."));
    QString error;
    // Unlike in dvk_install, the server is required. An empty error means that no server option
    // was given, so that case gets a message of its own.
    const std::optional<dvk::serverSetting::Server> named = server.read(parser, error);
    if (!named)
        return refuse(error.isEmpty() ? QStringLiteral("Indique el servidor con --servidor.") : error);

    const QString folder = parser.positionalArguments().front();
    const dvk::MigrationOutcome outcome = dvk::migrate(folder, *named);
    // A failed migration ends here, so the table lines and the closing statement below are printed
    // only for a finished one.
    if (!outcome.done()) {
        std::fprintf(stderr, "%s\n", qPrintable(outcome.error));
        return 1;
    }
    // sums runs parallel to amountFields: entry i is the total of field i. A table without amount
    // fields shows only its record count, with no trailing comma.
    for (const dvk::MigratedTable &t : outcome.tables) {
        QStringList sums;
        for (qsizetype i = 0; i < t.amountFields.size(); ++i)
            sums << QStringLiteral("%1 %2").arg(t.amountFields[i], cents(t.sums[size_t(i)]));
        std::printf("%s: %lld registros%s%s\n", qPrintable(t.file), static_cast<long long>(t.records),
                    sums.isEmpty() ? "" : ", ", qPrintable(sums.join(QStringLiteral(", "))));
    }
    std::printf("Tablas verificadas en el servidor. La carpeta %s usa ahora el servidor; sus archivos quedaron sin cambios.\n",
                qPrintable(folder));
    return 0;
}
