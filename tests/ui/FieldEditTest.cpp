#include "ActiveWindow.h"
#include "FieldEdit.h"

#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace dvk;

TEST(FieldEdit, LettersCannotBeTypedIntoAnAmountNorACuit)
{
    QWidget window;
    auto *amount = new FieldEdit(FieldFormat::amount(14), FieldType::Decimal, &window);
    auto *cuit = new FieldEdit(FieldFormat::cuit(), FieldType::Text, &window);
    ASSERT_TRUE(showActive(window));
    amount->setFocus();
    QTest::keyClicks(amount, "12a3.4x5");
    EXPECT_EQ(amount->text(), "123.45");
    cuit->setFocus();
    QTest::keyClicks(cuit, "20ab123456786");
    EXPECT_EQ(cuit->value(), std::optional<FieldValue>(QString("20123456786")));
}
