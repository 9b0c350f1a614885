#include "core/value/numbers/decimal.h"
#include "core/value/numbers/decimal_internal.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace pelmora77::value {
namespace {

constexpr RoundingMode kHalfUp = RoundingMode::half_up;
constexpr RoundingMode kHalfDown = RoundingMode::half_down;

Decimal dec(const std::string& text) {
  Decimal value;
  if (!parse_decimal(text.data(), text.size(), value)) ADD_FAILURE() << "unparsable " << text;
  return value;
}

Decimal raw(bool negative, std::string digits, uint32_t scale) {
  Decimal value;
  value.negative = negative;
  value.set_digits(std::move(digits));
  value.scale = scale;
  return value;
}

// A recognisable value that a failed operation must leave in its output.
Decimal untouched() { return raw(true, "4242", 2); }

bool same(const Decimal& a, const Decimal& b) {
  return a.negative == b.negative && a.digits() == b.digits() && a.scale == b.scale;
}

std::string repeat(char c, std::size_t count) { return std::string(count, c); }

// "1" followed by `zeros` zeros.
std::string power_of_ten(std::size_t zeros) { return "1" + repeat('0', zeros); }

const std::string kNines4096 = repeat('9', 4096);
// 10^-4096: the smallest magnitude; its text has 4097 digits, so it is built, not parsed.
const Decimal kTiny = raw(false, "1", 4096);
const std::string kTinyText = "0." + repeat('0', 4095) + "1";

// An operand of a table row: a text to parse or a decimal built directly.
struct Num {
  Num(const char* text) : value(dec(text)), label(text) {}
  Num(const std::string& text) : value(dec(text)), label(text.substr(0, 30)) {}
  Num(const Decimal& built) : value(built), label("(built " + built.digits().substr(0, 20) + ")") {}
  Decimal value;
  std::string label;
};
const std::string kThirds27 = repeat('3', 27);

TEST(Decimal, Parsing) {
  struct Case {
    std::string text;
    std::string formatted;  // empty: the text is rejected
  };
  const std::vector<Case> cases = {
      {"+1", "1"},
      {"-0", "0"},
      {"-0.00", "0"},
      {"007.50", "7.5"},
      {"-12.340", "-12.34"},
      {"0.05", "0.05"},
      {"100", "100"},
      {"1.", ""},
      {".5", ""},
      {" 1", ""},
      {"1 ", ""},
      {"1e3", ""},
      {"+", ""},
      {"-", ""},
      {"", ""},
      {"1,000", ""},
      {"--1", ""},
      {"1.2.3", ""},
      {"-.5", ""},
      {"+-1", ""},
      {kNines4096, kNines4096},
      {repeat('9', 4097), ""},
      {"0." + repeat('0', 4094) + "1", "0." + repeat('0', 4094) + "1"},
      {kTinyText, ""},
      {"0." + repeat('0', 5000), ""},
  };
  for (const Case& c : cases) {
    Decimal out = untouched();
    const bool ok = parse_decimal(c.text.data(), c.text.size(), out);
    EXPECT_EQ(ok, !c.formatted.empty()) << c.text.substr(0, 40);
    EXPECT_EQ(format_decimal(out), ok ? c.formatted : format_decimal(untouched()));
  }
  EXPECT_TRUE(same(dec("-0.00"), Decimal{}));
  EXPECT_TRUE(same(dec("007.50"), raw(false, "75", 1)));
  EXPECT_TRUE(same(dec("0.05"), raw(false, "5", 2)));
}

TEST(Decimal, Formatting) {
  struct Case {
    Decimal value;
    std::string text;
  };
  const std::vector<Case> cases = {
      {raw(false, "1500", 3), "1.500"},
      {raw(false, "0", 2), "0.00"},
      {raw(true, "0", 0), "0"},
      {raw(true, "000", 1), "0.0"},
      {raw(false, "5", 3), "0.005"},
      {raw(true, "00150", 2), "-1.50"},
      {raw(false, "0042", 0), "42"},
      {raw(true, "15", 2), "-0.15"},
      {raw(false, "", 0), ""},
      {raw(false, "1a", 0), ""},
      {raw(false, "-1", 0), ""},
      {raw(false, "1", 4097), ""},
      {raw(false, repeat('1', 4097), 0), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_decimal(c.value), c.text) << c.value.digits() << " scale " << c.value.scale;
  }
}

TEST(Decimal, Validation) {
  Decimal out = untouched();
  ASSERT_TRUE(validate_decimal(raw(true, "00100", 2), out, true));
  EXPECT_TRUE(same(out, raw(true, "1", 0)));
  ASSERT_TRUE(validate_decimal(raw(true, "00100", 2), out, false));
  EXPECT_TRUE(same(out, raw(true, "100", 2)));
  ASSERT_TRUE(validate_decimal_strict(raw(true, "000", 3), out));
  EXPECT_TRUE(same(out, Decimal{}));
  ASSERT_TRUE(validate_decimal(raw(true, "000", 3), out, false));
  EXPECT_TRUE(same(out, raw(false, "0", 3)));
  out = untouched();
  EXPECT_FALSE(validate_decimal(raw(false, "", 0), out, true));
  EXPECT_FALSE(validate_decimal(raw(false, "1", 4097), out, true));
  EXPECT_TRUE(same(out, untouched()));

  Decimal scratch;
  const Decimal normalised = raw(true, "15", 1);
  EXPECT_EQ(normalize_decimal(normalised, scratch), &normalised);
  const Decimal padded = raw(true, "150", 2);
  ASSERT_EQ(normalize_decimal(padded, scratch), &scratch);
  EXPECT_TRUE(same(scratch, normalised));
  EXPECT_EQ(normalize_decimal(raw(false, "1x", 0), scratch), nullptr);
  EXPECT_EQ(normalize_decimal(raw(false, "1", 5000), scratch), nullptr);

  Decimal value = raw(false, "0120", 2);
  Decimal target;
  ASSERT_TRUE(normalize_decimal_in_place(value, target));
  EXPECT_TRUE(same(target, raw(false, "12", 1)));
  ASSERT_TRUE(normalize_decimal_in_place(target, target));
  EXPECT_TRUE(same(target, raw(false, "12", 1)));

  EXPECT_TRUE(decimal_is_zero(raw(true, "000", 2)));
  EXPECT_FALSE(decimal_is_zero(raw(false, "001", 0)));
}

TEST(Decimal, DigitStringHelpers) {
  EXPECT_EQ(compare_digit_strings("99", 2, "100", 3), -1);
  EXPECT_EQ(compare_digit_strings("123", 3, "122", 3), 1);
  EXPECT_EQ(compare_digit_strings("123", 3, "123", 3), 0);
  EXPECT_EQ(subtract_digit_strings("1000", 4, "1", 1), "999");
  EXPECT_EQ(subtract_digit_strings("1000", 4, "999", 3), "1");
  EXPECT_EQ(subtract_digit_strings("55", 2, "55", 2), "0");

  std::string digits = "199";
  ASSERT_TRUE(increment_digit_string(digits));
  EXPECT_EQ(digits, "200");
  digits = "99";
  ASSERT_TRUE(increment_digit_string(digits));
  EXPECT_EQ(digits, "100");
  digits = kNines4096;
  EXPECT_FALSE(increment_digit_string(digits));
  EXPECT_EQ(digits, kNines4096);

  std::string scratch;
  std::string_view view;
  const Decimal one_and_half = raw(false, "15", 1);
  ASSERT_TRUE(decimal_digits_at_scale(one_and_half, 3, scratch, view));
  EXPECT_EQ(view, "1500");
  ASSERT_TRUE(decimal_digits_at_scale(one_and_half, 1, scratch, view));
  EXPECT_EQ(view, "15");
  EXPECT_FALSE(decimal_digits_at_scale(raw(false, "15", 2), 1, scratch, view));
  EXPECT_FALSE(decimal_digits_at_scale(raw(false, "1", 0), 4096, scratch, view));
  ASSERT_TRUE(decimal_digits_at_scale(raw(false, "1", 0), 4095, scratch, view));
  EXPECT_EQ(view.size(), 4096u);
  // Zero needs no padding, so it aligns to any scale.
  const Decimal zero;
  ASSERT_TRUE(decimal_digits_at_scale(zero, 4096, scratch, view));
  EXPECT_EQ(view, "0");
}

TEST(Decimal, Comparison) {
  struct Case {
    Num a, b;
    int expected;
  };
  const std::vector<Case> cases = {
      {"-0.5", "0", -1},
      {"1.10", "1.1", 0},
      {"2", "10", -1},
      {"-2", "-10", 1},
      {"0.05", "0.5", -1},
      {"100", "100.5", -1},
      {"100.5", "100", 1},
      {"0", "-0", 0},
      {"0", "0.001", -1},
      {"-0.001", "0", -1},
      {"7", "-7", 1},
      {"123.45", "123.45", 0},
      {"0.0012", "0.0011", 1},
      // Both sides differ only beyond what one scale can hold; they must not compare equal.
      {"1", kTiny, 1},
      {"-1", raw(true, "1", 4096), -1},
      {kTiny, "1", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decimal_compare(c.a.value, c.b.value), c.expected)
        << c.a.label << " vs " << c.b.label;
  }
  EXPECT_EQ(decimal_compare(raw(false, "1x", 0), dec("5")), 0);
  EXPECT_EQ(decimal_compare(raw(false, "0150", 2), raw(false, "15", 1)), 0);
}

enum class Op { add, subtract, multiply, divide, remainder };

// Runs an operation and describes its outcome: the formatted result, "fail" for a false result
// or status 2, "by-zero" for status 1. Checks that a failure leaves the output untouched.
std::string run(Op op, const Decimal& a, const Decimal& b) {
  Decimal out = untouched();
  DecimalStatus status = DecimalStatus::failed;
  const auto as_status = [](bool ok) { return ok ? DecimalStatus::ok : DecimalStatus::failed; };
  switch (op) {
    case Op::add:
      status = as_status(decimal_add(a, b, out));
      break;
    case Op::subtract:
      status = as_status(decimal_subtract(a, b, out));
      break;
    case Op::multiply:
      status = as_status(decimal_multiply(a, b, out));
      break;
    case Op::divide:
      status = decimal_divide(a, b, out);
      break;
    case Op::remainder:
      status = decimal_remainder(a, b, out);
      break;
  }
  if (status != DecimalStatus::ok) {
    EXPECT_TRUE(same(out, untouched()));
    return status == DecimalStatus::division_by_zero ? "by-zero" : "fail";
  }
  Decimal check;
  EXPECT_EQ(normalize_decimal(out, check), &out) << "result not normalised";
  return format_decimal(out);
}

struct ArithmeticCase {
  Op op;
  Num a, b;
  std::string expected;
};

void run_cases(const std::vector<ArithmeticCase>& cases) {
  for (const ArithmeticCase& c : cases) {
    EXPECT_EQ(run(c.op, c.a.value, c.b.value), c.expected)
        << c.a.label << " op " << int(c.op) << " " << c.b.label;
  }
}

TEST(Decimal, AdditionAndSubtraction) {
  run_cases({
      {Op::add, "0.1", "0.2", "0.3"},
      {Op::add, "1.50", "1.50", "3"},
      {Op::subtract, "5", "5", "0"},
      {Op::add, "-1.5", "0.5", "-1"},
      {Op::add, "0.5", "-1.5", "-1"},
      {Op::add, "99.99", "0.01", "100"},
      {Op::add, "-99.99", "-0.01", "-100"},
      {Op::subtract, "-7", "-7", "0"},
      {Op::subtract, "0", "5", "-5"},
      {Op::subtract, "5", "0", "5"},
      {Op::subtract, "1", "0.001", "0.999"},
      {Op::subtract, "0.001", "1", "-0.999"},
      {Op::add, "123456789012345678901234567890", "987654321098765432109876543210",
       "1111111110111111111011111111100"},
      {Op::add, "0", kTiny, kTinyText},
      {Op::add, kTiny, kTiny, "0." + repeat('0', 4095) + "2"},
      {Op::add, "1", kTiny, "fail"},
      {Op::add, kNines4096, "1", "fail"},
      {Op::subtract, kNines4096, "-1", "fail"},
      {Op::add, repeat('9', 4095), "1", power_of_ten(4095)},
      {Op::subtract, kNines4096, kNines4096, "0"},
  });
  Decimal out = untouched();
  EXPECT_FALSE(decimal_add(raw(false, "1 ", 0), dec("1"), out));
  EXPECT_TRUE(same(out, untouched()));
  const Decimal sum = dec("1.50");
  ASSERT_TRUE(decimal_add(sum, sum, out));
  EXPECT_TRUE(same(out, raw(false, "3", 0)));
}

TEST(Decimal, Multiplication) {
  const std::string half_bound = repeat('7', 2048);
  run_cases({
      {Op::multiply, "1.5", "1.5", "2.25"},
      {Op::multiply, "-2", "3", "-6"},
      {Op::multiply, "-2", "-3", "6"},
      {Op::multiply, "0", "-5", "0"},
      {Op::multiply, "-0.1", "0.1", "-0.01"},
      {Op::multiply, "1.25", "0.8", "1"},
      {Op::multiply, "123456789", "987654321", "121932631112635269"},
      {Op::multiply, "99999999999999999999", "99999999999999999999",
       "9999999999999999999800000000000000000001"},
      {Op::multiply, half_bound, repeat('7', 2049), "fail"},
      {Op::multiply, kTiny, "0.1", "fail"},
  });
  // 2048 sevens squared: the largest product the bound allows, checked through a division.
  Decimal square;
  ASSERT_TRUE(decimal_multiply(dec(half_bound), dec(half_bound), square));
  EXPECT_EQ(square.digits().size(), 4096u);
  Decimal back;
  ASSERT_EQ(decimal_divide(square, dec(half_bound), back), DecimalStatus::ok);
  EXPECT_EQ(format_decimal(back), half_bound);
  // Output aliasing an operand.
  Decimal value = dec("-1.5");
  ASSERT_TRUE(decimal_multiply(value, value, value));
  EXPECT_EQ(format_decimal(value), "2.25");
}

// Values of up to 18 digits are worked in 64-bit integers, longer ones as digit strings: results
// on both sides of that edge, and operands that only cross it once brought to a common scale.
TEST(Decimal, ResultsAcrossTheMachineWidth) {
  const std::string nines18 = repeat('9', 18);
  run_cases({
      {Op::add, nines18, "1", power_of_ten(18)},
      {Op::subtract, "-" + nines18, "1", "-" + power_of_ten(18)},
      {Op::add, nines18, nines18, "1" + repeat('9', 17) + "8"},
      {Op::add, repeat('9', 19), "1", power_of_ten(19)},
      {Op::add, "0." + repeat('0', 17) + "1", "1", "1." + repeat('0', 17) + "1"},
      {Op::add, "0." + repeat('0', 18) + "1", "1", "1." + repeat('0', 18) + "1"},
      {Op::add, "12345678901234567.8", "0.01", "12345678901234567.81"},
      {Op::subtract, "0.30", "0.1", "0.2"},
      {Op::subtract, "1.000000000000000001", "1.000000000000000001", "0"},
      {Op::add, "-0.000000000000000005", "0.000000000000000005", "0"},
      {Op::multiply, "999999999", "999999999", "999999998000000001"},
      {Op::multiply, "9999999999", "999999999", "9999999989000000001"},
      {Op::multiply, "-0.5", "0.2", "-0.1"},
      {Op::multiply, "0.000000001", "0.000000001", "0.000000000000000001"},
      {Op::multiply, "0.0000000001", "0.0000000001", "0." + repeat('0', 19) + "1"},
  });
}

// Short operands are added without first normalising them: leading and trailing zeros, a signed
// zero and a bad character in any of the first sixteen places must give what the digit path gives.
TEST(Decimal, ShortOperandsOutOfNormalForm) {
  struct Case {
    Decimal a;
    Decimal b;
    const char* sum;  // nullptr: the addition fails and leaves its output alone
  };
  const Case cases[] = {
      {raw(false, "000012", 1), raw(false, "10", 1), "2.2"},
      {raw(true, "0", 3), raw(false, "0", 0), "0"},
      {raw(true, "0", 0), raw(true, "0", 2), "0"},
      {raw(false, "1500", 3), raw(true, "0500", 3), "1"},
      {raw(false, "1234567890123456", 2), raw(false, "1", 2), "12345678901234.57"},
      {raw(false, "12345678x0", 2), raw(false, "1", 0), nullptr},
      {raw(false, "1234567/90", 2), raw(false, "1", 0), nullptr},
      {raw(false, "123456789012345:", 0), raw(false, "1", 0), nullptr},
      {raw(false, "", 0), raw(false, "1", 0), nullptr},
      {raw(false, "1", kMaxDecimalScale + 1), raw(false, "1", 0), nullptr},
  };
  for (const Case& c : cases) {
    Decimal out = untouched();
    const bool ok = decimal_add(c.a, c.b, out);
    if (c.sum == nullptr) {
      EXPECT_FALSE(ok) << c.a.digits();
      EXPECT_TRUE(same(out, untouched())) << c.a.digits();
      continue;
    }
    ASSERT_TRUE(ok) << c.a.digits();
    EXPECT_EQ(format_decimal(out), c.sum) << c.a.digits();
    Decimal expected;
    ASSERT_TRUE(validate_decimal(out, expected, true));
    EXPECT_TRUE(same(out, expected)) << "result not normalised: " << c.a.digits();
  }
}

TEST(Decimal, Division) {
  run_cases({
      {Op::divide, "10", "4", "2.5"},
      {Op::divide, "1", "3", "0." + kThirds27},
      {Op::divide, "2", "3", "0." + repeat('6', 27)},
      {Op::divide, "-1", "3", "-0." + kThirds27},
      {Op::divide, "1", "-3", "-0." + kThirds27},
      {Op::divide, "100", "7", "14.285714285714285714285714285"},
      {Op::divide, "1", "7", "0.142857142857142857142857142"},
      {Op::divide, "0.001", "3", "0.000" + repeat('3', 33)},
      {Op::divide, "1", "0", "by-zero"},
      {Op::divide, "0", "0", "by-zero"},
      {Op::divide, "0", "5", "0"},
      {Op::divide, "1", "8", "0.125"},
      {Op::divide, "1", "0.5", "2"},
      {Op::divide, "0.3", "0.1", "3"},
      {Op::divide, "7", "-2", "-3.5"},
      {Op::divide, "-6", "-3", "2"},
      {Op::divide, "123456789012", "3", "41152263004"},
      {Op::divide, power_of_ten(4095), "2", "5" + repeat('0', 4094)},
      // Divisors beyond 18 digits.
      {Op::divide, "98765432109876543210987654321", "12345678901234567890",
       "8000000072.900000663470006037570054941"},
      {Op::divide, "-1", "3333333333333333333.3", "-0.000000000000000000300000000000000000003"},
      // A 4096-digit dividend leaves no room for the fraction digits of a non-terminating
      // quotient.
      {Op::divide, power_of_ten(4095), "3", "fail"},
      // Bringing both operands to one scale would cross the bound.
      {Op::divide, power_of_ten(4000), "0." + repeat('0', 199) + "1", "fail"},
  });
}

// Whole numbers divided on their magnitudes write decimal_divide's quotient; divisors from
// 10^18 on, and zero, are left to it.
TEST(Decimal, WholeNumberQuotients) {
  const int64_t numbers[] = {0,
                             1,
                             -1,
                             2,
                             3,
                             -3,
                             7,
                             10,
                             100,
                             -6,
                             999999999,
                             1000000007,
                             123456789012,
                             999999999999999999,
                             -999999999999999999,
                             INT64_MAX,
                             INT64_MIN};
  for (const int64_t a : numbers) {
    for (const int64_t b : numbers) {
      const std::string text = divide_whole_numbers(a, b);
      const uint64_t magnitude = b < 0 ? 0 - static_cast<uint64_t>(b) : static_cast<uint64_t>(b);
      if (b == 0 || magnitude >= 1000000000000000000ULL) {
        EXPECT_EQ(text, "") << a << " / " << b;
        continue;
      }
      EXPECT_EQ(text, run(Op::divide, dec(std::to_string(a)), dec(std::to_string(b))))
          << a << " / " << b;
    }
  }
}

TEST(Decimal, Remainder) {
  run_cases({
      {Op::remainder, "-7", "3", "-1"},
      {Op::remainder, "7", "-3", "1"},
      {Op::remainder, "7", "3", "1"},
      {Op::remainder, "5.5", "2", "1.5"},
      {Op::remainder, "-6", "3", "0"},
      {Op::remainder, "1", "0", "by-zero"},
      {Op::remainder, "0", "0", "by-zero"},
      {Op::remainder, "0", "5", "0"},
      {Op::remainder, "1", "0.3", "0.1"},
      {Op::remainder, "10", "2.5", "0"},
      {Op::remainder, "2", "7", "2"},
      {Op::remainder, kNines4096, "10", "9"},
      {Op::remainder, "98765432109876543210987654321", "12345678901234567890",
       "11111119202098766241"},
      {Op::remainder, "-1", "3333333333333333333.3", "-1"},
      {Op::remainder, "1", kTiny, "fail"},
  });
  Decimal out;
  ASSERT_EQ(decimal_remainder(dec("-6"), dec("3"), out), DecimalStatus::ok);
  EXPECT_FALSE(out.negative);
}

TEST(Decimal, RoundingDecision) {
  struct Case {
    std::string dropped;
    RoundingMode mode;
    bool up;
  };
  const std::vector<Case> cases = {
      {"", kHalfUp, false},
      {"6", kHalfDown, true},
      {"4", kHalfUp, false},
      {"5", kHalfUp, true},
      {"5", kHalfDown, false},
      {"500", kHalfDown, false},
      {"5001", kHalfDown, true},
      {"49", kHalfUp, false},
      {"5", static_cast<RoundingMode>(7), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decimal_rounds_up(c.dropped.data(), c.dropped.size(), c.mode), c.up)
        << c.dropped << " mode " << static_cast<int>(c.mode);
  }
}

TEST(Decimal, Rounding) {
  struct Case {
    Num value;
    int64_t scale;
    RoundingMode mode;
    std::string expected;  // "fail" for a false result
  };
  const std::vector<Case> cases = {
      {"2.5", 0, kHalfUp, "3"},
      {"-2.5", 0, kHalfUp, "-3"},
      {"0.5", 0, kHalfUp, "1"},
      {"0.05", 0, kHalfUp, "0"},
      {"0.05", 1, kHalfUp, "0.1"},
      {"2.5", 0, kHalfDown, "2"},
      {"-2.5", 0, kHalfDown, "-2"},
      {"2.51", 0, kHalfDown, "3"},
      {"1.2951", 2, kHalfDown, "1.30"},
      {"9.995", 2, kHalfUp, "10.00"},
      {"-0.004", 2, kHalfUp, "0.00"},
      {"0.0051", 2, kHalfDown, "0.01"},
      {"1.5", 3, kHalfUp, "1.500"},
      {"-1.5", 1, kHalfUp, "-1.5"},
      {"0", 2, kHalfUp, "0.00"},
      {"1234", -2, kHalfUp, "1200"},
      {"1250", -2, kHalfUp, "1300"},
      {"1250", -2, kHalfDown, "1200"},
      {"-1250", -2, kHalfUp, "-1300"},
      {"45", -3, kHalfUp, "0"},
      {"45", -2, kHalfUp, "0"},
      {"50", -2, kHalfUp, "100"},
      {"-50", -2, kHalfDown, "0"},
      {"500", -3, kHalfUp, "1000"},
      {"12.345", -1, kHalfUp, "10"},
      {"15.5", -1, kHalfDown, "20"},
      {"987.6", -4096, kHalfUp, "0"},
      {"987.6", -4097, kHalfUp, "0"},
      {"987.6", 4097, kHalfUp, "fail"},
      {"1", 4095, kHalfUp, "1." + repeat('0', 4095)},
      {"1", 4096, kHalfUp, "fail"},
      {repeat('9', 4095) + ".9", 0, kHalfUp, power_of_ten(4095)},
      {kNines4096, -1, kHalfUp, "fail"},
      {kNines4096, -1, kHalfDown, "fail"},
      {repeat('9', 4095), -1, kHalfUp, power_of_ten(4095)},
      {kTiny, 4095, kHalfUp, "0." + repeat('0', 4095)},
  };
  for (const Case& c : cases) {
    Decimal out = untouched();
    const bool ok = decimal_round(c.value.value, c.scale, c.mode, out);
    EXPECT_EQ(ok ? format_decimal(out) : "fail", c.expected)
        << c.value.label << " to " << c.scale << " mode " << static_cast<int>(c.mode);
    if (!ok) {
      EXPECT_TRUE(same(out, untouched()));
    } else if (decimal_is_zero(out)) {
      EXPECT_FALSE(out.negative);
    }
  }
  Decimal out;
  ASSERT_TRUE(decimal_round_half_up(dec("-0.125"), 2, out));
  EXPECT_EQ(format_decimal(out), "-0.13");
}

TEST(Decimal, RoundingAnInvalidValueFailsAtEveryScale) {
  // Far below the bound every valid value rounds to zero; a malformed one must still fail
  // rather than pass as 0.
  for (const int64_t scale : {int64_t{-5000}, int64_t{-1}, int64_t{0}, int64_t{2}}) {
    Decimal out = untouched();
    EXPECT_FALSE(decimal_round(raw(false, "12x", 0), scale, kHalfUp, out)) << scale;
    EXPECT_TRUE(same(out, untouched()));
  }
}

}  // namespace
}  // namespace pelmora77::value
