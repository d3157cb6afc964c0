/*
 * Writes settings records to a fresh settings file, runs control on the shared state and checks
 * which registry data and file names it has set there. Expected paths are built from the current
 * directory, so the fixture moves into its temporary folder first. Records have to be stored
 * before control runs, and tables opened afterwards take the names it left in the state.
 */
#include "StoreFixture.h"

#include "Progress.h"

using namespace dvk;

namespace {

// One row of the settings table. In these tests the records marked \* and & are used, and one
// marked ? is passed over.
struct SettingsRecord {
    QString mark;
    double code;
    double year;
    QString name;
};

class ControlCases : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // The current directory belongs to the whole process, so it is kept here and put back in
        // TearDown. Otherwise later tests would run from this test's folder.
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        // Names as control leaves them when it finds nothing to set.
        for (TableId id : {TableId::Rubros, TableId::RubrosM, TableId::Recibos, TableId::RecibosM,
                           TableId::Periodos, TableId::BaseCuit})
            state.setFileName(id, QString());
        state.setFileName(TableId::Dorvika, fileNames::settings());
    }
    void TearDown() override { QDir::setCurrent(previous); }

    // Adds to whatever the settings file already holds. A failed assertion leaves only this
    // helper, not the test that called it.
    void store(const std::vector<SettingsRecord> &records)
    {
        Session s(state);
        Table &t = opened(s, TableId::Dorvika);
        for (const SettingsRecord &r : records) {
            // Cleared for each record so that no value is carried over from the one before.
            t.clearBuffer();
            t.buffer().setText("DORVIKA", r.mark);
            t.buffer().setReal("CODIGO", r.code);
            t.buffer().setReal("ANO", r.year);
            t.buffer().setText("REGISTRO", r.name);
            ASSERT_TRUE(t.add().isDone());
        }
    }

    QString folder() const { return QDir::currentPath(); }
    QString previous;
};

} // namespace

TEST_F(ControlCases, UsualSettingsNameBothReceiptFilesEachFromItsYear)
{
    store({{"*", 1234, 2021, "Registro Seccional Paraná N° 1"}, {"&", 32001, 2021, "Registro Motos"}});
    ASSERT_TRUE(control(state).opened());
    EXPECT_EQ(state.codReg(), 1234);
    EXPECT_EQ(state.nombreRegistro(), QString::fromUtf8("Registro Seccional Paraná N° 1"));
    EXPECT_EQ(state.workingYear(), 2021);
    EXPECT_EQ(state.workingFolder(), folder());
    EXPECT_EQ(state.fileName(TableId::Recibos), folder() + "/AUTOS/SELLADOS/REC2021.DVK");
    EXPECT_EQ(state.fileName(TableId::RecibosM), folder() + "/MOTOS/SELLADOS/REC2021.DVK");
    EXPECT_EQ(state.fileName(TableId::Periodos), folder() + "/General/Peri2021.DVK");
    EXPECT_EQ(state.fileName(TableId::Rubros), folder() + "/General/Rubros.DVK");
    // Both kinds of vehicle share one Rubros file, while their receipts are kept apart.
    EXPECT_EQ(state.fileName(TableId::RubrosM), state.fileName(TableId::Rubros));
    EXPECT_EQ(state.fileName(TableId::BaseCuit), folder() + "/General/BaseCuit.DVK");
}

TEST_F(ControlCases, CodeDecidesTheReceiptFile)
{
    struct Case {
        double code;
        bool car;
        int codReg;
    };
    // Codes up to 32000 name the AUTOS file and those from 32001 the MOTOS one. The fraction is
    // dropped before comparing: 32000.9 becomes 32000 and stays on the AUTOS side.
    for (const Case c : {Case{32000, true, 32000}, Case{32001, false, 32001}, Case{1234.9, true, 1234},
                         Case{32000.9, true, 32000}}) {
        SCOPED_TRACE(c.code);
        // Without removing the file, store would add a second record to it. The two names are
        // cleared as well, or one set in the previous round could pass for a result of this one.
        QFile::remove(fileNames::settings());
        state.setFileName(TableId::Recibos, QString());
        state.setFileName(TableId::RecibosM, QString());
        store({{"*", c.code, 2026, "R"}});
        ASSERT_TRUE(control(state).opened());
        EXPECT_EQ(state.codReg(), c.codReg);
        EXPECT_EQ(state.fileName(TableId::Recibos).isEmpty(), !c.car);
        EXPECT_EQ(state.fileName(TableId::RecibosM).isEmpty(), c.car);
    }
}

TEST_F(ControlCases, SecondRecordNamesItsFilesButNotTheRegistry)
{
    // Sixty characters, the last ten different, so the result shows that the first fifty are the
    // ones kept.
    const QString sixty = QString(50, 'N') + QString(10, 'X');
    // Years and codes differ in every record to show where each result came from. If the third one
    // were used, the working year would be 2030.
    store({{"*", 500, 2025, sixty}, {"&", 32005, 2026, "Motos"}, {"?", 600, 2030, "Ignorado"}});
    ASSERT_TRUE(control(state).opened());
    EXPECT_EQ(state.nombreRegistro(), QString(50, 'N'));
    EXPECT_EQ(state.codReg(), 500);
    EXPECT_EQ(state.fileName(TableId::Recibos), folder() + "/AUTOS/SELLADOS/REC2025.DVK");
    EXPECT_EQ(state.fileName(TableId::RecibosM), folder() + "/MOTOS/SELLADOS/REC2026.DVK");
    // Periods and the working year come from the record read last of the two.
    EXPECT_EQ(state.fileName(TableId::Periodos), folder() + "/General/Peri2026.DVK");
    EXPECT_EQ(state.workingYear(), 2026);
}

TEST_F(ControlCases, BothCodesOnOneSideNameOnlyThatFile)
{
    // Both codes fall on the AUTOS side, so the second record replaces the name set by the first:
    // 2027 wins over 2026, and the MOTOS name stays empty.
    store({{"*", 100, 2026, "A"}, {"&", 200, 2027, "B"}});
    ASSERT_TRUE(control(state).opened());
    EXPECT_EQ(state.fileName(TableId::Recibos), folder() + "/AUTOS/SELLADOS/REC2027.DVK");
    EXPECT_TRUE(state.fileName(TableId::RecibosM).isEmpty());
}

TEST_F(ControlCases, EmptySettingsSetNothing)
{
    ASSERT_TRUE(control(state).opened());   // the missing settings file is created empty
    EXPECT_TRUE(QFile::exists(fileNames::settings()));
    EXPECT_EQ(state.codReg(), 0);
    EXPECT_TRUE(state.fileName(TableId::Recibos).isEmpty());
}

TEST_F(ControlCases, CancellingKeepsWhatWasSet)
{
    // Refuses to go on at the first advance, after keeping the total it was told.
    struct CancelAfterFirst : Progress {
        void setTotal(std::int64_t t) override { total = t; }
        bool advance(std::int64_t) override { return false; }
        std::int64_t total = 0;
    } progress;
    store({{"*", 100, 2026, "Autos"}, {"&", 32100, 2026, "Motos"}});
    // Cancelling is not a failure: control still reports opened. The first record has been applied
    // by then and the second has not, so only the AUTOS receipts have a name.
    ASSERT_TRUE(control(state, &progress).opened());
    EXPECT_EQ(progress.total, 2);
    EXPECT_EQ(state.codReg(), 100);
    EXPECT_FALSE(state.fileName(TableId::Recibos).isEmpty());
    EXPECT_TRUE(state.fileName(TableId::RecibosM).isEmpty());
}

TEST_F(ControlCases, NewYearOpensNewFilesWhileOpenTablesKeepTheirs)
{
    store({{"*", 100, 2026, "Autos"}});
    ASSERT_TRUE(control(state).opened());
    // This session stays open across the second control, to show that a table already open keeps
    // its file when the state's name changes.
    Session before(state);
    Table &old = opened(before, TableId::Recibos);
    {
        Session s(state);
        Table &settings = opened(s, TableId::Dorvika);
        settings.buffer().setText("DORVIKA", "*");
        // The whole record is fetched before the year is changed, so put writes the other fields
        // back as they were.
        ASSERT_TRUE(settings.fetch("x_Id").isDone());
        settings.buffer().setReal("ANO", 2027);
        ASSERT_TRUE(settings.put().isDone());
    }
    ASSERT_TRUE(control(state).opened());
    Session after(state);
    Table &fresh = opened(after, TableId::Recibos);
    EXPECT_TRUE(old.fileName().endsWith("REC2026.DVK"));
    EXPECT_TRUE(fresh.fileName().endsWith("REC2027.DVK"));
    // Opening creates the new year's file, and it starts without receipts.
    EXPECT_EQ(fresh.count(), 0);
    EXPECT_TRUE(QFile::exists(folder() + "/AUTOS/SELLADOS/REC2027.DVK"));
}
