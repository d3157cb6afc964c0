/*
 * Moves the tables of a working folder into a server's database and then turns the folder over to
 * that server. migrate() first makes the checks that need no server, takes the folder's lock,
 * surveys the database and lists the table files. copyTable() sends them one after another through
 * a single PgLoad, which is committed once the last of them agrees. Failures come back from the
 * helpers as texts or as PgError, and both end up in the outcome's error.
 */
#include "Migration.h"

#include "Control.h"
#include "OwnerKey.h"
#include "Table.h"
#include "Tables.h"
#include "WorkingFolder.h"
#include "WorkingFolderLock.h"
#include "postgres/PgDatabase.h"
#include "postgres/PgLoad.h"
#include "postgres/PgLocation.h"

#include <QDir>

#include <map>

namespace dvk {
namespace {

// The path is relative so that one name serves both sides: copyTable() joins it to the folder for
// the file on disk and passes it on for the table on the server.
struct TableFile {
    TableId id;
    QString file;   // inside the working folder
};

// The table files of the folder, as the program names them: the settings,
// the categories, the directory, and every year's periods and receipts.
std::vector<TableFile> tableFiles(const QString &folder)
{
    std::vector<TableFile> found;
    const QDir root(folder);
    const auto single = [&](TableId id, const QString &file) {
        if (QFileInfo::exists(root.filePath(file)))
            found.push_back({id, file});
    };
    // The four question marks let through characters of whatever kind, so a name from which
    // yearOf() gets 0 is dropped. Sorting by name puts the years in ascending order.
    const auto yearly = [&](TableId id, const QString &sub, const QString &pattern) {
        for (const QString &name : QDir(root.filePath(sub)).entryList({pattern}, QDir::Files, QDir::Name))
            if (fileNames::yearOf(name) != 0)
                found.push_back({id, sub + QLatin1Char('/') + name});
    };
    // The settings have to stay first in the list: migrate() looks at the front entry to tell
    // whether the folder has them.
    single(TableId::Dorvika, fileNames::settings());
    single(TableId::Rubros, root.relativeFilePath(fileNames::categories(folder)));
    single(TableId::BaseCuit, root.relativeFilePath(fileNames::directory(folder)));
    yearly(TableId::Periodos, QStringLiteral("General"), QStringLiteral("Peri????.DVK"));
    yearly(TableId::Recibos, QStringLiteral("AUTOS/SELLADOS"), QStringLiteral("REC????.DVK"));
    yearly(TableId::RecibosM, QStringLiteral("MOTOS/SELLADOS"), QStringLiteral("REC????.DVK"));
    return found;
}

QString cents(std::int64_t value)
{
    // The sign is written apart because the division loses it for amounts below one unit: -5 / 100
    // is 0, yet the text must be -0.05. The remainder is padded to two digits, so 123405 gives
    // 1234.05.
    return QStringLiteral("%1%2.%3")
        .arg(value < 0 ? QStringLiteral("-") : QString())
        .arg(qAbs(value) / 100)
        .arg(qAbs(value) % 100, 2, 10, QLatin1Char('0'));
}

// Why the server's database may not take this folder's tables; empty when it may.
QString serverRefusal(const QString &connection, const QString &key)
{
    const QString shown = PgLocation::shown(connection);
    PgDatabaseSurvey found;
    try {
        found = pgDatabase::survey(connection);
    } catch (const PgError &e) {
        return QStringLiteral("No se pudo usar la base de datos %1: %2").arg(shown, QString::fromUtf8(e.what()));
    }
    if (!found.foreign.isEmpty())
        return QStringLiteral("La base de datos %1 tiene tablas que no son de Dorvika Sellado (%2): no se modifica.")
            .arg(shown, found.foreign.mid(0, 3).join(QStringLiteral(", ")));
    if (!found.ownedBy(key))
        return QStringLiteral("La base de datos %1 tiene las tablas de otra instalación de Dorvika Sellado: no se modifica.").arg(shown);
    // Tables under this same key are refused as well once they hold records. Without records they
    // pass, since an earlier try may have left them: copyTable() lays tables out outside the
    // load's transaction.
    if (!found.withRecords.isEmpty())
        return QStringLiteral("La base de datos %1 ya tiene datos (%2): no se modifica.")
            .arg(shown, found.withRecords.mid(0, 3).join(QStringLiteral(", ")));
    return {};
}

// One table file into the load, with what the file gave; the server's own
// count of the same, in the same transaction, must agree.
QString copyTable(const TableFile &t, const QString &folder, const QString &connection, const QString &key, PgLoad &load,
                  MigratedTable &copied)
{
    const TableDef &def = tableDef(t.id);
    // `amounts`, the copied sums and names and the server's totals share one index: entry i stands
    // for the same field in each of them.
    const std::vector<int> amounts = PgLoad::amountFields(def);
    copied.file = t.file;
    copied.sums.assign(amounts.size(), 0);
    for (int f : amounts)
        copied.amountFields << def.fields[size_t(f)].name;

    // Laid out (or checked, on a second try) by the table layer, in a transaction of its own.
    Table target(def);
    const OpenOutcome laid = target.open(serverSetting::location(connection, folder, t.file), key);
    if (!laid.opened())
        return QStringLiteral("No se pudo crear la tabla de %1 en el servidor: %2").arg(t.file, laid.fatal->errorText);
    // Closed before the load starts writing to this same table.
    target.close();

    Table source(def);
    const OpenOutcome opened = source.open(QDir(folder).filePath(t.file), key);
    if (!opened.opened())
        return QStringLiteral("No se pudo abrir %1: %2").arg(t.file, opened.fatal->errorText);
    Result counted = Result::done();
    // Counted ahead of the copy and compared with what the loop read, so a walk that ends early
    // does not pass for a whole table.
    const std::int64_t expected = source.count(&counted);
    if (!counted.isDone())
        return QStringLiteral("No se pudieron contar los registros de %1: %2").arg(t.file, counted.error().errorText);

    load.startTable(def, t.file);
    source.setToStart(QString());
    Result step = source.next();
    // A step that is not done means the end of the table or a failure. The loop stops for both,
    // and isFailed() below tells them apart.
    for (; step.isDone(); step = source.next()) {
        const Record &rec = source.buffer();
        load.add(rec);
        ++copied.records;
        // Whole cents add up without rounding, so the sums can be compared for equality with the
        // server's. std::get throws on another type, so amountFields() has to name Decimal fields
        // alone.
        for (size_t i = 0; i < amounts.size(); ++i)
            copied.sums[i] += std::get<Decimal>(rec.value(amounts[i])).cents();
    }
    if (step.isFailed())
        return QStringLiteral("No se pudo leer %1: %2").arg(t.file, step.error().errorText);
    if (copied.records != expected)
        return QStringLiteral("%1 tiene %2 registros pero se leyeron %3.").arg(t.file).arg(expected).arg(copied.records);

    // The journal goes with its records, so the history and its chain stay whole.
    Result head = Result::done();
    const JournalHead inFile = source.journalHead(&head);
    if (!head.isDone())
        return QStringLiteral("No se pudo leer el historial de %1: %2").arg(t.file, head.error().errorText);
    // Oldest first, the load takes the entries in the order of the history and ends on the newest,
    // where its head can be compared with the file's.
    JournalFilter oldestFirst;
    oldestFirst.oldestFirst = true;
    const Result read = source.readJournal(oldestFirst, [&load](const JournalEntry &e) {
        load.addJournal(e);
        return true;
    });
    if (!read.isDone())
        return QStringLiteral("No se pudo leer el historial de %1: %2").arg(t.file, read.error().errorText);
    if (load.journalHead() != inFile)
        return QStringLiteral("El historial de %1 no quedó igual en el servidor: el archivo tiene %2 entradas.")
            .arg(t.file).arg(inFile.entries);

    const PgLoad::Totals onServer = load.totals();
    if (onServer.records != copied.records)
        return QStringLiteral("El servidor tiene %1 registros de %2 y el archivo %3.").arg(onServer.records).arg(t.file).arg(copied.records);
    for (size_t i = 0; i < amounts.size(); ++i)
        if (onServer.sums[i] != copied.sums[i])
            return QStringLiteral("La suma de %1 de %2 es %3 en el servidor y %4 en el archivo.")
                .arg(copied.amountFields[qsizetype(i)], t.file, cents(onServer.sums[i]), cents(copied.sums[i]));
    return {};
}

} // namespace

MigrationOutcome migrate(const QString &workingFolder, const serverSetting::Server &server)
{
    MigrationOutcome outcome;
    const QString folder = QDir::cleanPath(QDir(workingFolder).absolutePath());
    if (workingFolder::state(folder) != workingFolder::State::Installed) {
        outcome.error = QStringLiteral("%1 no es una carpeta de trabajo de Dorvika Sellado.").arg(folder);
        return outcome;
    }
    if (serverSetting::present(folder)) {
        outcome.error = QStringLiteral("La carpeta %1 ya tiene sus tablas en un servidor (%2).")
                            .arg(folder, serverSetting::settingFile(folder));
        return outcome;
    }
    QString problem;
    // One key serves both sides: it opens the files, is compared with the owner of the database
    // and lays out the new tables.
    const QString key = ownerKey::read(folder, problem);
    if (!problem.isEmpty()) {
        outcome.error = QStringLiteral("%1 %2.").arg(ownerKey::settingFile(folder), problem);
        return outcome;
    }
    if (const QString refused = serverSetting::refusal(server.address); !refused.isEmpty()) {
        outcome.error = refused;
        return outcome;
    }
    // Nobody writes a receipt into the files while they are copied.
    WorkingFolderLock lock(folder);
    // The lock is a local of migrate(), so it outlives the listing, the copy and the writing of
    // the server setting.
    if (!lock.takeAlone()) {
        outcome.error = QStringLiteral("El programa está abierto en la carpeta %1: ciérrelo en todos los equipos y vuelva a intentar.")
                            .arg(folder);
        return outcome;
    }
    const QString connection = serverSetting::connection(server);
    if (const QString refused = serverRefusal(connection, key); !refused.isEmpty()) {
        outcome.error = refused;
        return outcome;
    }
    const std::vector<TableFile> files = tableFiles(folder);
    if (files.empty() || files.front().id != TableId::Dorvika) {
        outcome.error = QStringLiteral("La carpeta %1 no tiene los datos del registro (%2).").arg(folder, fileNames::settings());
        return outcome;
    }
    try {
        // One load for the whole folder: leaving this block before commit(), by a return or a
        // PgError, gives up what earlier tables had sent. The outcome's table list is emptied
        // along with it, so a failed copy reports no table as copied.
        PgLoad load(connection);
        for (const TableFile &t : files) {
            MigratedTable copied;
            const QString error = copyTable(t, folder, connection, key, load, copied);
            if (!error.isEmpty()) {
                outcome.error = error + QStringLiteral(" No se copió nada al servidor.");
                outcome.tables.clear();
                return outcome;
            }
            outcome.tables.push_back(copied);
        }
        load.commit();
    } catch (const PgError &e) {
        outcome.error = QStringLiteral("El servidor no tomó los datos: %1. No se copió nada al servidor.").arg(QString::fromUtf8(e.what()));
        outcome.tables.clear();
        return outcome;
    }
    // Has to follow the commit: written earlier, it would leave the folder pointing at tables
    // without data if the commit failed. When this write fails the outcome keeps its table list,
    // because the data is on the server, and a later try is refused for the records it finds
    // there.
    if (const QString error = serverSetting::write(folder, server); !error.isEmpty()) {
        outcome.error = error + QStringLiteral(" Los datos quedaron en el servidor, pero la carpeta sigue usando sus archivos.");
        return outcome;
    }
    return outcome;
}

} // namespace dvk
