/*
 * Walks the journals on a worker thread and hands the problems found, as text in a signal, to a
 * message shown on this object's own thread.
 */
#include "JournalWatch.h"

#include "JournalCheck.h"
#include "MessageService.h"

namespace dvk {

JournalWatch::JournalWatch(QObject *parent) : QObject(parent)
{
    // The queued connection makes the slot run from this object's event loop, so the message is
    // never opened on the worker thread.
    connect(this, &JournalWatch::checked, this, [](const QString &problems) {
        if (problems.isEmpty())
            return;
        messages().ask(OwnMessage{QString(problems).replace(QLatin1Char('\n'), QLatin1Char('|'))
                                      + QStringLiteral("||Avise al responsable del registro: el historial de cambios "
                                                       "no es el que el programa escribió."),
                                  QStringLiteral("Verificar historial"), OwnMessage::Icon::Exclamation});
    }, Qt::QueuedConnection);
}

JournalWatch::~JournalWatch()
{
    // The flag goes up before the join so the walk can end early. The join is required: destroying
    // a std::thread that is still joinable terminates the program.
    m_stop = true;
    if (m_worker.joinable())
        m_worker.join();
}

void JournalWatch::start(const QString &workingFolder, const QString &ownerKey)
{
    // A thread that has finished stays joinable until it is joined, so a second call does nothing
    // even after the check has ended.
    if (m_worker.joinable())
        return;
    m_worker = std::thread([this, workingFolder, ownerKey] {
        const std::vector<JournalCheckResult> results =
            checkJournals(journaledStores(workingFolder), ownerKey, &m_stop);
        // A walk that was stopped may have covered only part of the journals, so its results are
        // dropped.
        if (!m_stop)
            emit checked(journalProblems(results, workingFolder));
    });
}

} // namespace dvk
