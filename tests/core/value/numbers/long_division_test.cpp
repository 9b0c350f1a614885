#include "core/value/numbers/long_division.h"

#include <gtest/gtest.h>

#include <string>

namespace pelmora77::value {
namespace {

struct LongDivisionCase {
  const char* name;
  const char* divisor;
  const char* digits;  // brought down one at a time, from a remainder of "0"
  const char* quotient;
  const char* remainder;
};

// Short divisors take the 64-bit path, divisors of 19 digits and more the subtraction path;
// both must leave the same digits and remainder as the schoolbook division.
const LongDivisionCase kLongDivisionCases[] = {
    {"dividend below the divisor first", "7", "1234", "0176", "2"},
    {"zero brought into a zero remainder", "7", "0", "0", "0"},
    {"leading zeros of the dividend", "3", "0009", "0003", "0"},
    {"nine is the largest digit", "1", "99", "99", "0"},
    {"remainder just below the divisor", "10", "199", "019", "9"},
    {"eighteen-digit divisor at the top of 64 bits", "999999999999999999", "9999999999999999999",
     "0000000000000000010", "9"},
    {"nineteen-digit divisor", "1000000000000000000", "25000000000000000007",
     "00000000000000000025", "7"},
    {"long divisor, remainder kept", "12345678901234567890", "987654321098765432109876",
     "000000000000000000080000", "9000000000909876"},
};

TEST(LongDivisionStepTest, BringsDigitsDownLikeSchoolbookDivision) {
  for (const LongDivisionCase& c : kLongDivisionCases) {
    SCOPED_TRACE(c.name);
    LongDivisionState state;
    state.divisor = c.divisor;
    for (const char* d = c.digits; *d != '\0'; ++d) {
      long_division_step(state, *d);
      EXPECT_LT(state.remainder.size(), state.divisor.size() + 1);
      EXPECT_TRUE(state.remainder == "0" || state.remainder.front() != '0') << state.remainder;
    }
    EXPECT_EQ(state.quotient, c.quotient);
    EXPECT_EQ(state.remainder, c.remainder);
    EXPECT_EQ(state.divisor, c.divisor);
  }
}

TEST(LongDivisionStepTest, ContinuesAQuotientItWasGiven) {
  LongDivisionState state;
  state.divisor = "4";
  state.remainder = "3";
  state.quotient = "12";
  long_division_step(state, '0');  // 30 / 4
  EXPECT_EQ(state.quotient, "127");
  EXPECT_EQ(state.remainder, "2");
}

}  // namespace
}  // namespace pelmora77::value
