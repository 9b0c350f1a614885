// Строка, Число, ТипЗначенияСтр, ТипЗначения, Мин, Макс and the empty value of a type name.
#include "runtime/functions/conversions.h"

#include "core/text/text.h"
#include "core/value/applied/value_compare.h"
#include "core/value/applied/value_date_number.h"
#include "core/value/applied/value_utf8.h"
#include "core/value/bridge/value_bridge.h"
#include "core/value/runtime/runtime_responses.h"
#include "runtime/functions/function_values.h"
#include "runtime/functions/text_helpers.h"

namespace pelmora77::module {

namespace {

int32_t applied_kind(const RuntimeValue& value) {
  if (value.kind() == runtime_kind::none && value.value_kind() <= value::kind::undefined)
    return value::kind::undefined;
  return value.value_kind();
}

bool usable_presentation(const value::V7Value& value, std::u16string& out) {
  if (!has_reference_presentation(value)) return false;
  out = value.presentation.display_text();
  return true;
}

}  // namespace

bool has_reference_presentation(const value::V7Value& value) {
  const std::u16string& text = value.presentation.display_text();
  if (!value.presentation.resolved || text.empty()) return false;
  if (text == value.reference.storage) return false;
  if (value.reference.object_kind != u"account" && !value.reference.logical.empty() &&
      text == value.reference.logical)
    return false;
  return text.rfind(u"dbf-id:", 0) != 0;
}

RuntimeResponse present_value_as_string(const RuntimeValue& argument) {
  return present_value_as_string(argument, ValueResolver());
}

namespace {

bool same_reference_identity(const value::Reference& a, const value::Reference& b) {
  return a.object_kind == b.object_kind && a.metadata == b.metadata &&
         a.type_detail == b.type_detail && a.logical == b.logical && a.storage == b.storage &&
         a.type_scope == b.type_scope && a.empty == b.empty && a.identity_mode == b.identity_mode &&
         a.numeric_id == b.numeric_id && a.id_suffix == b.id_suffix;
}

}  // namespace

RuntimeResponse present_value_as_string(const RuntimeValue& argument,
                                        const ValueResolver& resolver) {
  // Plain scalars need no bridge.
  if (is_string_value(argument)) return text_response(argument.text());
  if (argument.kind() == runtime_kind::object && argument.context() == "metadata.item") {
    const value::SharedV7Value resolved = resolver ? resolver(argument) : nullptr;
    if (resolved && resolved->kind == value::kind::string && !resolved->has_reference)
      return text_response(value::wide_to_utf8(resolved->text));
    return make_error_response("metadata-item-presentation-unavailable");
  }
  const int32_t kind = applied_kind(argument);
  if (kind == value::kind::undefined || kind == value::kind::empty) return text_response("");
  if (argument.kind() == runtime_kind::boolean)
    return text_response(argument.boolean() ? "1" : "0");
  if (kind == value::kind::number) {
    value::Decimal number;
    if (!read_number_argument(argument, number))
      return make_error_response("string-number-invalid");
    std::string text = value::format_decimal(number);
    if (text.find('.') != std::string::npos) {
      while (!text.empty() && text.back() == '0') text.pop_back();
      if (!text.empty() && text.back() == '.') text.pop_back();
    }
    return text_response(text);
  }
  if (kind == value::kind::date) {
    value::V7Date date;
    if (!read_date_argument(argument, date)) return make_error_response("string-date-invalid");
    return text_response(format_two_digits(date.day) + "." + format_two_digits(date.month) + "." +
                         format_two_digits(date.year % 100));
  }
  value::V7Value restored;
  std::string reason;
  if (!restore_argument(argument, restored, reason)) {
    // A legacy catalog or document object stands for the element it is positioned on.
    const std::string_view context = argument.context();
    const int32_t wanted = context == "catalog.legacy"    ? value::kind::catalog_reference
                           : context == "document.legacy" ? value::kind::document_reference
                                                          : 0;
    const value::SharedV7Value resolved =
        resolver && wanted != 0 && argument.kind() == runtime_kind::object &&
                argument.value_kind() == value::kind::composite_reference
            ? resolver(argument)
            : nullptr;
    if (!resolved || resolved->kind != wanted || !resolved->holds_well_formed_reference())
      return make_error_response(reason.empty() ? "string-value-invalid" : reason);
    restored = *resolved;
  }
  switch (restored.kind) {
    case value::kind::undefined:
    case value::kind::empty:
      return text_response("");
    case value::kind::scalar:
    case value::kind::string:
    case value::kind::text:
      return text_response(argument.text());
    case value::kind::boolean:
      return text_response(restored.boolean ? "1" : "0");
    default:
      break;
  }
  std::u16string shown;
  if (value::is_reference_kind(restored.kind)) {
    if (restored.reference.empty) return text_response("");
    if (usable_presentation(restored, shown)) return text_response(value::wide_to_utf8(shown));
    const value::SharedV7Value resolved = resolver ? resolver(argument) : nullptr;
    if (resolved && resolved->kind == restored.kind &&
        same_reference_identity(resolved->reference, restored.reference)) {
      if (usable_presentation(*resolved, shown)) return text_response(value::wide_to_utf8(shown));
      if (!resolved->presentation.resolved &&
          resolved->presentation.display_text() == u"<Объект не найден>")
        return text_response(value::wide_to_utf8(resolved->presentation.display_text()));
    }
    if (!restored.presentation.resolved &&
        restored.presentation.display_text() == u"<Объект не найден>")
      return text_response(value::wide_to_utf8(restored.presentation.display_text()));
    return make_error_response("string-presentation-unavailable");
  }
  if (restored.kind == value::kind::accounting_operation && resolver) {
    const value::SharedV7Value resolved = resolver(argument);
    if (resolved && resolved->kind == value::kind::accounting_operation &&
        resolved->reference.object_kind == restored.reference.object_kind)
      restored = *resolved;
  }
  if (restored.presentation.resolved && !restored.presentation.display_text().empty())
    return text_response(value::wide_to_utf8(restored.presentation.display_text()));
  return make_error_response(
      "string-object-presentation-unavailable;context=" + std::string(argument.context()) +
      ";value-kind=" + std::to_string(argument.value_kind()));
}

namespace {

// Decimal digits of a hexadecimal digit run; empty when it passes the decimal digit limit.
bool hex_to_decimal_digits(std::string_view hex, std::string& out) {
  std::string digits = "0";  // most significant first
  for (const char c : hex) {
    int d = 0;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else
      d = c - 'A' + 10;
    int carry = d;
    for (size_t i = digits.size(); i-- > 0;) {
      const int v = (digits[i] - '0') * 16 + carry;
      digits[i] = static_cast<char>('0' + v % 10);
      carry = v / 10;
    }
    while (carry > 0) {
      digits.insert(digits.begin(), static_cast<char>('0' + carry % 10));
      carry /= 10;
    }
    if (digits.size() > value::kMaxDecimalDigits) return false;
  }
  out = std::move(digits);
  return true;
}

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

bool parse_number_text(std::string_view text, value::Decimal& out, std::string& code) {
  size_t p = 0;
  while (p < text.size() &&
         (text[p] == ' ' || text[p] == '\t' || text[p] == '\r' || text[p] == '\n'))
    ++p;
  if (text.size() - p >= 2 && text[p] == '0' && (text[p + 1] == 'x' || text[p + 1] == 'X')) {
    p += 2;
    const size_t start = p;
    while (p < text.size() && is_hex_digit(text[p])) ++p;
    std::string digits;
    if (!hex_to_decimal_digits(text.substr(start, p - start), digits)) {
      code = "number-overflow";
      return false;
    }
    value::Decimal d(false, digits, 0);
    value::Decimal normal;
    if (!value::validate_decimal(d, normal, true)) {
      code = "number-overflow";
      return false;
    }
    out = normal;
    return true;
  }
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  std::string digits;
  int64_t scale = 0;
  bool nonzero = false;
  while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
    nonzero = nonzero || text[p] != '0';
    digits.push_back(text[p++]);
  }
  if (p < text.size() && text[p] == '.') {
    ++p;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
      nonzero = nonzero || text[p] != '0';
      digits.push_back(text[p++]);
      ++scale;
    }
  }
  if (!nonzero) {
    out = value::Decimal();
    return true;
  }
  if (p < text.size() && (text[p] == 'e' || text[p] == 'E')) {
    size_t q = p + 1;
    bool exponent_negative = false;
    if (q < text.size() && (text[q] == '+' || text[q] == '-')) exponent_negative = text[q++] == '-';
    int64_t exponent = 0;
    bool any = false;
    while (q < text.size() && text[q] >= '0' && text[q] <= '9') {
      any = true;
      if (exponent < 100000) exponent = exponent * 10 + (text[q] - '0');
      ++q;
    }
    if (any) scale -= exponent_negative ? -exponent : exponent;
  }
  const size_t first = digits.find_first_not_of('0');
  digits.erase(0, first);
  if (scale < 0) {
    if (digits.size() + static_cast<size_t>(-scale) > value::kMaxDecimalDigits + 1 + 4096) {
      code = "number-overflow";
      return false;
    }
    digits.append(static_cast<size_t>(-scale), '0');
    scale = 0;
  }
  // Trailing fraction zeros are not significant.
  while (scale > 0 && !digits.empty() && digits.back() == '0') {
    digits.pop_back();
    --scale;
  }
  if (digits.size() > value::kMaxDecimalDigits || scale > value::kMaxDecimalScale) {
    code = "number-overflow";
    return false;
  }
  value::Decimal d(negative, digits, static_cast<uint32_t>(scale));
  value::Decimal normal;
  if (!value::validate_decimal(d, normal, true)) {
    code = "number-overflow";
    return false;
  }
  out = normal;
  return true;
}

RuntimeResponse convert_value_to_number(const RuntimeValue& argument) {
  const int32_t kind = applied_kind(argument);
  value::Decimal number;
  if (kind == value::kind::number) {
    if (read_number_argument(argument, number)) return make_value_response(argument);
  }
  if (argument.kind() == runtime_kind::boolean) return integer_response(argument.boolean() ? 1 : 0);
  if (kind == value::kind::undefined || kind == value::kind::empty ||
      kind == value::kind::value_list)
    return integer_response(0);
  if (is_string_value(argument)) {
    std::string code;
    if (!parse_number_text(argument.text(), number, code)) return make_error_response(code);
    return number_response(number);
  }
  if (kind == value::kind::date) {
    value::V7Date date;
    if (!read_date_argument(argument, date)) return make_error_response("number-date-invalid");
    if (value::compare_dates(date, value::V7Date()) == 0) return integer_response(0);
    return integer_response(value::date_day_number(date) + 1721426);
  }
  value::V7Value restored;
  std::string reason;
  if (!restore_argument(argument, restored, reason))
    return make_error_response(reason.empty() ? "number-value-invalid" : reason);
  switch (restored.kind) {
    case value::kind::number:
      if (value::read_number_value(restored, number)) return number_response(number);
      return make_error_response("number-value-invalid");
    case value::kind::boolean:
      return integer_response(restored.boolean ? 1 : 0);
    case value::kind::undefined:
    case value::kind::empty:
    case value::kind::value_list:
      return integer_response(0);
    default:
      return make_error_response("number-type-unsupported");
  }
}

std::string value_type_name(const RuntimeValue& value) {
  if (!value.language_type().empty()) return std::string(value.language_type());
  switch (value.value_kind()) {
    case 1:
      return "НеопределенноеЗначение";
    case 2:
      return "ПустоеЗначение";
    case 3:
    case 4:
      return "Строка";
    case 5:
      return "Дата";
    case 6:
      return "Число";
    case 7:
      return "Булево";
    case 8:
    case 9:
      return "Справочник";
    case 10:
    case 11:
      return "Документ";
    case 12:
      return "Перечисление";
    case 13:
      return "Счет";
    case 14:
      return "ВидСубконто";
    case 15:
      return "БухгалтерскиеИтоги";
    case 16:
      return "СписокЗначений";
    case 17:
      return "ТаблицаЗначений";
    case 18:
      return "Запрос";
    case 19:
      return "Текст";
    case 20:
      return "Таблица";
    case 21:
      return "ВнешняяКомпонента";
    case 23:
      return "Операция";
    case 24:
      return "Проводка";
    case 26:
      return "СекцияТаблицы";
    case 27:
      return "ПланСчетов";
    default:
      break;
  }
  switch (value.kind()) {
    case runtime_kind::integer:
      return "Число";
    case runtime_kind::boolean:
      return "Булево";
    case runtime_kind::text:
      return "Строка";
    case runtime_kind::object:
      return "Объект";
    default:
      return "НеопределенноеЗначение";
  }
}

RuntimeResponse value_type_code(const RuntimeValue& value) {
  switch (applied_kind(value)) {
    case 1:
    case 2:
      return integer_response(0);
    case 3:
    case 4:
      return integer_response(2);
    case 5:
      return integer_response(3);
    case 6:
    case 7:
      return integer_response(1);
    case 8:
    case 9:
      return integer_response(11);
    case 10:
    case 11:
      return integer_response(12);
    case 12:
      return integer_response(10);
    case 13:
      return integer_response(15);
    case 22:
      return integer_response(100);
    default:
      return make_error_response("type-code-unverified");
  }
}

RuntimeResponse extreme_value(const std::vector<RuntimeValue>& arguments, bool greatest) {
  if (arguments.empty()) return make_error_response("extreme-value-invalid");
  value::V7Value best;
  std::string reason;
  if (!restore_argument(arguments[0], best, reason))
    return make_error_response("extreme-value-invalid");
  size_t best_index = 0;
  for (size_t i = 1; i < arguments.size(); ++i) {
    value::V7Value candidate;
    if (!restore_argument(arguments[i], candidate, reason))
      return make_error_response("extreme-value-invalid");
    if (best.kind == value::kind::date &&
        (candidate.kind == value::kind::undefined || candidate.kind == value::kind::empty))
      candidate = value::make_date_value(value::V7Date());
    int32_t order = 0;
    if (!value::compare_v7_values(candidate, best, order))
      return make_error_response("extreme-values-incomparable");
    if ((greatest && order > 0) || (!greatest && order < 0)) {
      best = std::move(candidate);
      best_index = i;
    }
  }
  if (best.kind == value::kind::date && best_index != 0 &&
      applied_kind(arguments[best_index]) != value::kind::date)
    return make_value_response(make_date_result(value::V7Date()));
  return make_value_response(arguments[best_index]);
}

std::optional<value::V7Value> resolve_empty_value_for_type_name(const RuntimeValue& value) {
  if (value.kind() != runtime_kind::text) return std::nullopt;
  if (value.text().empty()) return value::set_empty_v7_value();
  const std::string folded = text::utf8_fold_case(value.text());
  auto is = [&](std::string_view a, std::string_view b) {
    return folded == text::utf8_fold_case(a) || folded == b;
  };
  value::V7Value out;
  if (is("Строка", "string")) {
    out.kind = value::kind::string;
    return out;
  }
  if (is("Число", "number")) return value::make_number_value(value::Decimal(false, "0", 0));
  if (is("Дата", "date")) return value::make_date_value(value::V7Date());
  if (is("Булево", "boolean")) {
    out.kind = value::kind::boolean;
    return out;
  }
  return std::nullopt;
}

}  // namespace pelmora77::module
