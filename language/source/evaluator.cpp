// The expression evaluator: tree walk, operators, literals, names and member calls.
#include "language/source/evaluator.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <memory>

#include "core/text/text.h"
#include "core/value/applied/value_date_number.h"
#include "core/value/bridge/value_bridge.h"
#include "core/value/numbers/integer_text.h"
#include "core/value/runtime/runtime_value_compare.h"
#include "core/value/runtime/runtime_value_negate.h"
#include "language/ir/lazy_binding_metrics.h"
#include "language/source/linked_functions.h"

namespace pelmora77::module {

namespace {

constexpr size_t kMaxConcatenation = 1048576;

// A number of at most 18 significant digits: magnitude x 10^-scale. Sums, differences,
// products and comparisons of such numbers are worked out on the magnitudes, with the same
// normalised result as the decimal arithmetic (the values are exact either way); anything
// larger, or a text of another shape, takes the decimal path.
struct SmallNumber {
  bool negative = false;
  uint64_t magnitude = 0;
  uint32_t scale = 0;
};

constexpr uint64_t kSmallLimit = 1000000000000000000ULL;  // 10^18
constexpr uint64_t kSmallPowers[] = {1ULL,
                                     10ULL,
                                     100ULL,
                                     1000ULL,
                                     10000ULL,
                                     100000ULL,
                                     1000000ULL,
                                     10000000ULL,
                                     100000000ULL,
                                     1000000000ULL,
                                     10000000000ULL,
                                     100000000000ULL,
                                     1000000000000ULL,
                                     10000000000000ULL,
                                     100000000000000ULL,
                                     1000000000000000ULL,
                                     10000000000000000ULL,
                                     100000000000000000ULL,
                                     kSmallLimit};

// A whole number, or a number text of the decimal form (an optional "-", digits, optionally "."
// and digits).
bool read_small_number(const RuntimeValue& v, SmallNumber& out) {
  if (v.value_kind() != value::kind::number) return false;
  if (v.kind() == runtime_kind::integer) {
    const int64_t n = v.integer();
    out.negative = n < 0;
    out.magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    out.scale = 0;
    return out.magnitude < kSmallLimit;
  }
  if (v.kind() != runtime_kind::text) return false;
  const std::string_view text = v.text();
  size_t i = 0;
  out.negative = !text.empty() && text[0] == '-';
  if (out.negative) ++i;
  uint64_t magnitude = 0;
  size_t digits = 0;
  size_t whole_digits = 0;
  bool point = false;
  uint32_t scale = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      if (point || digits == 0) return false;
      point = true;
      whole_digits = digits;
      continue;
    }
    if (c < '0' || c > '9') return false;
    if (++digits > 18) return false;
    magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
    if (point) ++scale;
  }
  if (digits == 0 || (point && digits == whole_digits)) return false;
  out.magnitude = magnitude;
  out.scale = scale;
  return true;
}

// Both at the larger scale; false when a magnitude would reach 10^18.
bool align_small(SmallNumber& a, SmallNumber& b) {
  if (a.scale == b.scale) return true;
  SmallNumber& low = a.scale < b.scale ? a : b;
  const uint32_t steps = (a.scale < b.scale ? b.scale : a.scale) - low.scale;
  if (steps > 18 || low.magnitude >= kSmallLimit / kSmallPowers[steps]) return false;
  low.magnitude *= kSmallPowers[steps];
  low.scale += steps;
  return true;
}

// The run-time value of a normalised small result: trailing fraction zeros dropped, a zero
// without sign; whole numbers as integers, others as the decimal text.
RuntimeValue small_number_value(SmallNumber n) {
  while (n.scale > 0 && n.magnitude % 10 == 0) {
    n.magnitude /= 10;
    --n.scale;
  }
  if (n.magnitude == 0) return RuntimeValue::from_integer(0);
  if (n.scale == 0) {
    const auto whole = static_cast<int64_t>(n.magnitude);
    return RuntimeValue::from_integer(n.negative ? -whole : whole);
  }
  char digits[24];
  const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, n.magnitude);
  const auto count = static_cast<size_t>(written.ptr - digits);
  const size_t whole_count = count > n.scale ? count - n.scale : 0;
  // "-", the whole digits (or "0"), ".", the fraction zeros the digits do not fill, the digits.
  const size_t size = (n.negative ? 1 : 0) + (whole_count > 0 ? whole_count : 1) + 1 + n.scale;
  return RuntimeValue::written_text(value::kind::number, size, [&](char* out, char*) {
    if (n.negative) *out++ = '-';
    if (whole_count > 0) {
      std::memcpy(out, digits, whole_count);
      out += whole_count;
      *out++ = '.';
      std::memcpy(out, digits + whole_count, count - whole_count);
      return;
    }
    *out++ = '0';
    *out++ = '.';
    for (size_t k = count; k < n.scale; ++k) *out++ = '0';
    std::memcpy(out, digits, count);
  });
}

// a + b, a - b or a * b of small numbers; false when the operands or the result leave the small
// range (the decimal path then gives the result).
bool small_arithmetic(int32_t op, const RuntimeValue& left, const RuntimeValue& right,
                      RuntimeValue& result) {
  SmallNumber a;
  SmallNumber b;
  if (!read_small_number(left, a) || !read_small_number(right, b)) return false;
  SmallNumber out;
  if (op == token_kind::multiply) {
    if (__builtin_mul_overflow(a.magnitude, b.magnitude, &out.magnitude) ||
        out.magnitude >= kSmallLimit)
      return false;
    out.negative = a.negative != b.negative;
    out.scale = a.scale + b.scale;
    result = small_number_value(out);
    return true;
  }
  if (!align_small(a, b)) return false;
  const bool b_negative = b.negative != (op == token_kind::minus);
  out.scale = a.scale;
  if (a.negative == b_negative) {
    out.magnitude = a.magnitude + b.magnitude;  // both below 10^18: no overflow
    out.negative = a.negative;
    if (out.magnitude >= kSmallLimit) return false;
  } else if (a.magnitude >= b.magnitude) {
    out.magnitude = a.magnitude - b.magnitude;
    out.negative = a.negative;
  } else {
    out.magnitude = b.magnitude - a.magnitude;
    out.negative = b_negative;
  }
  result = small_number_value(out);
  return true;
}

// -1, 0 or 1; false when either side is not a small number.
bool small_compare(const RuntimeValue& left, const RuntimeValue& right, int32_t& order) {
  SmallNumber a;
  SmallNumber b;
  if (!read_small_number(left, a) || !read_small_number(right, b) || !align_small(a, b))
    return false;
  // A zero compares equal whatever its sign.
  const bool a_negative = a.negative && a.magnitude != 0;
  const bool b_negative = b.negative && b.magnitude != 0;
  if (a_negative != b_negative) {
    order = a_negative ? -1 : 1;
    return true;
  }
  const int magnitude_order = a.magnitude < b.magnitude ? -1 : a.magnitude > b.magnitude ? 1 : 0;
  order = a_negative ? -magnitude_order : magnitude_order;
  return true;
}

bool fits_int64(const value::Decimal& d, int64_t& out) {
  if (d.scale != 0) return false;
  const std::string digits = d.digits();
  if (digits.empty() || digits.size() > 20) return false;
  uint64_t magnitude = 0;
  const char* end = digits.data() + digits.size();
  const std::from_chars_result read = std::from_chars(digits.data(), end, magnitude);
  if (read.ec != std::errc() || read.ptr != end) return false;
  constexpr uint64_t kLargest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (!d.negative) {
    if (magnitude > kLargest) return false;
    out = static_cast<int64_t>(magnitude);
    return true;
  }
  if (magnitude > kLargest + 1) return false;
  out = magnitude == kLargest + 1 ? std::numeric_limits<int64_t>::min()
                                  : -static_cast<int64_t>(magnitude);
  return true;
}

bool parse_decimal_text(std::string_view text, value::Decimal& out) {
  return value::parse_decimal(text.data(), text.size(), out);
}

std::string kind_tails(const RuntimeValue& l, const RuntimeValue& r) {
  return "left-runtime=" + std::to_string(l.kind()) +
         ";left-value=" + std::to_string(static_cast<uint32_t>(l.value_kind())) +
         ";right-runtime=" + std::to_string(r.kind()) +
         ";right-value=" + std::to_string(static_cast<uint32_t>(r.value_kind()));
}

bool is_numeric(const RuntimeValue& v) {
  return v.value_kind() == value::kind::number || v.kind() == runtime_kind::none;
}

int value_class(int32_t value_kind) {
  if (value_kind == value::kind::boolean) return value::kind::number;
  if (value_kind == value::kind::scalar) return value::kind::string;
  return value_kind;
}

bool holds_reference(const RuntimeValue& v) {
  return v.typed() && v.typed()->holds_well_formed_reference() &&
         value::is_reference_kind(v.value_kind());
}

// Whether the value equals a default-made one, so that resetting it would change nothing.
bool is_blank(const RuntimeValue& v) {
  return v.kind() == runtime_kind::none && v.value_kind() == value::kind::undefined && !v.typed() &&
         v.language_type().empty() && !v.copy_typed_deep();
}

bool whole_number(const RuntimeValue& v, int64_t& out) {
  if (v.kind() == runtime_kind::integer) {
    out = v.integer();
    return true;
  }
  value::Decimal d;
  return to_decimal(v, d) && fits_int64(d, out);
}

// Argument lists of calls, reused on the thread: a call in a loop would otherwise allocate two
// vectors every time it runs. Nested calls take further lists, so this is a stack of free ones.
struct ArgumentLists {
  std::vector<RuntimeValue> values;
  ArgumentNames names;
};

// Leases nest like the calls that take them, so the lists form a stack: a lease takes the next
// one (made on first use) and gives it back emptied.
struct ArgumentListStack {
  std::vector<std::unique_ptr<ArgumentLists>> lists;
  size_t used = 0;
};

class ArgumentListLease {
 public:
  ArgumentListLease() : stack_(stack()) {
    if (stack_.used == stack_.lists.size())
      stack_.lists.push_back(std::make_unique<ArgumentLists>());
    lists_ = stack_.lists[stack_.used++].get();
  }
  ~ArgumentListLease() {
    lists_->values.clear();
    lists_->names.clear();
    --stack_.used;
  }
  ArgumentListLease(const ArgumentListLease&) = delete;
  ArgumentListLease& operator=(const ArgumentListLease&) = delete;
  std::vector<RuntimeValue>& values() { return lists_->values; }
  ArgumentNames& names() { return lists_->names; }

 private:
  static ArgumentListStack& stack() {
    thread_local ArgumentListStack lists;
    return lists;
  }
  ArgumentListStack& stack_;
  ArgumentLists* lists_ = nullptr;
};

const std::vector<std::string_view>& receiver_namespaces() {
  static const std::vector<std::string_view> names = {"Константа",    "Справочник", "Документ",
                                                      "Перечисление", "Метаданные", "Форма"};
  return names;
}

std::string hex_upper(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    out += kHex[static_cast<uint8_t>(c) >> 4];
    out += kHex[static_cast<uint8_t>(c) & 15];
  }
  return out;
}

}  // namespace

std::optional<bool> try_get_boolean(const RuntimeValue& value) {
  if (value.kind() == runtime_kind::boolean) return value.boolean();
  if (value.kind() == runtime_kind::integer) return value.integer() != 0;
  return std::nullopt;
}

bool to_decimal(const RuntimeValue& v, value::Decimal& out) {
  if (v.kind() == runtime_kind::none) {
    out = value::Decimal();
    return true;
  }
  if (v.value_kind() != value::kind::number) return false;
  if (v.value_kind() != value::kind::number) return false;
  if (v.kind() == runtime_kind::integer) {
    const int64_t n = v.integer();
    out.negative = n < 0;
    const uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    out.set_digits(std::to_string(magnitude));
    out.scale = 0;
    return true;
  }
  if (v.kind() == runtime_kind::text) return parse_decimal_text(v.text(), out);
  return false;
}

bool is_text_like_value(const RuntimeValue& v) {
  const int32_t k = v.value_kind();
  return k == value::kind::scalar || k == value::kind::string || k == value::kind::text;
}

bool to_decimal_lenient(const RuntimeValue& v, value::Decimal& out) {
  if (to_decimal(v, out)) return true;
  if (!is_text_like_value(v)) return false;
  if (v.text().empty()) {
    out = value::Decimal();
    return true;
  }
  return parse_decimal_text(v.text(), out);
}

std::optional<int64_t> to_integer_index(const RuntimeValue& v) {
  if (v.kind() == runtime_kind::integer) return v.integer();
  if (v.kind() == runtime_kind::text && v.value_kind() == value::kind::number) {
    value::Decimal d;
    int64_t n = 0;
    if (parse_decimal_text(v.text(), d) && fits_int64(d, n)) return n;
  }
  return std::nullopt;
}

bool read_date_operand(const RuntimeValue& v, value::V7Date& out) {
  if (v.kind() != runtime_kind::text || v.value_kind() != value::kind::date) return false;
  const std::string_view text = v.text();
  return value::parse_date_time(text.data(), text.size(), out);
}

RuntimeValue make_number_runtime_value(const value::Decimal& number) {
  int64_t whole = 0;
  if (fits_int64(number, whole)) return RuntimeValue::from_integer(whole);
  RuntimeValue result = RuntimeValue::from_text(value::format_decimal(number));
  result.set_value_kind(value::kind::number);
  return result;
}

RuntimeValue make_date_runtime_value(const value::V7Date& date) {
  return make_runtime_value_from_text(value::kind::date, value::format_date_time(date));
}

bool values_equal(const RuntimeValue& l, const RuntimeValue& r, bool& equal) {
  const bool left_reference = holds_reference(l);
  const bool right_reference = holds_reference(r);
  if (left_reference) {
    equal =
        right_reference && l.value_kind() == r.value_kind() && runtime_values_equal(l, r, false);
    return true;
  }
  if (right_reference) {
    equal = false;
    return true;
  }
  if (l.kind() == runtime_kind::none) {
    equal = r.kind() == runtime_kind::none;
    return true;
  }
  if (r.kind() == runtime_kind::none) {
    equal = false;
    return true;
  }
  if (value_class(l.value_kind()) != value_class(r.value_kind())) {
    equal = false;
    return true;
  }
  if (l.value_kind() == value::kind::number && r.value_kind() == value::kind::number) {
    if (l.kind() == runtime_kind::integer && r.kind() == runtime_kind::integer) {
      equal = l.integer() == r.integer();
      return true;
    }
    value::Decimal a;
    value::Decimal b;
    if (!to_decimal(l, a) || !to_decimal(r, b)) return false;
    equal = value::decimal_compare(a, b) == 0;
    return true;
  }
  if (l.kind() != r.kind() || l.kind() > runtime_kind::object) {
    const std::optional<bool> a = try_get_boolean(l);
    const std::optional<bool> b = try_get_boolean(r);
    if (!a || !b) return false;
    equal = *a == *b;
    return true;
  }
  switch (l.kind()) {
    case runtime_kind::boolean:
      equal = l.boolean() == r.boolean();
      break;
    case runtime_kind::text:
      equal = l.text() == r.text();
      break;
    case runtime_kind::object:
      equal = l.context() == r.context() && l.text() == r.text();
      break;
    default:
      equal = l.integer() == r.integer();
      break;
  }
  return true;
}

bool ExpressionCursor::fail(std::string_view code) {
  if (error && error->empty()) *error = std::string(code);
  return false;
}

bool ExpressionCursor::apply_comparison(int32_t op, RuntimeValue& left, const RuntimeValue& right) {
  if (op == token_kind::equal || op == token_kind::not_equal) {
    bool equal = false;
    if (!values_equal(left, right, equal))
      return fail("equality-type-mismatch:" + kind_tails(left, right));
    left = RuntimeValue::from_boolean(op == token_kind::equal ? equal : !equal);
    return true;
  }
  int32_t order = 0;
  value::Decimal a;
  value::Decimal b;
  if (left.kind() == runtime_kind::integer && right.kind() == runtime_kind::integer) {
    order = left.integer() < right.integer() ? -1 : left.integer() > right.integer() ? 1 : 0;
  } else if (small_compare(left, right, order)) {
    // Numbers of up to 18 digits are compared on their magnitudes.
  } else if (left.value_kind() == value::kind::number &&
             right.value_kind() == value::kind::number && left.kind() != runtime_kind::none &&
             right.kind() != runtime_kind::none && to_decimal(left, a) && to_decimal(right, b)) {
    order = value::decimal_compare(a, b);
  } else if (!value::compare_runtime_values(left, right, context, order)) {
    if (left.kind() == runtime_kind::text && right.kind() == runtime_kind::text) {
      const int c = left.text().compare(right.text());
      order = c < 0 ? -1 : c > 0 ? 1 : 0;
    } else {
      return fail("relational-type-mismatch:" + kind_tails(left, right));
    }
  }
  bool outcome = false;
  switch (op) {
    case token_kind::less:
      outcome = order < 0;
      break;
    case token_kind::less_equal:
      outcome = order <= 0;
      break;
    case token_kind::greater_equal:
      outcome = order >= 0;
      break;
    default:
      outcome = order > 0;
      break;
  }
  left = RuntimeValue::from_boolean(outcome);
  return true;
}

std::optional<std::string> ExpressionCursor::text_for_concatenation(const RuntimeValue& v) {
  auto call_string = [this](const RuntimeValue& argument) -> std::optional<std::string> {
    if (!context) return std::nullopt;
    RuntimeRequest request;
    request.name = "Строка";
    request.member = "Строка";
    request.arguments.push_back(argument);
    RuntimeResponse response;
    context->call(response, request);
    if (response.handled && response.ok && response.value.kind() == runtime_kind::text)
      return std::string(response.value.text());
    return std::nullopt;
  };
  if (v.typed() && v.value_kind() == value::kind::date) return call_string(v);
  switch (v.kind()) {
    case runtime_kind::none:
      return std::string();
    case runtime_kind::integer:
      return std::to_string(v.integer());
    case runtime_kind::boolean:
      return std::string(v.boolean() ? "1" : "0");
    case runtime_kind::text:
      return std::string(v.text());
    default:
      break;
  }
  if (v.kind() == runtime_kind::object && v.context() == "metadata.item") {
    if (!context) return std::nullopt;
    RuntimeRequest request;
    request.kind = request_kind::object_member;
    request.name = std::string(v.context());
    request.owner = std::string(v.text());
    request.member = "Представление";
    RuntimeResponse response;
    context->call(response, request);
    if (response.handled && response.ok && response.value.kind() == runtime_kind::text)
      return std::string(response.value.text());
    return std::nullopt;
  }
  if (v.typed()) {
    const int32_t k = v.value_kind();
    if (k == value::kind::scalar || k == value::kind::string || k == value::kind::text ||
        k == value::kind::date || k == value::kind::number) {
      return utf16_to_utf8(v7value_text(*v.typed()));
    }
    if (v.typed()->has_reference && v.typed()->reference.empty) return std::string();
    if (v.typed()->has_reference) return call_string(v);
  }
  return std::nullopt;
}

// The common concatenation: a plain text and a whole number or a plain text, written straight
// into the new value.
bool ExpressionCursor::join_texts(RuntimeValue& left, const RuntimeValue& right) {
  char digits[24];
  std::string_view tail = right.text();
  if (right.kind() == runtime_kind::integer) {
    const std::to_chars_result written =
        std::to_chars(digits, digits + sizeof digits, right.integer());
    tail = std::string_view(digits, static_cast<size_t>(written.ptr - digits));
  }
  const std::string_view head = left.text();
  if (head.size() + tail.size() > kMaxConcatenation)
    return fail("string-concatenation-value-unavailable");
  left = RuntimeValue::written_text(value::kind::scalar, head.size() + tail.size(),
                                    [&](char* out, char*) {
                                      if (!head.empty()) std::memcpy(out, head.data(), head.size());
                                      if (!tail.empty())
                                        std::memcpy(out + head.size(), tail.data(), tail.size());
                                    });
  return true;
}

bool ExpressionCursor::apply_additive(int32_t op, RuntimeValue& left, const RuntimeValue& right) {
  const bool plus = op == token_kind::plus;
  if (left.kind() == runtime_kind::integer && right.kind() == runtime_kind::integer) {
    int64_t out = 0;
    const bool overflow = plus ? __builtin_add_overflow(left.integer(), right.integer(), &out)
                               : __builtin_sub_overflow(left.integer(), right.integer(), &out);
    if (overflow) return false;
    left = RuntimeValue::from_integer(out);
    return true;
  }
  if (small_arithmetic(op, left, right, left)) return true;
  // A plain text joined with a whole number or another plain text: no date or number rule can
  // apply (neither side reads as a date, and a text on the left never adds as a number).
  if (plus && left.kind() == runtime_kind::text && !left.typed() && is_text_like_value(left) &&
      (right.kind() == runtime_kind::integer ||
       (right.kind() == runtime_kind::text && !right.typed() && is_text_like_value(right))))
    return join_texts(left, right);
  value::V7Date left_date;
  value::V7Date right_date;
  const bool left_is_date = read_date_operand(left, left_date);
  const bool right_is_date = read_date_operand(right, right_date);
  if (left_is_date && right_is_date) {
    int64_t days = 0;
    if (plus || !value::date_difference_days(left_date, right_date, days))
      return fail("date-arithmetic-type-mismatch");
    left = RuntimeValue::from_integer(days);
    return true;
  }
  int64_t days = 0;
  if (left_is_date && (right.kind() == runtime_kind::none || whole_number(right, days))) {
    if (!plus) {
      if (days == std::numeric_limits<int64_t>::min())
        return fail("date-arithmetic-range-overflow");
      days = -days;
    }
    value::V7Date moved;
    if (!value::add_days_to_date(left_date, days, moved))
      return fail("date-arithmetic-range-overflow");
    left = make_date_runtime_value(moved);
    return true;
  }
  if (plus && right_is_date && left.kind() != runtime_kind::none && whole_number(left, days)) {
    value::V7Date moved;
    if (!value::add_days_to_date(right_date, days, moved))
      return fail("date-arithmetic-range-overflow");
    left = make_date_runtime_value(moved);
    return true;
  }
  const bool left_numeric = is_numeric(left);
  if (!(plus && left.kind() == runtime_kind::none && is_text_like_value(right))) {
    value::Decimal a;
    value::Decimal b;
    if (to_decimal_lenient(left, a) && to_decimal_lenient(right, b) &&
        (left_numeric || is_numeric(right)) && (!plus || left_numeric)) {
      value::Decimal sum;
      const bool ok = plus ? value::decimal_add(a, b, sum) : value::decimal_subtract(a, b, sum);
      if (!ok) return fail("decimal-arithmetic-overflow");
      left = make_number_runtime_value(sum);
      return true;
    }
  }
  if (!plus) return fail("numeric-addition-type-mismatch");
  if (!((left.kind() == runtime_kind::none || !left_numeric) &&
        (is_text_like_value(left) || is_text_like_value(right))))
    return fail("numeric-addition-type-mismatch");
  if (left.kind() == runtime_kind::text && !left.typed() && is_text_like_value(left) &&
      (right.kind() == runtime_kind::integer ||
       (right.kind() == runtime_kind::text && !right.typed())))
    return join_texts(left, right);
  std::optional<std::string> a = text_for_concatenation(left);
  std::optional<std::string> b = text_for_concatenation(right);
  if (!a || !b || a->size() + b->size() > kMaxConcatenation)
    return fail("string-concatenation-value-unavailable");
  a->append(*b);
  left = RuntimeValue::from_text(*a);
  return true;
}

bool ExpressionCursor::apply_multiplicative(int32_t op, RuntimeValue& left,
                                            const RuntimeValue& right) {
  if (left.kind() == runtime_kind::integer && right.kind() == runtime_kind::integer) {
    if (op == token_kind::multiply) {
      int64_t out = 0;
      if (__builtin_mul_overflow(left.integer(), right.integer(), &out)) return false;
      left = RuntimeValue::from_integer(out);
      return true;
    }
    if (op == token_kind::remainder) {
      if (right.integer() == 0) return fail("division-by-zero");
      if (right.integer() == -1) {
        left = RuntimeValue::from_integer(0);
        return true;
      }
      left = RuntimeValue::from_integer(left.integer() % right.integer());
      return true;
    }
    // An exact quotient of two whole numbers is the whole number the decimal division gives.
    if (op == token_kind::divide && right.integer() != 0 && right.integer() != -1 &&
        left.integer() % right.integer() == 0) {
      left = RuntimeValue::from_integer(left.integer() / right.integer());
      return true;
    }
    if (op == token_kind::divide && left.value_kind() == value::kind::number &&
        right.value_kind() == value::kind::number) {
      const std::string quotient = value::divide_whole_numbers(left.integer(), right.integer());
      // A whole quotient (a divisor of -1) is made a whole number by the decimal path.
      if (quotient.find('.') != std::string::npos) {
        left = RuntimeValue::written_text(
            value::kind::number, quotient.size(),
            [&quotient](char* out, char*) { std::memcpy(out, quotient.data(), quotient.size()); });
        return true;
      }
    }
  }
  if (op == token_kind::multiply && small_arithmetic(op, left, right, left)) return true;
  value::Decimal a;
  value::Decimal b;
  if (!to_decimal_lenient(left, a) || !to_decimal_lenient(right, b) ||
      !(is_numeric(left) || is_numeric(right)))
    return fail("numeric-type-error");
  value::Decimal out;
  if (op == token_kind::multiply) {
    if (!value::decimal_multiply(a, b, out)) return fail("decimal-arithmetic-overflow");
  } else {
    const value::DecimalStatus status = op == token_kind::divide
                                            ? value::decimal_divide(a, b, out)
                                            : value::decimal_remainder(a, b, out);
    if (status == value::DecimalStatus::division_by_zero)
      return fail("division-by-zero;left=" + value::format_decimal(a) +
                  ";right=" + value::format_decimal(b));
    if (status != value::DecimalStatus::ok) return fail("decimal-arithmetic-overflow");
  }
  left = make_number_runtime_value(out);
  return true;
}

bool ExpressionCursor::evaluate_literal(const SourceToken& token, RuntimeValue& result) {
  if (token.kind == token_kind::number) {
    if (token.text.find('.') != std::string::npos) {
      value::Decimal d;
      if (!parse_decimal_text(token.text, d)) return false;
      result = make_number_runtime_value(d);
      return true;
    }
    const std::optional<int64_t> n = value::parse_int64_exact(token.text);
    if (!n) return false;
    result = RuntimeValue::from_integer(*n);
    return true;
  }
  if (token.kind == token_kind::string) {
    result = RuntimeValue::from_text(token.text);
    return true;
  }
  const std::string& text = token.text;
  value::V7Date date;
  const bool blank = text.find_first_not_of(" \t.") == std::string::npos;
  if (!blank && text != "00.00.0000" &&
      !value::parse_date_text(text.data(), text.size(), date, 1950))
    return fail("date-literal-invalid");
  std::string bridge_error;
  RuntimeValue converted;
  if (!value::retain_v7_value(value::make_date_value(date), &converted, &bridge_error))
    return fail(bridge_error.empty() ? "date-literal-conversion-failed" : bridge_error);
  result = std::move(converted);
  return true;
}

bool ExpressionCursor::resolve_name(std::string_view name, std::string_view folded, uint32_t hash,
                                    bool is_call, bool is_receiver,
                                    std::vector<RuntimeValue>* arguments,
                                    const ArgumentNames* argument_names, RuntimeValue& result,
                                    bool* resolved) {
  if (resolved) *resolved = true;
  const bool boolean_word = (name.size() == 12 && (name == "Истина" || name == "истина")) ||
                            (name.size() == 8 && (name == "Ложь" || name == "ложь"));
  // The common case first: a plain local read.
  if (!is_call && !boolean_word && locals && (!resolver || !*resolver) &&
      (folded.empty() || folded.back() != ']')) {
    const int32_t slot = locals->find_hashed(folded, hash);
    if (slot >= 0) {
      copy_value(result, locals->value(slot));
      return true;
    }
  }
  bool found_local = false;
  std::string element_name;
  std::string_view lookup = folded;
  uint32_t lookup_hash = hash;
  if (!is_blank(result)) result = RuntimeValue();
  if (name == "Истина" || name == "истина") {
    result = RuntimeValue::from_boolean(true);
  } else if (name == "Ложь" || name == "ложь") {
    result = RuntimeValue::from_boolean(false);
  } else {
    const size_t bracket =
        !folded.empty() && folded.back() == ']' ? folded.find('[') : std::string_view::npos;
    if (bracket != std::string_view::npos) {
      const size_t raw_bracket = name.find('[');
      const std::string_view index_text =
          name.substr(raw_bracket + 1, name.size() - raw_bracket - 2);
      const std::string_view array_name = folded.substr(0, bracket);
      std::optional<int64_t> index;
      if (is_all_digits(index_text) && !index_text.empty()) {
        index = value::parse_int64_exact(index_text);
      }
      if (!index && !is_all_digits(index_text)) {
        // Folding keeps the brackets where they are: the folded index is part of the folded name.
        const std::string_view index_folded =
            folded.substr(bracket + 1, folded.size() - bracket - 2);
        const RuntimeValue* local = locals ? locals->find(index_folded) : nullptr;
        if (local) {
          index = to_integer_index(*local);
        } else if (resolver && *resolver) {
          if (std::optional<RuntimeValue> answer = (*resolver)(index_folded))
            index = to_integer_index(*answer);
        }
      }
      if (!index) {
        const std::vector<SourceToken> index_tokens = tokenize_expression(index_text);
        ExpressionCursor inner = *this;
        inner.tokens = &index_tokens;
        inner.snapshot_supplier = nullptr;
        inner.nested = true;
        RuntimeValue value;
        TreeBuildFailure failure;
        const std::optional<ExpressionTree> tree =
            ExpressionTreeBuilder::build(index_tokens, kUnlimitedTreeBudget, &failure);
        if (!evaluate_prepared(inner, index_tokens, tree, failure, value)) return false;
        index = to_integer_index(value);
        if (!index) return fail("array-index-not-integer");
      }
      const std::optional<NamedValueTable::ArrayRange> range =
          locals ? locals->find_array(array_name) : std::nullopt;
      if (range) {
        if (*index < 0 || *index >= range->count) return fail("array-index-out-of-range");
        copy_value(result, locals->value(range->first + static_cast<int32_t>(*index)));
        found_local = true;
      } else {
        element_name = std::string(array_name) + "[" + std::to_string(*index) + "]";
        lookup = element_name;
        lookup_hash = fnv1a32(element_name);
      }
    }
    if (!found_local && locals) {
      const int32_t slot = locals->find_hashed(lookup, lookup_hash);
      if (slot >= 0) {
        result = locals->value(slot);
        found_local = true;
      }
    }
  }
  if (is_call) {
    if (!call_handler || !*call_handler) return false;
    static const ArgumentNames kNoNames;
    std::vector<RuntimeValue> no_arguments;
    return (*call_handler)(found_local, name, arguments ? *arguments : no_arguments,
                           argument_names ? *argument_names : kNoNames, result);
  }
  if (found_local) return true;
  if (resolver && *resolver) {
    if (std::optional<RuntimeValue> answer = (*resolver)(lookup)) {
      result = std::move(*answer);
      return true;
    }
  }
  if (result.kind() != runtime_kind::none) return true;
  if (is_receiver) {
    for (const std::string_view space : receiver_namespaces()) {
      if (lookup == fold(space)) {
        if (resolved) *resolved = false;
        return true;
      }
    }
  }
  const bool known = known_names && known_names->count(std::string(lookup));
  if (!context) {
    if (resolved) *resolved = false;
    return known;
  }
  RuntimeRequest request;
  request.name = element_name.empty() ? std::string(name) : element_name;
  RuntimeResponse response;
  context->call(response, request);
  if (known && read_cache) (*read_cache)[std::string(lookup)] = response.handled && response.ok;
  if (response.handled && response.ok) {
    result = std::move(response.value);
    return true;
  }
  if (!response.handled) {
    if (known || is_receiver) {
      if (resolved) *resolved = false;
      return true;
    }
    context->report_runtime_error(kRuntimeContextUnhandled, request.name + ".");
    return fail(kRuntimeContextUnhandled);
  }
  context->report_runtime_error(response.code, request.name + ".");
  return fail(response.code);
}

bool ExpressionCursor::call_member(RuntimeValue& receiver, std::string_view head_name,
                                   std::string_view member, std::vector<RuntimeValue>& arguments,
                                   const ArgumentNames& argument_names,
                                   std::optional<std::string_view> receiver_name, bool nested_call,
                                   bool receiver_resolved) {
  if (receiver_resolved && receiver.kind() != runtime_kind::object)
    return fail("runtime-member-receiver-not-object");
  const bool is_kind_member = fold(member) == fold("Вид");
  if (is_kind_member && arguments.empty()) {
    const bool empty_reference = receiver.typed() &&
                                 receiver.value_kind() == value::kind::composite_reference &&
                                 receiver.typed()->reference.empty;
    if (receiver.kind() == runtime_kind::none ||
        (receiver.kind() == runtime_kind::text && receiver.text().empty()) || empty_reference) {
      receiver = RuntimeValue::from_text("");
      return true;
    }
  }
  if (!context) return fail("runtime-context-unavailable");
  const bool object = receiver.kind() == runtime_kind::object;
  RuntimeRequest request;
  request.kind = object ? request_kind::object_member : request_kind::global_name;
  request.name = object ? std::string(receiver.context()) : std::string(head_name);
  if (object) request.owner = std::string(receiver.text());
  if (object && receiver_name) request.receiver_name = std::string(*receiver_name);
  request.member = std::string(member);
  request.nested = nested_call;
  const bool direct = request.name == "table_document" || request.name == "query";
  RuntimeResponse response;
  if (object) {
    // Linked fast path: a built-in member of the linked table goes straight to its registered
    // method; the context falls back to the ordinary dispatch when it has no link.
    const LinkedMethodDescriptor* linked =
        find_unique_linked_method(request.name, member, linked_call_form::function_call,
                                  static_cast<uint32_t>(arguments.size()));
    if (linked) {
      RegisteredCallDescriptor descriptor;
      descriptor.first_mode = 1;
      descriptor.second_mode = 2;
      descriptor.owner_kind = linked->owner_kind;
      descriptor.member_id = linked->member_id;
      descriptor.russian_name = std::string(linked->member_name);
      descriptor.english_name = std::string(linked->member_name);
      request.arguments = arguments;
      request.argument_targets = argument_names;
      context->call_registered(response, descriptor, request);
      if (!response.handled) {
        request.arguments.clear();
        request.argument_targets.clear();
        response = RuntimeResponse();
      }
    }
  }
  if (object && !direct && !response.handled) {
    context->call_object_member(
        response, MemberCallView{receiver, member, arguments, argument_names, request.receiver_name,
                                 nested_call});
  }
  if (!response.handled) {
    request.arguments = std::move(arguments);
    request.argument_targets = argument_names;
    response = RuntimeResponse();
    context->call(response, request);
  }
  if (!response.snapshot_names.empty()) {
    request.snapshot_values.clear();
    request.snapshot_module_variable_count = 0;
    for (const std::string& requested : response.snapshot_names) {
      const std::string folded = fold(requested);
      if (const RuntimeValue* local = locals ? locals->find(folded) : nullptr) {
        request.snapshot_values.emplace_back(folded, *local);
      } else if (known_names && known_names->count(folded)) {
        request.snapshot_values.emplace_back(folded, RuntimeValue());
      }
    }
    if (snapshot_supplier && *snapshot_supplier)
      (*snapshot_supplier)(request, response.snapshot_names);
    request.snapshot_supplied = true;
    if (request.arguments.empty() && !arguments.empty()) {
      request.arguments = std::move(arguments);
      request.argument_targets = argument_names;
    }
    response = RuntimeResponse();
    context->call(response, request);
    if (!response.snapshot_names.empty()) return fail("lexical-snapshot-repeat-request");
  }
  if (response.handled && response.ok) {
    for (size_t i = 0; i < response.out_arguments.size() && i < argument_names.size(); ++i) {
      if (!response.out_arguments[i]) continue;
      if (!argument_names[i]) {
        if (response.out_argument_optional(i)) continue;
        return fail("by-reference-argument-required");
      }
      const std::string folded = fold(*argument_names[i]);
      if (locals) locals->slot_for(folded) = *response.out_arguments[i];
      if (assigned_names) assigned_names->insert(folded);
    }
    receiver = std::move(response.value);
    return true;
  }
  std::string code = response.handled ? response.code : std::string(kRuntimeContextUnhandled);
  if (error && error->empty()) *error = code;
  context->report_runtime_error(error ? *error : code, request.name + "." + request.member);
  if (error) {
    if (!response.handled) {
      *error += ";context=" + request.name + ";member=" + request.member +
                ";object-context=" + std::string(receiver.context()) + ";object-handle=" +
                std::string(receiver.kind() == runtime_kind::object ? receiver.text() : "");
    }
    if (is_kind_member) {
      *error += ";recv=" + std::to_string(receiver.kind()) + "," +
                std::to_string(static_cast<uint32_t>(receiver.value_kind())) + "," +
                std::to_string(receiver.text().size()) + ";recvhex=" + hex_upper(receiver.text());
    }
  }
  return false;
}

bool ExpressionCursor::evaluate_arguments(const ExpressionTree& tree, const ExpressionNode& node,
                                          std::vector<RuntimeValue>& values, ArgumentNames& names) {
  values.clear();
  values.reserve(static_cast<size_t>(node.argument_count));
  names.resize(static_cast<size_t>(node.argument_count));
  for (int32_t i = 0; i < node.argument_count; ++i) {
    const ArgumentEntry& entry = tree.arguments[static_cast<size_t>(node.first_argument + i)];
    if (entry.node < 0) {
      values.emplace_back();
      continue;
    }
    // A literal or a plain local is copied straight in; anything else is evaluated in place.
    if (const RuntimeValue* operand = peek_operand(tree, entry.node)) {
      error_position = tree.nodes[static_cast<size_t>(entry.node)].end_token - 1;
      values.push_back(*operand);
    } else {
      values.emplace_back();
      if (!evaluate_node(tree, entry.node, values.back(), false, nullptr)) {
        values.resize(static_cast<size_t>(node.argument_count));
        return false;
      }
    }
    if (entry.name_token >= 0)
      names[static_cast<size_t>(i)] = (*tokens)[static_cast<size_t>(entry.name_token)].text;
  }
  return true;
}

bool ExpressionCursor::evaluate_tree(const ExpressionTree& tree, RuntimeValue& result) {
  integer_attempted_ = false;
  if (tree.root >= 0 && static_cast<size_t>(tree.root) < tree.nodes.size()) {
    const uint8_t kind = tree.nodes[static_cast<size_t>(tree.root)].kind;
    bool truth = false;
    if (kind >= node_kind::logical_not && kind <= node_kind::less + 5 &&
        try_condition(tree, tree.root, truth)) {
      result = RuntimeValue::from_boolean(truth);
      return true;
    }
  }
  return evaluate_node(tree, tree.root, result, false, nullptr);
}

// The value a literal or a plain local stands for, read in place; null for anything that has to
// be evaluated (calls, members, names the host or the context answers).
const RuntimeValue* ExpressionCursor::peek_operand(const ExpressionTree& tree,
                                                   int32_t index) const {
  const ExpressionNode& node = tree.nodes[static_cast<size_t>(index)];
  const auto token = static_cast<size_t>(node.token);
  if (node.kind == node_kind::number) {
    if (token < tree.literals.size() && tree.literals[token]) return &*tree.literals[token];
    return nullptr;
  }
  if (node.kind != node_kind::name || (resolver && *resolver)) return nullptr;
  if (tree.literals[token]) return &*tree.literals[token];
  const std::string& folded = tree.folded[token];
  if (!locals || folded.empty() || folded.back() == ']') return nullptr;
  const int32_t slot = locals->find_hinted(folded, tree.hashes[token], tree.slot_hints[token]);
  return slot >= 0 ? &locals->value(slot) : nullptr;
}

// Whole-number arithmetic on literals and locals without making intermediate values. False
// whenever anything else is involved (or on overflow): the general path then evaluates the same
// nodes, which only read, so nothing is done twice that could be seen.
bool ExpressionCursor::try_integer(const ExpressionTree& tree, int32_t index, int64_t& out) const {
  if (index < 0 || static_cast<size_t>(index) >= tree.nodes.size()) return false;
  const ExpressionNode& node = tree.nodes[static_cast<size_t>(index)];
  if (node.kind == node_kind::number || node.kind == node_kind::name) {
    const RuntimeValue* value = peek_operand(tree, index);
    if (!value || value->kind() != runtime_kind::integer) return false;
    out = value->integer();
    return true;
  }
  if (node.kind == node_kind::negate) {
    int64_t value = 0;
    if (!try_integer(tree, node.first, value) || value == std::numeric_limits<int64_t>::min())
      return false;
    out = -value;
    return true;
  }
  if (node.kind < node_kind::add || node.kind > node_kind::remainder) return false;
  // Operands that are literals or locals are read here rather than through another call.
  auto operand = [&](int32_t child, int64_t& value) {
    if (child < 0 || static_cast<size_t>(child) >= tree.nodes.size()) return false;
    const int32_t kind = tree.nodes[static_cast<size_t>(child)].kind;
    if (kind != node_kind::number && kind != node_kind::name)
      return try_integer(tree, child, value);
    const RuntimeValue* held = peek_operand(tree, child);
    if (!held || held->kind() != runtime_kind::integer) return false;
    value = held->integer();
    return true;
  };
  int64_t left = 0;
  int64_t right = 0;
  if (!operand(node.first, left) || !operand(node.second, right)) return false;
  switch (node.kind) {
    case node_kind::add:
      return !__builtin_add_overflow(left, right, &out);
    case node_kind::subtract:
      return !__builtin_sub_overflow(left, right, &out);
    case node_kind::multiply:
      return !__builtin_mul_overflow(left, right, &out);
    case node_kind::divide:
      // Only an exact quotient is a whole number; a zero divisor fails on the general path.
      if (right == 0 || right == -1 || left % right != 0) return false;
      out = left / right;
      return true;
    default:
      if (right == 0) return false;
      out = right == -1 ? 0 : left % right;
      return true;
  }
}

// A condition of whole numbers (comparisons joined by И, ИЛИ, НЕ, with the same short circuit)
// worked out without intermediate values; false whenever anything else is involved, and the
// general path then evaluates the same nodes, which only read.
bool ExpressionCursor::try_condition(const ExpressionTree& tree, int32_t index, bool& out) const {
  if (index < 0 || static_cast<size_t>(index) >= tree.nodes.size()) return false;
  const ExpressionNode& node = tree.nodes[static_cast<size_t>(index)];
  switch (node.kind) {
    case node_kind::logical_not:
      if (!try_condition(tree, node.first, out)) return false;
      out = !out;
      return true;
    case node_kind::logical_or:
    case node_kind::logical_and: {
      bool first = false;
      if (!try_condition(tree, node.first, first)) return false;
      if (first == (node.kind == node_kind::logical_or)) {
        out = first;
        return true;
      }
      return try_condition(tree, node.second, out);
    }
    case node_kind::number:
    case node_kind::name: {
      const RuntimeValue* value = peek_operand(tree, index);
      if (!value) return false;
      const std::optional<bool> truth = try_get_boolean(*value);
      if (!truth) return false;
      out = *truth;
      return true;
    }
    default:
      break;
  }
  int64_t left = 0;
  int64_t right = 0;
  if (node.kind >= node_kind::add && node.kind <= node_kind::remainder) {
    if (!try_integer(tree, index, left)) return false;
    out = left != 0;
    return true;
  }
  if (node.kind < node_kind::less || node.kind > node_kind::less + 5) return false;
  if (!try_integer(tree, node.first, left) || !try_integer(tree, node.second, right)) return false;
  switch (node.kind - 1) {
    case token_kind::less:
      out = left < right;
      break;
    case token_kind::less_equal:
      out = left <= right;
      break;
    case token_kind::equal:
      out = left == right;
      break;
    case token_kind::not_equal:
      out = left != right;
      break;
    case token_kind::greater_equal:
      out = left >= right;
      break;
    default:
      out = left > right;
      break;
  }
  return true;
}

bool ExpressionCursor::evaluate_node(const ExpressionTree& tree, int32_t index,
                                     RuntimeValue& result, bool receiver, bool* resolved) {
  if (index < 0 || static_cast<size_t>(index) >= tree.nodes.size()) return false;
  const ExpressionNode& node = tree.nodes[static_cast<size_t>(index)];
  // Tried once per arithmetic chain: below a failed try only the general path runs.
  bool tried_here = false;
  if (node.kind >= node_kind::add && node.kind <= node_kind::remainder && !integer_attempted_) {
    int64_t whole = 0;
    if (try_integer(tree, index, whole)) {
      result = RuntimeValue::from_integer(whole);
      return true;
    }
    integer_attempted_ = true;
    tried_here = true;
  }
  const std::vector<SourceToken>& t = *tokens;
  switch (node.kind) {
    case node_kind::number:
    case node_kind::string:
    case node_kind::date:
      error_position = node.end_token - 1;
      if (const auto token = static_cast<size_t>(node.token);
          token < tree.literals.size() && tree.literals[token]) {
        copy_value(result, *tree.literals[token]);
        return true;
      }
      return evaluate_literal(t[static_cast<size_t>(node.token)], result);
    case node_kind::name: {
      error_position = node.end_token - 1;
      const auto token = static_cast<size_t>(node.token);
      if (!resolver || !*resolver) {
        // Истина and Ложь, made once; a host's resolver may answer those names itself.
        if (tree.literals[token]) {
          copy_value(result, *tree.literals[token]);
          return true;
        }
        const std::string& folded = tree.folded[token];
        if (locals && !folded.empty() && folded.back() != ']') {
          const int32_t slot =
              locals->find_hinted(folded, tree.hashes[token], tree.slot_hints[token]);
          if (slot >= 0) {
            copy_value(result, locals->value(slot));
            return true;
          }
        }
      }
      return resolve_name(t[token].text, tree.folded[token], tree.hashes[token], false, receiver,
                          nullptr, nullptr, result, resolved);
    }
    case node_kind::call: {
      ArgumentListLease lists;
      std::vector<RuntimeValue>& values = lists.values();
      ArgumentNames& names = lists.names();
      if (!evaluate_arguments(tree, node, values, names)) return false;
      error_position = node.end_token - 1;
      const auto token = static_cast<size_t>(node.token);
      return resolve_name(t[token].text, tree.folded[token], tree.hashes[token], true, false,
                          &values, &names, result, resolved);
    }
    case node_kind::member: {
      bool receiver_resolved = true;
      if (!evaluate_node(tree, node.first, result, true, &receiver_resolved)) return false;
      std::vector<RuntimeValue> values;
      ArgumentNames names;
      if (!evaluate_arguments(tree, node, values, names)) return false;
      error_position = node.end_token - 1;
      std::optional<std::string_view> receiver_name;
      if (node.receiver_token >= 0)
        receiver_name = t[static_cast<size_t>(node.receiver_token)].text;
      return call_member(result, t[static_cast<size_t>(node.head_token)].text,
                         t[static_cast<size_t>(node.token)].text, values, names, receiver_name,
                         nested || index != tree.root, receiver_resolved);
    }
    case node_kind::negate: {
      if (!evaluate_node(tree, node.first, result, false, nullptr)) return false;
      error_position = node.end_token - 1;
      if (result.kind() == runtime_kind::integer &&
          result.integer() != std::numeric_limits<int64_t>::min()) {
        result = RuntimeValue::from_integer(-result.integer());
        return true;
      }
      if (result.kind() == runtime_kind::integer) return fail("integer-overflow");
      value::Decimal number;
      if (result.value_kind() == value::kind::number && to_decimal(result, number)) {
        value::Decimal negated;
        if (!value::decimal_subtract(value::Decimal(), number, negated))
          return fail("decimal-arithmetic-overflow");
        result = make_number_runtime_value(negated);
        return true;
      }
      std::string code;
      RuntimeValue negated;
      if (!value::negate_runtime_value(result, &negated, &code)) return fail(code);
      result = std::move(negated);
      return true;
    }
    case node_kind::logical_not: {
      if (!evaluate_node(tree, node.first, result, false, nullptr)) return false;
      const std::optional<bool> b = try_get_boolean(result);
      if (!b) return false;
      result = RuntimeValue::from_boolean(!*b);
      return true;
    }
    case node_kind::logical_or:
    case node_kind::logical_and: {
      if (!evaluate_node(tree, node.first, result, false, nullptr)) return false;
      const std::optional<bool> a = try_get_boolean(result);
      if (!a) return false;
      const bool is_or = node.kind == node_kind::logical_or;
      if (*a == is_or) {
        result = RuntimeValue::from_boolean(*a);
        return true;
      }
      if (!evaluate_node(tree, node.second, result, false, nullptr)) return false;
      const std::optional<bool> b = try_get_boolean(result);
      if (!b) return false;
      result = RuntimeValue::from_boolean(*b);
      return true;
    }
    case node_kind::conditional: {
      if (!evaluate_node(tree, node.first, result, false, nullptr)) return false;
      const std::optional<bool> c = try_get_boolean(result);
      if (!c) return false;
      return evaluate_node(tree, *c ? node.second : node.third, result, false, nullptr);
    }
    default:
      break;
  }
  if (node.kind >= node_kind::less && node.kind <= node_kind::remainder) {
    if (!evaluate_node(tree, node.first, result, false, nullptr)) return false;
    // A right operand that is a plain number or text (a literal or a local) is read in place:
    // arithmetic on such values never calls out, so the local cannot change meanwhile.
    RuntimeValue evaluated_right;
    const RuntimeValue* right = nullptr;
    if (node.kind >= node_kind::add) {
      right = peek_operand(tree, node.second);
      if (right && !(right->kind() == runtime_kind::integer ||
                     (right->kind() == runtime_kind::text && !right->typed())))
        right = nullptr;
    }
    if (!right) {
      if (!evaluate_node(tree, node.second, evaluated_right, false, nullptr)) return false;
      right = &evaluated_right;
    }
    if (tried_here) integer_attempted_ = false;
    error_position = node.token;
    if (node.kind <= node_kind::less + 5) return apply_comparison(node.kind - 1, result, *right);
    if (node.kind <= node_kind::subtract)
      return apply_additive(node.kind == node_kind::add ? token_kind::plus : token_kind::minus,
                            result, *right);
    return apply_multiplicative(token_kind::multiply + (node.kind - node_kind::multiply), result,
                                *right);
  }
  return false;
}

bool evaluate_prepared(ExpressionCursor& cursor, const std::vector<SourceToken>& tokens,
                       const std::optional<ExpressionTree>& tree, const TreeBuildFailure& failure,
                       RuntimeValue& result) {
  cursor.tokens = &tokens;
  if (!tree) {
    if (cursor.error && cursor.error->empty()) {
      *cursor.error = failure.trailing ? parser_trailing_text(tokens, failure.index)
                                       : parser_failed_text(tokens, failure.index);
    }
    return false;
  }
  module_ir::record_lazy_binding_metric(module_ir::lazy_metric::tree_evaluation);
  if (cursor.evaluate_tree(*tree, result)) return true;
  if (cursor.error && cursor.error->empty())
    *cursor.error = parser_failed_text(tokens, cursor.error_position);
  return false;
}

}  // namespace pelmora77::module
