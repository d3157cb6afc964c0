/*
 * Receipts of one competence become text lines held in memory, and those lines are later appended
 * to a file that the caller has opened. They come in through take(), called from outside during
 * another pass over the receipts or by readReceipts() when run() finds that nothing was handed
 * over. run() looks at the stored refusal or encoding error before it appends anything. The car
 * writer also puts the header line in front, so it has to run before the motorcycle writer and
 * after the period's figures are stored.
 */
#include "AgencyFileWriter.h"

#include "PeriodRecord.h"
#include "Progress.h"
#include "SettingsRecord.h"
#include "Text.h"
#include "UnfitText.h"

#include <algorithm>

namespace dvk {
namespace {

// Lines go to the file in pieces of about this size, so that the progress moves and a cancel stops soon.
constexpr qsizetype pieceBytes = 1 << 20;

const QString agencyFile = QStringLiteral("el archivo de la agencia");

} // namespace

AgencyFileWriter AgencyFileWriter::exportar(DecimalSeparator decimales)
{
    return AgencyFileWriter(Competence::Cars, decimales);
}

AgencyFileWriter AgencyFileWriter::exportarm(DecimalSeparator decimales)
{
    return AgencyFileWriter(Competence::Motorcycles, decimales);
}

QString AgencyFileWriter::procedure() const
{
    return m_competence == Competence::Cars ? QStringLiteral("exportar") : QStringLiteral("exportarm");
}

void AgencyFileWriter::take(const ReceiptEntry &receipt, bool withCopies, std::int64_t copiesCategory)
{
    // Set even for a receipt that is then skipped or refused, so that run() does not read the
    // receipts a second time.
    m_taken = true;
    // The first problem is the one kept. Later receipts add neither lines nor counts, because
    // run() will stop on that problem without writing any of them.
    if (m_encodingError || !m_refusal.isEmpty())
        return;
    m_refusal = unfitText::receiptRefusal(m_competence, receipt.number,
                                          {receipt.plate, receipt.cuit1, receipt.condition, receipt.cuit2}, agencyFile);
    if (!m_refusal.isEmpty())
        return;
    try {
        // Each count moves only after its line is in, since a failed append leaves the buffer as
        // it was. A receipt with copies ends as two lines and one receipt. If only its copies line
        // fails, the charge line stays in the buffer, but the error kept below stops run() from
        // writing it.
        m_line.appendCharge(m_lines, receipt);
        ++m_lineCount;
        ++m_receiptCount;
        if (withCopies) {
            m_line.appendCopies(m_lines, receipt, copiesCategory);
            ++m_lineCount;
        }
    } catch (const TextError &e) {
        m_encodingError = QString::fromUtf8(e.what());
    }
}

// Fallback for a writer that runs on its own: it goes through the date range and feeds take() just
// as an outside pass would, so both ways give the same lines and stop on the same refusals.
PassOutcome AgencyFileWriter::readReceipts(Session &session, const ExportParameters &p, Progress *progress)
{
    Table &settings = session.table(TableId::Dorvika);
    // A missing settings record reads as empty.
    if (const Result r = readSettingsRecord(settings, m_competence); r.isFailed())
        return PassOutcome::failed(PassOutcome::Kind::ReadFailed, r.error());
    const std::int64_t copiesCategory = settings.buffer().integer(field::settings::ID_RUBRO_COPIAS);
    ReceiptRange range(session.table(receiptsOf(m_competence)), p.period.from, p.period.to);
    bool cancelled = false;
    const Result read = range.forEachEntry(
        [&](const ReceiptEntry &r) {
            if (ReceiptRange::taken(r))
                take(r, ReceiptRange::hasCopiesEntry(r, copiesCategory), copiesCategory);
            // True even after a refusal: take() ignores the receipts that follow, and run()
            // reports the problem once the read is over.
            return true;
        },
        progress, cancelled);
    if (read.isFailed())
        return PassOutcome::failed(PassOutcome::Kind::ReadFailed, read.error());
    if (cancelled)
        return PassOutcome::cancelled();
    // Needed for a range in which no receipt was taken, where take() never ran to set it.
    m_taken = true;
    return PassOutcome::completed();
}

// Progress counts lines, not bytes. A cancel or a failure can leave earlier pieces already
// appended, so the caller must not commit the file unless the pass completed.
PassOutcome AgencyFileWriter::write(LineFile &file, const QByteArray &bytes, std::int64_t lines, Progress *progress) const
{
    if (progress)
        progress->setTotal(lines);
    std::int64_t written = 0;
    for (qsizetype at = 0; at < bytes.size();) {
        // Whole lines only: a piece ends after a line's LF.
        qsizetype end = std::min(bytes.size(), at + pieceBytes);
        // Steps back to the last LF inside the piece: with one at offset 1048500, the first piece
        // ends at 1048501 instead of 1048576. A finished line has at most 122 bytes, so an LF is
        // found beyond `at`; with longer lines than a piece, `end` would not move forward and the
        // loop would not end.
        if (end < bytes.size())
            end = bytes.lastIndexOf('\n', end - 1) + 1;
        // Points into `bytes` without copying, so the piece is valid only while that buffer is
        // alive and unchanged.
        const QByteArray piece = QByteArray::fromRawData(bytes.constData() + at, end - at);
        const std::int64_t pieceLines = std::count(piece.cbegin(), piece.cend(), '\n');
        if (const Result r = file.appendLines(piece, pieceLines); r.isFailed())
            return PassOutcome::failed(PassOutcome::Kind::WriteFailed, r.error());
        written += pieceLines;
        at = end;
        // Asked after the last piece too, so a cancel still counts when all the lines are already
        // appended.
        if (progress && !progress->advance(written))
            return PassOutcome::cancelled();
    }
    return PassOutcome::completed();
}

PassOutcome AgencyFileWriter::run(Session &session, const ExportParameters &p, LineFile &file, Progress *progress)
{
    for (TableId id : {TableId::Dorvika, TableId::Periodos, receiptsOf(m_competence)}) {
        const OpenOutcome opened = session.open(id);
        if (!opened.opened())
            return PassOutcome::failed(PassOutcome::Kind::ReadFailed, *opened.fatal);
    }
    if (!m_taken)
        if (const PassOutcome read = readReceipts(session, p, progress); !read.isCompleted())
            return read;
    // Both checks come before the first append, so a bad receipt adds nothing to the file, not
    // even the header. At most one of the two is set, because take() stops at the first.
    if (!m_refusal.isEmpty())
        return PassOutcome::refused(m_refusal);
    if (m_encodingError)
        return PassOutcome::failed(PassOutcome::Kind::WriteFailed, StandardMessage{StdMsg::AddError, file.fileName(), *m_encodingError, {}, {}});

    if (m_competence == Competence::Cars) {
        Table &settings = session.table(TableId::Dorvika);
        // The session shares this table's buffer among its users, so the car record is read again
        // right before the header takes its fields from it.
        if (const Result r = readSettingsRecord(settings, Competence::Cars); r.isFailed())
            return PassOutcome::failed(PassOutcome::Kind::ReadFailed, r.error());
        Table &periods = session.table(TableId::Periodos);
        // Missing only when the writer runs without the liquidation before it.
        if (const Result read = readPeriod(periods, p.period.year, p.period.period); read.isFailed())
            return PassOutcome::failed(PassOutcome::Kind::ReadFailed, read.error());
        // take() checks only the texts of receipts, so the header's own text is checked here.
        if (const QString refused = unfitText::settingsRefusal(Competence::Cars, QStringLiteral("CUIT"),
                                                               settings.buffer().text(field::settings::CUIT).toStdString(), agencyFile);
            !refused.isEmpty())
            return PassOutcome::refused(refused);
        // Built apart from the file, so a character that cannot be encoded leaves the file without
        // a partial header.
        QByteArray header;
        try {
            m_line.appendHeader(header, settings.buffer(), periods.buffer());
        } catch (const TextError &e) {
            return PassOutcome::failed(PassOutcome::Kind::WriteFailed, StandardMessage{StdMsg::AddError, file.fileName(), QString::fromUtf8(e.what()), {}, {}});
        }
        if (const Result written = file.appendLines(header, 1); written.isFailed())
            return PassOutcome::failed(PassOutcome::Kind::WriteFailed, written.error());
    }
    // With no lines, the loop in write() does not run and the pass still completes.
    return write(file, m_lines, m_lineCount, progress);
}

} // namespace dvk
