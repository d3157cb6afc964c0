#include "AgencyFileWriter.h"

#include "AgencyLine.h"
#include "PeriodRecord.h"
#include "Progress.h"
#include "ReceiptRange.h"
#include "SettingsRecord.h"

namespace dvk {

AgencyFileWriter AgencyFileWriter::exportar() { return AgencyFileWriter(Competence::Cars); }
AgencyFileWriter AgencyFileWriter::exportarm() { return AgencyFileWriter(Competence::Motorcycles); }

QString AgencyFileWriter::procedure() const
{
    return m_competence == Competence::Cars ? QStringLiteral("exportar") : QStringLiteral("exportarm");
}

PassOutcome AgencyFileWriter::run(Session &session, const ExportParameters &p, LineFile &file, Progress *progress) const
{
    const TableId receiptsId = receiptsOf(m_competence);
    for (TableId id : {TableId::Dorvika, TableId::Periodos, receiptsId}) {
        const OpenOutcome opened = session.open(id);
        if (!opened.opened())
            return PassOutcome::failed(PassOutcome::Kind::ReadFailed, *opened.fatal);
    }
    Table &settings = session.table(TableId::Dorvika);

    // A missing settings record reads as empty.
    if (m_competence == Competence::Cars) {
        if (const Result r = readSettingsRecord(settings, Competence::Cars); r.isFailed())
            return PassOutcome::failed(PassOutcome::Kind::ReadFailed, r.error());
        Table &periods = session.table(TableId::Periodos);
        // Missing only when the writer runs without the liquidation before it.
        const Result read = readPeriod(periods, p.period.year, p.period.period);
        if (read.isFailed())
            return PassOutcome::failed(PassOutcome::Kind::ReadFailed, read.error());
        QString header = AgencyLine::header(settings.buffer(), periods.buffer());
        AgencyLine::finish(header, p.decimales);
        const Result written = file.append(header);
        if (written.isFailed())
            return PassOutcome::failed(PassOutcome::Kind::WriteFailed, written.error());
    }

    if (const Result r = readSettingsRecord(settings, m_competence); r.isFailed())
        return PassOutcome::failed(PassOutcome::Kind::ReadFailed, r.error());
    const std::int64_t copiesCategory = settings.buffer().integer(field::settings::ID_RUBRO_COPIAS);

    ReceiptRange range(session.table(receiptsId), p.period.from, p.period.to);
    const AgencyLine lines(session.table(receiptsId).def());
    bool cancelled = false;
    Result written = Result::done();
    QString line;
    line.reserve(AgencyLine::width);
    const Result read = range.forEach(
        [&](const Record &r) {
            if (!range.taken(r))
                return true;
            lines.charge(r, line);
            AgencyLine::finish(line, p.decimales);
            written = file.append(line);
            if (written.isDone() && range.hasCopiesEntry(r, copiesCategory)) {
                lines.copies(r, copiesCategory, line);
                AgencyLine::finish(line, p.decimales);
                written = file.append(line);
            }
            return written.isDone();
        },
        progress, cancelled);
    if (read.isFailed())
        return PassOutcome::failed(PassOutcome::Kind::ReadFailed, read.error());
    if (written.isFailed())
        return PassOutcome::failed(PassOutcome::Kind::WriteFailed, written.error());
    if (cancelled)
        return PassOutcome::cancelled();
    return PassOutcome::completed();
}

} // namespace dvk
