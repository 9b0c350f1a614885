// The two forms of a decimal's digits: a value held as a 64-bit integer must give exactly the
// bytes, results and failures of the same value held as digit text, for every operation.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/value/numbers/decimal.h"
#include "core/value/numbers/decimal_internal.h"

namespace pelmora77::value {
namespace {

constexpr uint64_t kMaxMagnitude = std::numeric_limits<uint64_t>::max();

uint64_t form_power_of_ten(uint32_t exponent) {
  uint64_t power = 1;
  for (uint32_t i = 0; i < exponent; ++i) power *= 10;
  return power;
}

// The text an unsigned 64-bit integer has: such a text must be held as the integer.
bool form_is_canonical_integer(const std::string& digits) {
  if (digits.empty() || digits.size() > 20) return false;
  if (digits.size() > 1 && digits.front() == '0') return false;
  if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
  return digits.size() < 20 || digits <= "18446744073709551615";
}

std::string form_describe(const Decimal& value) {
  return std::string(value.negative ? "-" : "+") + value.digits() + "e-" +
         std::to_string(value.scale);
}

bool form_same(const Decimal& a, const Decimal& b) {
  return a.negative == b.negative && a.digits() == b.digits() && a.scale == b.scale;
}

// Operands that probe the integer path where it is narrow: around 2^63 and 2^64, powers of ten
// and their neighbours, trailing zeros, zeros with a sign, scales near the bound and beyond it.
class FormOperands {
 public:
  explicit FormOperands(uint64_t seed) : random_(seed) {}

  Decimal next() {
    Decimal value(random_() % 2 == 0, std::to_string(magnitude()), scale());
    EXPECT_TRUE(DecimalForm::held_as_integer(value)) << form_describe(value);
    return value;
  }

 private:
  uint64_t below(uint64_t bound) { return random_() % bound; }

  uint64_t magnitude() {
    switch (below(9)) {
      case 0:
        return below(1000);
      case 1:
        return 0;
      case 2:
        return (uint64_t{1} << 63) - 1000 + below(2001);
      case 3:
        return kMaxMagnitude - below(1000);
      case 4: {
        const uint64_t power = form_power_of_ten(static_cast<uint32_t>(below(20)));
        return power - 1 + below(3);
      }
      case 5:
        return random_();
      case 6:
        return below(form_power_of_ten(static_cast<uint32_t>(1 + below(19))));
      case 7:
        return below(1000) * form_power_of_ten(static_cast<uint32_t>(below(17)));
      default:
        return (uint64_t{1} << 32) + below(1000);
    }
  }

  uint32_t scale() {
    switch (below(8)) {
      case 0:
      case 1:
        return 0;
      case 2:
        return static_cast<uint32_t>(1 + below(4));
      case 3:
        return static_cast<uint32_t>(15 + below(7));
      case 4:
        return static_cast<uint32_t>(22 + below(20));  // long fractions
      case 5:
        return static_cast<uint32_t>(4090 + below(7));
      case 6:
        return below(16) == 0 ? kMaxDecimalScale + 1 : 2;
      default:
        return static_cast<uint32_t>(below(3));
    }
  }

  std::mt19937_64 random_;
};

// Runs one operation on the operands as given and on copies held as text and checks that both
// give the same success, the same bytes and an untouched output on failure, and that a result
// whose text is an integer's is held as that integer.
template <typename Operation>
void form_expect_same(const char* name, const std::vector<Decimal>& operands, Operation operation) {
  std::vector<Decimal> as_text;
  for (const Decimal& operand : operands) as_text.push_back(DecimalForm::as_text(operand));
  const Decimal marker(true, "4242", 2);
  Decimal fast = marker;
  Decimal slow = marker;
  const auto fast_result = operation(operands, fast);
  const auto slow_result = operation(as_text, slow);
  std::string label = name;
  for (const Decimal& operand : operands) label += " " + form_describe(operand);
  ASSERT_EQ(fast_result, slow_result) << label;
  ASSERT_TRUE(form_same(fast, slow))
      << label << ": " << form_describe(fast) << " against " << form_describe(slow);
  if (form_is_canonical_integer(fast.digits())) {
    EXPECT_TRUE(DecimalForm::held_as_integer(fast)) << label;
  }
}

using FormOperandList = std::vector<Decimal>;

TEST(DecimalForm, IntegerPathMatchesDigitStringsOnRandomValues) {
  FormOperands operands(20261217);
  int fast_sums = 0;
  constexpr int kRounds = 5000;
  for (int round = 0; round < kRounds; ++round) {
    const Decimal a = operands.next();
    const Decimal b = operands.next();
    const FormOperandList pair = {a, b};
    form_expect_same("add", pair, [](const FormOperandList& v, Decimal& out) {
      return decimal_add(v[0], v[1], out);
    });
    form_expect_same("subtract", pair, [](const FormOperandList& v, Decimal& out) {
      return decimal_subtract(v[0], v[1], out);
    });
    form_expect_same("multiply", pair, [](const FormOperandList& v, Decimal& out) {
      return decimal_multiply(v[0], v[1], out);
    });
    form_expect_same("compare", pair, [](const FormOperandList& v, Decimal&) {
      return decimal_compare(v[0], v[1]);
    });
    form_expect_same("format", {a},
                     [](const FormOperandList& v, Decimal&) { return format_decimal(v[0]); });
    form_expect_same("validate", {a}, [](const FormOperandList& v, Decimal& out) {
      return validate_decimal(v[0], out, false);
    });
    form_expect_same("normalize", {a}, [](const FormOperandList& v, Decimal& out) {
      Decimal scratch;
      const Decimal* normal = normalize_decimal(v[0], scratch);
      if (normal != nullptr) out = *normal;
      return normal != nullptr;
    });
    form_expect_same("is zero", {a},
                     [](const FormOperandList& v, Decimal&) { return decimal_is_zero(v[0]); });
    const int64_t places = static_cast<int64_t>(round % 50) - 25;
    form_expect_same("round", {a}, [places](const FormOperandList& v, Decimal& out) {
      return decimal_round(v[0], places, static_cast<RoundingMode>(places & 1), out);
    });
    if (round % 4 == 0) {
      form_expect_same("divide", pair, [](const FormOperandList& v, Decimal& out) {
        return decimal_divide(v[0], v[1], out);
      });
      form_expect_same("remainder", pair, [](const FormOperandList& v, Decimal& out) {
        return decimal_remainder(v[0], v[1], out);
      });
    }
    Decimal sum;
    if (decimal_add(a, b, sum) && DecimalForm::held_as_integer(sum)) ++fast_sums;
    if (HasFatalFailure()) return;
  }
  // The operands must reach both the integer path and its overflow into digit strings.
  EXPECT_GT(fast_sums, kRounds / 4);
  EXPECT_LT(fast_sums, kRounds * 9 / 10);
}

TEST(DecimalForm, EdgeSumsAndProductsAroundTheIntegerRange) {
  struct Case {
    Decimal a;
    Decimal b;
  };
  const std::string max = std::to_string(kMaxMagnitude);
  const std::string two_63 = std::to_string(uint64_t{1} << 63);
  const std::vector<Case> cases = {
      {{false, max, 0}, {false, "1", 0}},                    // the carry leaves 64 bits
      {{false, max, 0}, {true, "1", 0}},                     // and back inside
      {{true, max, 0}, {true, max, 0}},                      // both at the top
      {{false, two_63, 0}, {true, two_63, 0}},               // cancels to an unsigned zero
      {{true, "0", 7}, {true, "0", 3}},                      // zeros with a sign and a scale
      {{false, "1", 0}, {false, "1", 19}},                   // the alignment step of 10^19 fits
      {{false, "2", 0}, {false, "1", 19}},                   // 2 x 10^19 does not
      {{false, "1", 0}, {false, "1", 4096}},                 // aligned beyond the digit bound
      {{false, "1", 4096}, {false, "1", 4096}},              // at the scale bound
      {{false, "4294967296", 0}, {false, "4294967296", 0}},  // 2^64: the product overflows
      {{false, "4294967295", 2}, {false, "4294967297", 2}},  // 2^64 - 1: it just fits
      {{false, "5", 4000}, {false, "2", 97}},                // a product scale of 4097 fails
      {{false, "1500", 3}, {true, "2500", 3}},               // trailing zeros on both sides
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(DecimalForm::held_as_integer(c.a) && DecimalForm::held_as_integer(c.b));
    const FormOperandList pair = {c.a, c.b};
    form_expect_same("add", pair, [](const FormOperandList& v, Decimal& out) {
      return decimal_add(v[0], v[1], out);
    });
    form_expect_same("subtract", pair, [](const FormOperandList& v, Decimal& out) {
      return decimal_subtract(v[0], v[1], out);
    });
    form_expect_same("multiply", pair, [](const FormOperandList& v, Decimal& out) {
      return decimal_multiply(v[0], v[1], out);
    });
    form_expect_same("compare", pair, [](const FormOperandList& v, Decimal&) {
      return decimal_compare(v[0], v[1]);
    });
  }
}

TEST(DecimalForm, DigitsReadBackExactlyAsSetInEitherForm) {
  struct Case {
    std::string digits;
    bool held_as_integer;
  };
  const std::vector<Case> cases = {
      {"0", true},
      {"7", true},
      {"18446744073709551615", true},
      {"18446744073709551616", false},
      {"99999999999999999999", false},
      {"007", false},
      {"00", false},
      {"", false},
      {"1x", false},
      {"123456789012345678901234567890", false},
  };
  for (const Case& c : cases) {
    Decimal value;
    value.set_digits(c.digits);
    EXPECT_EQ(value.digits(), c.digits);
    EXPECT_EQ(DecimalForm::held_as_integer(value), c.held_as_integer) << c.digits;
    const Decimal built(true, c.digits, 3);
    EXPECT_EQ(built.digits(), c.digits);
    EXPECT_TRUE(built.negative);
    EXPECT_EQ(built.scale, 3u);
  }
  EXPECT_EQ(Decimal().digits(), "0");
}

TEST(DecimalForm, OutputMayBeAnOperandOnTheIntegerPath) {
  Decimal value(false, "125", 2);
  ASSERT_TRUE(decimal_add(value, value, value));
  EXPECT_EQ(format_decimal(value), "2.5");
  ASSERT_TRUE(decimal_multiply(value, value, value));
  EXPECT_EQ(format_decimal(value), "6.25");
  ASSERT_TRUE(decimal_subtract(value, value, value));
  EXPECT_TRUE(form_same(value, Decimal{}));
}

}  // namespace
}  // namespace pelmora77::value
