#pragma once

#include "Control.h"
#include "PgTestServer.h"
#include "ProgramState.h"
#include "Session.h"
#include "Table.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// A working folder with the installation's folders and one owner key.
class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char *sub : {"General", "AUTOS/SELLADOS", "MOTOS/SELLADOS", "ATER", "fondos"})
            ASSERT_TRUE(QDir(dir.path()).mkpath(QString::fromLatin1(sub)));
        state.setOwnerKey(QStringLiteral("sha256:test:key"));
        state.setFileName(dvk::TableId::Rubros, path("General/Rubros.DVK"));
        state.setFileName(dvk::TableId::RubrosM, path("General/Rubros.DVK"));
        state.setFileName(dvk::TableId::Recibos, path("AUTOS/SELLADOS/REC2026.DVK"));
        state.setFileName(dvk::TableId::RecibosM, path("MOTOS/SELLADOS/REC2026.DVK"));
        state.setFileName(dvk::TableId::Periodos, path("General/Peri2026.DVK"));
        state.setFileName(dvk::TableId::BaseCuit, path("General/BaseCuit.DVK"));
        state.setFileName(dvk::TableId::Dorvika, path("General/DORVIKA.TPS"));
    }

    QString path(const QString &relative) const { return QDir(dir.path()).filePath(relative); }

    dvk::Table &opened(dvk::Session &session, dvk::TableId id)
    {
        const dvk::OpenOutcome outcome = session.open(id);
        EXPECT_TRUE(outcome.opened());
        EXPECT_TRUE(outcome.messages.empty());
        return session.table(id);
    }

    QTemporaryDir dir;
    dvk::ProgramState state;
};

// An engine the table layer's tests run on: where it keeps the tables of a
// working folder, made fresh for one test; empty for the folder itself.
// A table's location is then that place, "#", and the file's place in the folder.
struct StoreEngine {
    const char *name;
    QString (*place)();
};

inline const std::vector<StoreEngine> &storeEngines()
{
    static const std::vector<StoreEngine> engines{
        {"Sqlite", [] { return QString(); }},
        {"Postgres", [] { return pgtest::freshDatabase(); }},
    };
    return engines;
}

inline void PrintTo(const StoreEngine &engine, std::ostream *out)
{
    *out << engine.name;
}

inline std::string engineName(const ::testing::TestParamInfo<StoreEngine> &info)
{
    return info.param.name;
}

// The working folder with every table placed by the engine under test.
class EngineFixture : public StoreFixture, public ::testing::WithParamInterface<StoreEngine> {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        place = GetParam().place();
        if (place.isEmpty())
            return;
        for (dvk::TableId id : dvk::allTables)
            state.setFileName(id, place + QLatin1Char('#') + QDir(dir.path()).relativeFilePath(state.fileName(id)));
    }

    QString place;   // the engine's place for the folder, empty for the folder itself
};

// Runs a suite of EngineFixture tests on every engine.
#define DVK_ON_EVERY_ENGINE(suite) \
    INSTANTIATE_TEST_SUITE_P(Engines, suite, ::testing::ValuesIn(storeEngines()), engineName)
