// The page model under a report the size of a year of daily detail: a
// generated listing of N pages (56 detail lines of 8 columns each, day
// headers and footers), laid out on a worker as a report is read, while the
// main thread waits for the first page and paints it as the preview would.
// Then the whole report to PDF. Peak memory is the process's high-water
// mark, so run it once per page count:
//   bench_reports [pages]
// The real case, a year of one competence's daily detail and daily totals
// from a generated file of 200,000 receipts, next to sqlite3 reading the
// same rows and columns:
//   bench_reports daily [folder]     default /tmp/dvk-bench-reports
#include "BandedLayout.h"
#include "DailyReports.h"
#include "NumberLocale.h"
#include "Progress.h"
#include "ReceiptFile.h"
#include "Session.h"
#include "PageRenderer.h"
#include "TypeSetter.h"
#include "PageStore.h"
#include "PdfOutput.h"
#include "FieldFormat.h"
#include "PrintingDate.h"
#include "Timing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>

using namespace dvk;

namespace {

long peakKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

const TypeFace body = TypeFace::regular(8);

Band detailLine(std::int64_t n, Date day)
{
    const FieldFormat amount = FieldFormat::amount(14, true, true);
    Band b;
    b.height = 0.135;
    b.text(1.0, 0.7, FieldFormat::date().display(day), body);
    b.text(1.75, 0.7, QStringLiteral("AB%1CD").arg(n % 1000, 3, 10, QLatin1Char('0')), body);
    b.text(2.5, 0.3, QString::number(10 + n % 40), body, PageItem::Align::Right);
    b.amount(2.85, 1.0, FieldFormat::amount(17, true, false).display(Decimal::fromCents(1500000 + n * 37 % 900000)), body);
    b.text(3.9, 0.4, QStringLiteral("1.50"), body, PageItem::Align::Right);
    b.amount(4.35, 0.8, amount.display(Decimal::fromCents(22500 + n % 5000)), body);
    b.amount(5.2, 0.6, amount.display(Decimal::fromCents(n % 3 ? 0 : 3000)), body);
    b.amount(5.85, 0.9, amount.display(Decimal::fromCents(25500 + n % 5000)), body);
    return b;
}

Band dayBand(Date day, bool header)
{
    Band b;
    b.height = 0.2;
    if (header)
        b.text(1.0, 3, QStringLiteral("Fecha Cobro: ") + FieldFormat::date().display(day), body.withBold(), PageItem::Align::Left, 0.03);
    else {
        b.rule(2.85, 7.25, 0.02);
        b.amount(5.85, 0.9, QStringLiteral("1,234,567.89"), body.withBold(), 0.04);
    }
    return b;
}

void layOut(PageStore &pages, int targetPages)
{
    PageGeometry geometry;
    geometry.bodyTop = 2.0;
    geometry.bodyBottom = 9.688;
    BandedLayout layout(geometry, pages);
    const QString today = printingDate(Date::today());
    layout.setPageHeader([&](int) {
        Band b;
        b.text(1.0, 0.6, QStringLiteral("05012"), body, PageItem::Align::Left, 1.0);
        b.text(1.65, 4, QStringLiteral("REGISTRO SECCIONAL DE PRUEBA"), body, PageItem::Align::Left, 1.0);
        b.text(6.25, 1.0, today, body, PageItem::Align::Right, 1.0);
        b.text(1.0, 6.25, QStringLiteral("DETALLE DIARIO - AUTOS"), TypeFace::regular(14).withBold().withItalic().withUnderline(),
               PageItem::Align::Center, 1.2, 0.3);
        b.rule(1.0, 7.25, 1.6);
        for (int c = 0; c < 8; ++c)
            b.text(1.0 + c * 0.78, 0.75, QStringLiteral("Columna %1").arg(c + 1), body, PageItem::Align::Left, 1.65);
        b.rule(1.0, 7.25, 1.85);
        return b;
    });
    layout.setPageFooter([](int page) {
        Band b;
        b.text(5.0, 2.25, QStringLiteral("Sistema Dorvika: %1").arg(page), body, PageItem::Align::Right, 9.75);
        return b;
    });
    Date day = Date::fromYmd(2026, 1, 2);
    std::int64_t n = 0;
    while (layout.pagesDone() < targetPages) {
        layout.add(dayBand(day, true));
        for (int i = 0; i < 1000 / 4 && layout.pagesDone() < targetPages; ++i)
            layout.add(detailLine(++n, day));
        layout.add(dayBand(day, false));
        day = day.addDays(1);
    }
    layout.finish();
}

// The generated listing as a report of its own, so that it runs as every report does.
class GeneratedListing : public ReportContent {
public:
    explicit GeneratedListing(int pages) : m_pages(pages) {}
    QString procedure() const override { return QStringLiteral("Generado_Imp"); }
    QString title() const override { return QStringLiteral("generated listing"); }
    QString fileName() const override { return QStringLiteral("generated_listing.pdf"); }
    ReportOutcome build(Session &, PageStore &pages, Progress &) override
    {
        layOut(pages, m_pages);
        return ReportOutcome::ready();
    }

private:
    int m_pages;
};

// A report built on a worker as the preview runs it, the first page painted
// on the main thread as soon as it is there; then the PDF.
// With `anchorMs`, the time from the start to the complete PDF is set beside it.
void runReport(ReportContent &content, ProgramState &state, const QString &pdf, double anchorMs = 0)
{
    PageStore pages;
    const auto start = bench::Clock::now();
    std::atomic<bool> done{false};
    QThread *worker = QThread::create([&] {
        Session session(state);
        Unwatched progress;
        bench::require(content.build(session, pages, progress).kind == ReportOutcome::Kind::Ready, "the report failed");
        done = true;
    });
    worker->start();
    while (pages.count() == 0 && !done)
        QThread::usleep(200);
    QImage screen(int(8.5 * 96), int(11 * 96), QImage::Format_RGB32);
    screen.fill(Qt::white);
    {
        QPainter painter(&screen);
        PageRenderer::paint(painter, pages.page(0), 96);
    }
    const double firstMs = bench::msSince(start);
    worker->wait();
    delete worker;
    const double allMs = bench::msSince(start);
    const long afterLayoutKb = peakKilobytes();

    // Turning to a page far in: unpack and paint one page.
    std::vector<double> turns;
    for (int i = 0; i < 50; ++i) {
        const int index = (i * 7919) % pages.count();
        turns.push_back(bench::timeMs([&] {
            QPainter painter(&screen);
            painter.fillRect(screen.rect(), Qt::white);
            PageRenderer::paint(painter, pages.page(index), 96);
        }));
    }
    const auto pdfStart = bench::Clock::now();
    bench::require(PdfOutput::write(pages, pdf, content.title()).isEmpty(), "the PDF failed");
    const double pdfMs = bench::msSince(pdfStart);
    std::printf("%s: %d pages, about %d items each; first page on screen %.0f ms; read and laid out %.2f s "
                "(%.0f pages/s), packed pages %.1f MB; PDF %.1f s (%.0f pages/s, %.1f MB); peak memory %.1f MB after "
                "layout, %.1f MB after PDF\n",
                qPrintable(content.title()), pages.count(), int(pages.page(pages.count() / 2).items.size()), firstMs,
                allMs / 1000, pages.count() / (allMs / 1000), pages.packedBytes() / 1048576.0, pdfMs / 1000,
                pages.count() / (pdfMs / 1000), QFileInfo(pdf).size() / 1048576.0, afterLayoutKb / 1024.0,
                peakKilobytes() / 1024.0);
    bench::printStats("  turn to a page and paint it (ms)", turns);
    if (anchorMs > 0)
        std::printf("  from the start to the complete PDF: %.2f s, %.1f times sqlite3 reading the rows\n",
                    (allMs + pdfMs) / 1000, (allMs + pdfMs) / anchorMs);
    QFile::remove(pdf);
}

int daily(const QString &base)
{
    constexpr std::int64_t yearReceipts = 200000;
    bench::require(QDir().mkpath(base), "cannot create " + base.toStdString());
    const QString receipts = bench::receiptFileName(base, yearReceipts);
    bench::ensureReceiptFile(receipts, yearReceipts);
    const QString settings = QDir(base).filePath(QStringLiteral("DORVIKA.TPS"));
    bench::removeFile(settings);
    {
        Table t(tableDef(TableId::Dorvika));
        bench::require(t.open(settings, bench::ownerKey).opened(), "cannot create the settings file");
        t.buffer().setText("DORVIKA", QStringLiteral("*"));
        t.buffer().setReal("CODIGO", 5012);
        t.buffer().setText("REGISTRO", QStringLiteral("REGISTRO SECCIONAL DE PRUEBA"));
        bench::require(t.add().isDone(), "cannot write the settings");
    }
    bench::warmFileCache(receipts);
    ProgramState state;
    state.setOwnerKey(bench::ownerKey);
    state.setFileName(TableId::Dorvika, settings);
    state.setFileName(TableId::Recibos, receipts);
    const Date from = Date::fromYmd(2025, 1, 1);
    const Date to = Date::fromYmd(2025, 12, 31);

    const std::string sql = "SELECT FECHACOBRO, FECHAACTO, DOMINIO, ID_RUBRO, BASEIMPONIBLE, ALICUOTA, SELLADO, MULTA, "
                            "INTERESES, IMPORTEFOJAS, TOTAL FROM records WHERE FECHACOBRO BETWEEN " +
                            std::to_string(from.dayNumber()) + " AND " + std::to_string(to.dayNumber()) +
                            " ORDER BY FECHACOBRO, rowid";
    const QString out = QDir(base).filePath(QStringLiteral("sqlite3.csv"));
    const std::string command = "sqlite3 -csv " + bench::shellQuoted(receipts) + " " +
                                bench::shellQuoted(QString::fromStdString(sql)) + " > " + bench::shellQuoted(out);
    bench::timeCommand(command);
    std::vector<double> reads;
    for (int i = 0; i < 3; ++i)
        reads.push_back(bench::timeCommand(command));
    bench::printStats("sqlite3 reading the report's rows and columns (ms)", reads);
    const double readMs = bench::stats(reads).median;
    QFile::remove(out);

    const QString pdf = QDir(base).filePath(QStringLiteral("daily.pdf"));
    DailyDetailReport detail(Competence::Cars, from, to, Date::today());
    runReport(detail, state, pdf, readMs);
    DailyTotalsReport totals(Competence::Cars, from, to, Date::today());
    runReport(totals, state, pdf, readMs);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Qt has just set the C library's locale from the desktop's: numbers keep their point.
    dvk::keepNumbersInC();
    bench::setProgramName("bench_reports");
    bench::printMachine();
    std::printf("font: %s\n", qPrintable(TypeSetter::fontFamily()));
    if (argc > 1 && QByteArray(argv[1]) == "daily")
        return daily(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("/tmp/dvk-bench-reports"));
    const int targetPages = argc > 1 ? std::atoi(argv[1]) : 5000;
    QTemporaryDir scratch;
    std::printf("peak memory before any report: %.1f MB\n", peakKilobytes() / 1024.0);
    ProgramState state;
    GeneratedListing listing(targetPages);
    runReport(listing, state, scratch.filePath(QStringLiteral("bench_reports.pdf")));
    return 0;
}
