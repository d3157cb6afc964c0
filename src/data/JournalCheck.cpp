/*
 * Finds the journaled files under a working folder, walks the journal chain in each and words the
 * faults for the clerk. The list from journaledStores feeds checkJournals, which opens one table
 * at a time and hands it to checkJournal; journalProblems then turns the results into lines. A
 * store that cannot be opened or read becomes a result with an error text, so the stores after it
 * are still checked.
 */
#include "JournalCheck.h"

#include "Tables.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace dvk {

std::vector<JournalStore> journaledStores(const QString &workingFolder)
{
    struct Place {
        const char *folder;
        const char *pattern;
        TableId table;
    };
    // Rubros and RubrosM share one file and one chain.
    static const Place places[] = {
        {"General", "^DORVIKA\\.TPS$", TableId::Dorvika},
        {"General", "^Rubros\\.DVK$", TableId::Rubros},
        {"General", "^BaseCuit\\.DVK$", TableId::BaseCuit},
        {"General", "^Peri[0-9]+\\.DVK$", TableId::Periodos},
        {"AUTOS/SELLADOS", "^REC[0-9]+\\.DVK$", TableId::Recibos},
        {"MOTOS/SELLADOS", "^REC[0-9]+\\.DVK$", TableId::RecibosM},
    };
    std::vector<JournalStore> stores;
    for (const Place &p : places) {
        const QDir folder(QDir(workingFolder).filePath(QString::fromLatin1(p.folder)));
        const QRegularExpression name(QString::fromLatin1(p.pattern), QRegularExpression::CaseInsensitiveOption);
        // A folder that does not exist lists no files and so adds no stores. Matching ignores
        // case: rec2024.dvk is taken like REC2024.DVK, while REC.DVK has no digits and is left
        // out.
        for (const QString &file : folder.entryList(QDir::Files, QDir::Name))
            if (name.match(file).hasMatch())
                stores.push_back({&tableDef(p.table), folder.filePath(file)});
    }
    return stores;
}

JournalCheckResult checkJournal(Table &table)
{
    JournalCheckResult result;
    result.file = table.fileName();
    JournalChainCheck chain;
    JournalFilter all;
    all.oldestFirst = true;
    const Result read = table.readJournal(all, [&chain](const JournalEntry &e) { return chain.add(e); });
    if (read.isFailed()) {
        // The fallback text keeps readError from staying empty, which whole() and journalProblems
        // would take for a store without faults.
        result.readError = read.error().errorText.isEmpty() ? QStringLiteral("no se pudo leer") : read.error().errorText;
        return result;
    }
    result.broken = chain.finish();
    result.head = chain.head();
    return result;
}

std::vector<JournalCheckResult> checkJournals(const std::vector<JournalStore> &stores, const QString &ownerKey,
                                              const std::atomic<bool> *stop)
{
    std::vector<JournalCheckResult> results;
    for (const JournalStore &store : stores) {
        // The flag is looked at between stores, so a walk already begun runs to its end. Stores
        // not reached get no result, and the list is then shorter than `stores`.
        if (stop && stop->load())
            break;
        Table table(*store.def);
        const OpenOutcome opened = table.open(store.file, ownerKey);
        if (!opened.opened()) {
            JournalCheckResult r;
            r.file = store.file;
            r.readError = opened.fatal->errorText.isEmpty() ? QStringLiteral("no se pudo abrir") : opened.fatal->errorText;
            results.push_back(r);
            continue;
        }
        results.push_back(checkJournal(table));
    }
    return results;
}

QString journalProblems(const std::vector<JournalCheckResult> &results, const QString &workingFolder)
{
    QStringList lines;
    for (const JournalCheckResult &r : results) {
        const QString name = QFileInfo(r.file).fileName();
        const QString folder = QFileInfo(QFileInfo(r.file).absolutePath()).fileName();
        const QString inFolder = workingFolder.isEmpty() ? QString() : QDir(workingFolder).relativeFilePath(r.file);
        // With working folder /w, the file /w/AUTOS/SELLADOS/REC2024.DVK is named
        // AUTOS/SELLADOS/REC2024.DVK. Without a working folder, or for a file outside it, the name
        // is SELLADOS/REC2024.DVK.
        const QString where = !inFolder.isEmpty() && !inFolder.startsWith(QLatin1String("..")) ? inFolder
                              : folder.isEmpty()                                              ? name
                                                                                              : folder + QLatin1Char('/') + name;
        if (r.broken)
            lines << QStringLiteral("El historial de %1 fue alterado: %2.").arg(where, r.broken->text);
        else if (!r.readError.isEmpty())
            lines << QStringLiteral("El historial de %1 no se pudo verificar: %2.").arg(where, r.readError);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace dvk
