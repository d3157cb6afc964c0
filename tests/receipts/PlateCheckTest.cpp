/*
 * Checks that plateSetFor picks the car or motorcycle set from competence and registry code, and
 * that plateFormatOk matches a plate against the patterns of one set. Both tests walk a table and
 * print the failing case.
 */
#include "PlateCheck.h"

#include <gtest/gtest.h>

using namespace dvk;

namespace {

struct PlateCase {
    const char *plate;   // UTF-8
    PlateSet set;
    bool ok;
};

constexpr PlateSet car = PlateSet::Cars;
constexpr PlateSet moto = PlateSet::Motorcycles;

// A trailing blank passes and a leading one does not; small letters, accented letters and an empty
// plate fail.
const PlateCase plateCases[] = {
    {"A1234567", car, true},   {"ABC123", car, true},    {"AB123CD", car, true},
    {"abc123", car, false},    {"A123456", car, false},  {"AB123CDE", car, false},
    {" ABC123", car, false},   {"", car, false},         {"ABC123 ", car, true},
    {"ABÑ123", car, false},    {"ÁBC123", car, false},   {"123ABC", car, false},
    {"ABC1234", car, false},   {"A12345678", car, false},
    {"123ABC", moto, true},    {"A123BCD", moto, true},  {"A123BCDE", moto, false},
    {"ABC123", moto, false},   {"AB123CD", moto, false}, {" 123ABC", moto, false},
    {"", moto, false},         {"123abc", moto, false},
};

} // namespace

TEST(PlateCheck, PatternsOfEachSet)
{
    for (const PlateCase &c : plateCases)
        EXPECT_EQ(plateFormatOk(QString::fromUtf8(c.plate), c.set), c.ok)
            << '"' << c.plate << "\" in the " << (c.set == car ? "car" : "motorcycle") << " set";
}

TEST(PlateCheck, SetByCompetenceAndRegistryCode)
{
    struct Case {
        Competence competence;
        double code;
        PlateSet set;
    };
    // Code 30000 is the limit for cars: 29999.99 still gives the car set, 30000 the motorcycle
    // set. Motorcycles have their own set at a low code too.
    const Case cases[] = {
        {Competence::Cars, 1234, car},          {Competence::Cars, 29999.99, car},
        {Competence::Cars, 30000, moto},        {Competence::Cars, 31000, moto},
        {Competence::Motorcycles, 1234, moto},  {Competence::Motorcycles, 33000, moto},
    };
    for (const Case &c : cases)
        EXPECT_EQ(plateSetFor(c.competence, c.code), c.set) << "code " << c.code;
}
