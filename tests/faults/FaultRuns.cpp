/*
 * Runs receipt-saving child processes on one table file, either killing each at a random moment or
 * letting several write at once, then compares the file with what they printed. Both runs gather
 * the printed receipt numbers into one list and hand it to check, which opens the file itself and
 * counts what does not agree. check adds to the figures it is given and never resets them, so a
 * caller that checks repeatedly has to undo the repeated counts.
 */
#include "FaultRuns.h"

#include "JournalCheck.h"
#include "Table.h"
#include "Tables.h"

#include <QProcess>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace dvk::faults {
namespace {

// "NUMBER WAIT" lines a child finished writing; a line cut by the kill is not an acknowledgement.
void takeAcknowledged(const QByteArray &output, QStringList &numbers, std::int64_t &longestWait)
{
    // Only text before the last line break counts: "12 3\n13" yields 12 alone, as the 13 may be
    // half a number.
    const qsizetype end = output.lastIndexOf('\n');
    if (end < 0)
        return;
    for (const QByteArray &line : output.left(end).split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.isEmpty() || parts[0].isEmpty())
            continue;
        numbers << QString::fromLatin1(parts[0]);
        if (parts.size() > 1)
            longestWait = std::max<std::int64_t>(longestWait, parts[1].toLongLong());
    }
}

} // namespace

// Counts add up, but the wait keeps the larger value and the error the first one told.
Figures &Figures::operator+=(const Figures &o)
{
    kills += o.kills;
    acknowledged += o.acknowledged;
    lost += o.lost;
    duplicates += o.duplicates;
    incomplete += o.incomplete;
    integrityFailures += o.integrityFailures;
    unjournaled += o.unjournaled;
    journalBreaks += o.journalBreaks;
    longestWaitMs = std::max(longestWaitMs, o.longestWaitMs);
    if (error.isEmpty())
        error = o.error;
    return *this;
}

void check(const QString &file, const QString &ownerKey, const QStringList &acknowledged, Figures &figures)
{
    Table t(tableDef(TableId::Recibos));
    const OpenOutcome opened = t.open(file, ownerKey);
    // Without a writable opening nothing below is compared, so the other counts stay as they came
    // in.
    if (!opened.opened() || opened.readOnly) {
        figures.error = opened.fatal ? opened.fatal->errorText : QStringLiteral("abierto sólo para lectura");
        ++figures.integrityFailures;
        return;
    }
    if (t.integrityCheck() != QLatin1String("ok"))
        ++figures.integrityFailures;
    // A multiset, so that a number held by two receipts stays in twice and can be counted.
    std::multiset<std::int64_t> numbers;
    t.setToStart(QStringLiteral("x_Recibo"));
    while (t.next().isDone()) {
        numbers.insert(t.buffer().integer("NRORECIBO"));
        if (t.buffer().text("CONDICION") != QLatin1String("COMPLETO"))
            ++figures.incomplete;
    }
    // upper_bound jumps to the next distinct number, so three receipts numbered 7 add 2, once.
    for (auto it = numbers.begin(); it != numbers.end(); it = numbers.upper_bound(*it))
        figures.duplicates += int(numbers.count(*it)) - 1;
    for (const QString &n : acknowledged)
        if (!numbers.contains(n.toLongLong()))
            ++figures.lost;
    // Each save is an add and a change in one transaction: both entries with the receipt, or neither.
    if (!checkJournal(t).whole())
        ++figures.journalBreaks;
    std::map<QString, int> entries;
    t.readJournal({}, [&entries](const JournalEntry &e) {
        ++entries[e.recordKey];
        return true;
    });
    for (const std::int64_t n : numbers)
        if (entries.extract(QStringLiteral("NRORECIBO=%1").arg(n)).mapped() != 2)
            ++figures.unjournaled;
    // Keys still in the map have entries but no receipt; each counts once, however many entries it
    // has.
    figures.unjournaled += int(entries.size());
}

Figures killWhileSaving(const QString &child, const QString &file, const QString &ownerKey, int kills, int withinMs,
                        std::uint32_t seed)
{
    // The same seed gives the same series of delays. The child gets no duration and saves until
    // killed, so one that exits normally has failed and ends the run.
    Figures figures;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> moment(0, withinMs);
    QStringList acknowledged;
    for (int k = 0; k < kills; ++k) {
        QProcess saver;
        saver.start(child, {QStringLiteral("save"), file, ownerKey});
        if (!saver.waitForStarted(30000)) {
            figures.error = QStringLiteral("el proceso no arrancó");
            return figures;
        }
        QThread::msleep(moment(random));
        ::kill(pid_t(saver.processId()), SIGKILL);
        saver.waitForFinished(30000);
        if (saver.exitStatus() == QProcess::NormalExit) {
            figures.error = QString::fromLocal8Bit(saver.readAllStandardError());
            return figures;
        }
        ++figures.kills;
        QStringList numbers;
        takeAcknowledged(saver.readAllStandardOutput(), numbers, figures.longestWaitMs);
        acknowledged << numbers;
        // The list holds the numbers of all kills so far, so a receipt that a later kill destroys
        // is noticed too.
        check(file, ownerKey, acknowledged, figures);
    }
    figures.acknowledged = int(acknowledged.size());
    // Every check counted the losses so far again: keep the last one's.
    Figures last;
    // A receipt lost at the first of 3 kills was counted 3 times above and is counted once here.
    // Integrity failures and journal breaks stay summed, since they count checks, not receipts.
    check(file, ownerKey, acknowledged, last);
    figures.lost = last.lost;
    figures.duplicates = last.duplicates;
    figures.incomplete = last.incomplete;
    figures.unjournaled = last.unjournaled;
    return figures;
}

Figures concurrentWriters(const QString &child, const QString &file, const QString &ownerKey, int writers, int ms)
{
    Figures figures;
    // Held by pointer because a QProcess can be neither copied nor moved.
    std::vector<std::unique_ptr<QProcess>> savers;
    for (int i = 0; i < writers; ++i) {
        savers.push_back(std::make_unique<QProcess>());
        savers.back()->start(child, {QStringLiteral("save"), file, ownerKey, QString::number(ms)});
    }
    QStringList acknowledged;
    for (auto &saver : savers) {
        // The children run side by side while they are waited for in turn; the two extra minutes
        // let a save still queued finish.
        if (!saver->waitForFinished(ms + 120000) || saver->exitCode() != 0)
            figures.error = QString::fromLocal8Bit(saver->readAllStandardError());
        // Numbers from a failed child count as well: each was printed after its save had returned.
        takeAcknowledged(saver->readAllStandardOutput(), acknowledged, figures.longestWaitMs);
    }
    figures.acknowledged = int(acknowledged.size());
    check(file, ownerKey, acknowledged, figures);
    return figures;
}

} // namespace dvk::faults
