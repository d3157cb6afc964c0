#include "PeriodRecord.h"
#include "SettingsRecord.h"
#include "StoreFixture.h"

using namespace dvk;

namespace {

class RecordReaders : public StoreFixture {};

} // namespace

// What a record read before leaves in the buffer must never pass for the
// record asked for: a settings record not found reads as empty, a period not
// found as its year and number alone.
TEST_F(RecordReaders, ARecordNotFoundLeavesNothingOfTheOneReadBefore)
{
    Session s(state);
    Table &settings = opened(s, TableId::Dorvika);
    settings.clearBuffer();
    settings.buffer().setText(field::settings::DORVIKA, QStringLiteral("*"));
    settings.buffer().setDecimal(field::settings::VALORFOJA, Decimal::fromCents(1500));
    ASSERT_TRUE(settings.add().isDone());

    ASSERT_TRUE(readSettingsRecord(settings, Competence::Cars).isDone());
    EXPECT_EQ(settings.buffer().decimal(field::settings::VALORFOJA), Decimal::fromCents(1500));
    EXPECT_TRUE(readSettingsRecord(settings, Competence::Motorcycles).isMissing());
    EXPECT_EQ(settings.buffer().text(field::settings::DORVIKA), QString());
    EXPECT_EQ(settings.buffer().decimal(field::settings::VALORFOJA), Decimal());

    Table &periods = opened(s, TableId::Periodos);
    periods.clearBuffer();
    periods.buffer().setReal(field::period::ANIO, 2026);
    periods.buffer().setInteger(field::period::SEMANA, 3);
    periods.buffer().setDate(field::period::FECHADESDE, Date::fromYmd(2026, 1, 12));
    ASSERT_TRUE(periods.add().isDone());

    ASSERT_TRUE(readPeriod(periods, 2026, 3).isDone());
    EXPECT_EQ(periods.buffer().date(field::period::FECHADESDE), Date::fromYmd(2026, 1, 12));
    EXPECT_TRUE(readPeriod(periods, 2026, 4).isMissing());
    EXPECT_EQ(periods.buffer().real(field::period::ANIO), 2026);
    EXPECT_EQ(periods.buffer().integer(field::period::SEMANA), 4);
    EXPECT_TRUE(periods.buffer().date(field::period::FECHADESDE).isNull());
}
