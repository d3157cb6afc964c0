/*
 * Prepares a working folder with settings records and gives tests short ways to write receipts and
 * periods and to read back what the code under test stored. The helpers that go through the table
 * layer open a Session of their own on the shared state and close it on return, so they depend on
 * the file names and globals set in the state at the time of the call. Fixtures for liquidation,
 * export and report windows can build on it.
 */
#pragma once

#include "StoreFixture.h"

#include "Competence.h"
#include "Date.h"
#include "Decimal.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>

// A working folder whose settings records match the agency example: car
// registry 5012, CUIT 30712345671, regime 1, copies category 99; the
// motorcycle record has copies category 98.
class PeriodFixture : public StoreFixture {
protected:
    // Tests fill this by position, so the order of the members is part of its use; the trailing
    // fine and interest are usually left at their defaults. Amounts are decimal text for money(),
    // and the rate is a percentage.
    struct Receipt {
        int category = 12;
        const char *plate = "ABC123";
        const char *cuit1 = "20123456786";
        const char *cuit2 = "";
        const char *condition = "COMPRADOR";
        dvk::Date collected;
        dvk::Date act;
        const char *base = "0";
        double rate = 1.5;
        const char *stamp = "0";
        const char *copies = "0";
        const char *total = "0";
        const char *fine = "0";
        const char *interest = "0";
    };

    // The base fixture comes first, since it prepares the folder and state used here. The folder,
    // year and registry code are in place before the Session is built on that state.
    void SetUp() override
    {
        StoreFixture::SetUp();
        state.setWorkingFolder(dir.path());
        state.setWorkingYear(2009);
        state.setCodReg(5012);
        dvk::Session s(state);
        dvk::Table &t = opened(s, dvk::TableId::Dorvika);
        addSettings(t, "*", 5012, "30712345671", 1, 99);
        addSettings(t, "&", 32500, "30712345671", 1, 98);
    }

    // Day first, as the dates are spoken: day(15, 6) is 15 June 2009.
    static dvk::Date day(int d, int m, int y = 2009) { return dvk::Date::fromYmd(y, m, d); }
    // The text must be a valid number, because the parsed result is dereferenced without a check.
    static dvk::Decimal money(const char *text) { return *dvk::Decimal::parse(QString::fromLatin1(text)); }

    static void addSettings(dvk::Table &t, const char *mark, double code, const char *cuit, double regime, int copies)
    {
        // Clears what the previous record left in the buffer, so fields not set below do not carry
        // over from one settings record to the next.
        t.clearBuffer();
        t.buffer().setText("DORVIKA", mark);
        t.buffer().setReal("CODIGO", code);
        t.buffer().setText("REGISTRO", "REGISTRO DE PRUEBA");
        t.buffer().setText("CUIT", cuit);
        t.buffer().setReal("REGIMEN", regime);
        t.buffer().setInteger("ID_RUBRO_COPIAS", copies);
        t.buffer().setReal("ANO", 2009);
        ASSERT_TRUE(t.add().isDone());
    }

    // The competence selects the table, so cars and motorcycles land in separate files. The record
    // number is not set here; addAutoNumbered() supplies it.
    void addReceipt(dvk::Competence c, const Receipt &r)
    {
        dvk::Session s(state);
        dvk::Table &t = opened(s, dvk::receiptsOf(c));
        t.clearBuffer();
        dvk::Record &b = t.buffer();
        b.setDate("FECHACOBRO", r.collected);
        b.setDate("FECHAACTO", r.act);
        b.setInteger("ID_RUBRO", r.category);
        b.setText("DOMINIO", QString::fromLatin1(r.plate));
        b.setText("CUIT_1", QString::fromLatin1(r.cuit1));
        b.setText("CUIT_2", QString::fromLatin1(r.cuit2));
        b.setText("CONDICION", QString::fromLatin1(r.condition));
        b.setReal("ALICUOTA", r.rate);
        b.setDecimal("BASEIMPONIBLE", money(r.base));
        b.setDecimal("SELLADO", money(r.stamp));
        // The charged and the calculated stamp get the same amount, so receipts made here show no
        // difference between the two.
        b.setDecimal("SELLADOCALC", money(r.stamp));
        b.setDecimal("IMPORTEFOJAS", money(r.copies));
        b.setDecimal("TOTAL", money(r.total));
        b.setDecimal("MULTA", money(r.fine));
        b.setDecimal("INTERESES", money(r.interest));
        ASSERT_TRUE(t.addAutoNumbered().isDone());
    }

    // SQL run on a table file behind the table layer's back, as an older
    // program or a hand edit leaves it.
    void rawExec(dvk::TableId table, const char *sql)
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(state.fileName(table).toUtf8().constData(), &db), SQLITE_OK);
        // Waits up to 5 seconds for a lock held by another connection instead of failing at once.
        sqlite3_busy_timeout(db, 5000);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(db);
        // The statement has to insert, update or delete exactly one row; a WHERE that matches
        // nothing fails here instead of leaving the test without its setup.
        EXPECT_EQ(sqlite3_changes(db), 1) << sql;
        sqlite3_close(db);
    }

    // The two receipts of the agency example, collected on 15 and 16 June 2009.
    void addExampleReceipts()
    {
        // The amounts fit together: 1.5 % of 150000.50 is 2250.0075, rounded to 2250.01, and 30
        // for copies makes 2280.01.
        addReceipt(dvk::Competence::Cars, {12, "ABC123", "20123456786", "", "COMPRADOR", day(15, 6), day(14, 6),
                                           "150000.50", 1.5, "2250.01", "30", "2280.01"});
        addReceipt(dvk::Competence::Motorcycles, {3, "123ABC", "27234567891", "", "COMPRADOR", day(16, 6), day(15, 6),
                                                  "4000", 1.5, "60", "0", "60"});
    }

    // Sets the key, the dates and the overall tax; the other figures stay as clearBuffer() leaves
    // them.
    void addPeriod(double year, int number, dvk::Date from, dvk::Date to, dvk::Date deposit, const char *tax = "0")
    {
        dvk::Session s(state);
        dvk::Table &t = opened(s, dvk::TableId::Periodos);
        t.clearBuffer();
        t.buffer().setReal("ANIO", year);
        t.buffer().setInteger("SEMANA", number);
        t.buffer().setDate("FECHADESDE", from);
        t.buffer().setDate("FECHAHASTA", to);
        t.buffer().setDate("FECHADEPOSITO", deposit);
        t.buffer().setDecimal("SELLADOS", money(tax));
        ASSERT_TRUE(t.add().isDone());
    }

    // The stored period, or nullopt.
    std::optional<dvk::Record> period(double year, int number)
    {
        // The lookup needs both parts of the key, year and week, in the buffer before fetch(). Any
        // result other than done gives nullopt.
        dvk::Session s(state);
        dvk::Table &t = opened(s, dvk::TableId::Periodos);
        t.clearBuffer();
        t.buffer().setReal("ANIO", year);
        t.buffer().setInteger("SEMANA", number);
        if (!t.fetch("x_Anio_Semana").isDone())
            return std::nullopt;
        // Returned as a copy, so it remains valid after the table and the session are gone.
        return t.buffer();
    }

    std::int64_t periodCount()
    {
        dvk::Session s(state);
        return opened(s, dvk::TableId::Periodos).count();
    }

    // The globals of an export of 2009 week 24 from 15 to 19 June, deposited on the 22nd.
    void setExportGlobals(dvk::Date from = day(15, 6), dvk::Date to = day(19, 6))
    {
        // Sets the year and week each time, so a test that wants another week must change it after
        // this call.
        state.setAnioExp(2009);
        state.setPeriodo(24);
        state.setFechaDesde(from);
        state.setFechaHasta(to);
        state.setFechaDeposito(day(22, 6));
    }

    // The default name is made of the registry code, year and week that SetUp() and
    // setExportGlobals() put in the state.
    QString aterFile(const QString &name = QStringLiteral("5012-2009-24.csv")) const
    {
        return QDir(dir.path()).filePath(QStringLiteral("ATER/") + name);
    }

    // A file that cannot be opened gives the same empty result as an empty one, so existence needs
    // a check of its own.
    static QByteArray contents(const QString &file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll();
    }

    // Lists names without their path, folders included, so leftovers of either kind are seen. A
    // folder that does not exist gives an empty list.
    QStringList aterEntries() const
    {
        return QDir(QDir(dir.path()).filePath(QStringLiteral("ATER"))).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }
};
