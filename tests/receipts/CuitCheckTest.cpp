/*
 * Runs cuitCheckDigitOk over a table of CUIT texts, each with the expected verdict and the reason
 * for it, which a failure prints after the text.
 */
#include "CuitCheck.h"

#include <gtest/gtest.h>

using namespace dvk;

namespace {

struct CuitCase {
    const char *cuit;
    bool ok;
    const char *why;
};

// The ten digits before the check digit weigh 5 4 3 2 7 6 5 4 3 2: 2000000006 sums to 10 + 12 =
// 22, remainder 0, and 2000000001 to 10 + 2 = 12, remainder 1.
const CuitCase cuitCases[] = {
    {"20123456786", true, "sum 148, remainder 5, digit 6"},
    {"20123456785", false, "one off the right digit"},
    {"20000000060", true, "remainder 0 expects 0"},
    {"20000000061", false, "remainder 0 never expects 11"},
    {"20000000019", true, "remainder 1 expects 9"},
    {"20000000010", false, "remainder 1 never expects 10 or 0"},
    {"", true, "blank reads as 0"},
    {"             ", true, "all blanks read as 0"},
    {"19", true, "short: read as 00-00000001-9"},
    {"10", false, "short: read as 00-00000001-0"},
    {"020123456786", true, "a leading zero does not count"},
    {" 20123456786", true, "blanks around the digits are ignored"},
    {"120123456786", false, "twelve digits do not fit NN-NNNNNNNN-N"},
    {"20-12345678-6", false, "dashes are not held in the field"},
    {"2012345678A", false, "a letter is not a digit"},
};

} // namespace

TEST(CuitCheck, CheckDigitRule)
{
    for (const CuitCase &c : cuitCases)
        EXPECT_EQ(cuitCheckDigitOk(QString::fromLatin1(c.cuit)), c.ok) << '"' << c.cuit << "\": " << c.why;
}
