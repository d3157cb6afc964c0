// The agency export on the server while another station keeps saving
// receipts: the export holds both receipt tables still while it reads them,
// so its header counts exactly the receipts stored at that moment, and those
// are its lines; while the file is written the stations save again.
#include "PeriodFixture.h"

#include "AgencyExport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <csignal>
#include <libpq-fe.h>

using namespace dvk;

namespace {

const QString child = QStringLiteral(DVK_FAULT_CHILD);

// The receipts of both competences on the server as another connection sees them now.
std::int64_t storedReceipts(const QString &database)
{
    PGconn *conn = PQconnectdb(database.toUtf8().constData());
    std::int64_t count = -1;
    if (PQstatus(conn) == CONNECTION_OK) {
        PGresult *r = PQexec(conn, "SELECT (SELECT count(*) FROM autos_sellados_rec2026) + (SELECT count(*) FROM motos_sellados_rec2026)");
        if (PQresultStatus(r) == PGRES_TUPLES_OK)
            count = std::atoll(PQgetvalue(r, 0, 0));
        PQclear(r);
    }
    PQfinish(conn);
    return count;
}

// The lines a child acknowledged so far.
int acknowledged(QProcess &station, QByteArray &output)
{
    output += station.readAllStandardOutput();
    return int(output.count('\n'));
}

} // namespace

class ServerExport : public PeriodFixture {
protected:
    void SetUp() override
    {
        PeriodFixture::SetUp();
        place = pgtest::freshDatabase();
        for (TableId id : allTables)
            state.setFileName(id, place + QLatin1Char('#') + QDir(dir.path()).relativeFilePath(state.fileName(id)));
        Session s(state);
        Table &t = opened(s, TableId::Dorvika);
        addSettings(t, "*", 5012, "30712345671", 1, 99);
        addSettings(t, "&", 32500, "30712345671", 1, 98);
    }

    // A receipt of the exported days stored by another station of this process.
    Result storeReceipt(TableId receipts)
    {
        Session other(state);
        Table &t = opened(other, receipts);
        t.clearBuffer();
        t.buffer().setDate("FECHACOBRO", day(10, 12, 2026));
        t.buffer().setDecimal("TOTAL", Decimal::fromCents(5000));
        return t.addAutoNumbered();
    }

    void TearDown() override { Table::setLockWait(10000); }

    QString place;
};

TEST_F(ServerExport, TheHeaderCountsTheLinesWhileAnotherStationKeepsSaving)
{
    // Long enough for the saving station's turns, short of the export's.
    Table::setLockWait(2000);
    QProcess station;
    station.start(child, {QStringLiteral("save"), state.fileName(TableId::Recibos), state.ownerKey(), QStringLiteral("60000")});
    ASSERT_TRUE(station.waitForStarted(30000));
    QByteArray output;
    QElapsedTimer waited;
    waited.start();
    while (acknowledged(station, output) < 50 && waited.elapsed() < 60000 && station.state() == QProcess::Running)
        station.waitForReadyRead(200);
    ASSERT_GE(acknowledged(station, output), 50) << station.readAllStandardError().toStdString();

    // The child's receipts are collected from 1 to 20 December.
    state.setAnioExp(2026);
    state.setPeriodo(50);
    state.setFechaDesde(day(1, 12, 2026));
    state.setFechaHasta(day(31, 12, 2026));
    state.setFechaDeposito(day(4, 1, 2027));
    state.setFileName(TableId::Exportar, aterFile(QStringLiteral("5012-2026-50.csv")));
    std::int64_t previous = 0;
    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE(run);
        std::int64_t atStart = -1, atEnd = -1;
        Result carMeanwhile = Result::missing(), motorcycleMeanwhile = Result::missing();
        const auto counting = [&](const QString &procedure, const AgencyExport::Pass &pass) {
            if (procedure == QLatin1String("exportar_cabecera"))
                atStart = storedReceipts(place);
            // Read: the receipt tables are free again while the file is written, and
            // what is stored then is in neither the header nor the lines.
            if (procedure == QLatin1String("exportar"))
                carMeanwhile = storeReceipt(TableId::Recibos);
            if (procedure == QLatin1String("exportarm"))
                motorcycleMeanwhile = storeReceipt(TableId::RecibosM);
            const bool completed = pass(nullptr).isCompleted();
            if (procedure == QLatin1String("exportar_cabeceram"))
                atEnd = storedReceipts(place);
            return completed;
        };
        Session s(state);
        const AgencyExport::Outcome outcome = AgencyExport::run(s, ExportParameters::fromState(state), counting);
        ASSERT_EQ(outcome.kind, AgencyExport::Outcome::Kind::Exported)
            << (outcome.message ? outcome.message->errorText.toStdString() : outcome.refusal.toStdString());
        // Nothing was stored while the passes read, and what was stored is in the file.
        EXPECT_EQ(atStart, atEnd);
        EXPECT_TRUE(carMeanwhile.isDone());
        EXPECT_TRUE(motorcycleMeanwhile.isDone());
        EXPECT_EQ(outcome.receiptLines, atStart);
        EXPECT_GT(outcome.receiptLines, previous) << "the station did not save between the exports";
        previous = outcome.receiptLines;
        const QStringList lines = QString::fromLatin1(contents(aterFile(QStringLiteral("5012-2026-50.csv"))))
                                      .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.front().section(QLatin1Char(';'), 4, 4).toLongLong(), qsizetype(lines.size() - 1));
        EXPECT_EQ(lines.size() - 1, outcome.receiptLines);
        // The station goes on saving before the next export.
        const int before = acknowledged(station, output);
        while (acknowledged(station, output) < before + 20 && station.state() == QProcess::Running)
            station.waitForReadyRead(200);
    }
    ::kill(pid_t(station.processId()), SIGKILL);
    station.waitForFinished(30000);
}
