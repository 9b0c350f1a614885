// The string functions of the built-in language.
#include "runtime/functions/string_functions.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/value/runtime/runtime_responses.h"
#include "runtime/functions/conversions.h"
#include "runtime/functions/function_values.h"
#include "runtime/functions/text_helpers.h"

namespace pelmora77::module {

namespace {

// Presentation rule A: everything but a text of value kind 3, 4 or 19 is presented first.
bool present_rule_a(const RuntimeValue& argument, RuntimeValue& out, RuntimeResponse& failure) {
  if (is_string_value(argument)) {
    out = argument;
    return true;
  }
  RuntimeResponse converted = present_value_as_string(argument);
  if (!converted.ok) {
    failure = std::move(converted);
    return false;
  }
  out = std::move(converted.value);
  return true;
}

// Presentation rule B: a value that is no text, or a text that holds a date, is presented first.
bool present_rule_b(const RuntimeValue& argument, RuntimeValue& out, RuntimeResponse& failure) {
  if (argument.kind() == runtime_kind::text && argument.value_kind() != value::kind::date) {
    out = argument;
    return true;
  }
  RuntimeResponse converted = present_value_as_string(argument);
  if (!converted.ok) {
    failure = std::move(converted);
    return false;
  }
  out = std::move(converted.value);
  return true;
}

// Reads a text argument: a text value of well-formed UTF-8.
bool read_string(const RuntimeValue& value, const char* required_code, std::string_view& out,
                 RuntimeResponse& failure) {
  if (value.kind() != runtime_kind::text) {
    failure = make_error_response(required_code);
    return false;
  }
  out = value.text();
  if (!text::is_well_formed_utf8(out.data(), out.size())) {
    failure = make_error_response("string-invalid-utf8");
    return false;
  }
  return true;
}

uint32_t upper_code_point(uint32_t c) {
  if ((c >= 0x61 && c <= 0x7A) || (c >= 0x430 && c <= 0x44F)) return c - 0x20;
  switch (c) {
    case 0x451:
      return 0x401;
    case 0x454:
      return 0x404;
    case 0x456:
      return 0x406;
    case 0x457:
      return 0x407;
    case 0x491:
      return 0x490;
    default:
      return c;
  }
}

uint32_t lower_code_point(uint32_t c) {
  if ((c >= 0x41 && c <= 0x5A) || (c >= 0x410 && c <= 0x42F)) return c + 0x20;
  switch (c) {
    case 0x401:
      return 0x451;
    case 0x404:
      return 0x454;
    case 0x406:
      return 0x456;
    case 0x407:
      return 0x457;
    case 0x490:
      return 0x491;
    default:
      return c;
  }
}

// The byte length of the line break at `p`, or 0.
size_t line_break_at(std::string_view text, size_t p) {
  if (text[p] == '\r') return p + 1 < text.size() && text[p + 1] == '\n' ? 2 : 1;
  return text[p] == '\n' ? 1 : 0;
}

}  // namespace

RuntimeResponse change_case(const Arguments& arguments, bool upper) {
  RuntimeValue value;
  RuntimeResponse failure;
  if (!present_rule_a(arguments[0], value, failure)) return failure;
  const std::string_view text = value.text();
  std::vector<uint32_t> codes;
  if (!text::decode_utf8_code_points(text.data(), text.size(), codes))
    return make_error_response("case-string-invalid-utf8");
  std::string out;
  out.reserve(text.size());
  for (const uint32_t c : codes)
    text::append_utf8_code_point(out, upper ? upper_code_point(c) : lower_code_point(c));
  return text_response(out);
}

RuntimeResponse character_code(const Arguments& arguments) {
  const RuntimeValue& value = arguments[0];
  if (value.kind() != runtime_kind::text) return make_error_response("character-string-required");
  const std::string_view text = value.text();
  std::vector<size_t> bounds;
  if (!text::utf8_character_boundaries(text.data(), text.size(), bounds))
    return make_error_response("character-string-invalid-utf8");
  if (bounds.size() < 2) return make_error_response("character-string-empty");
  const std::string_view first = text.substr(0, bounds[1]);
  for (int byte = 0; byte < 256; ++byte) {
    bool ok = false;
    const std::string character = text::cp1251_byte_to_utf8(static_cast<unsigned char>(byte), ok);
    if (ok && character == first) return integer_response(byte);
  }
  return make_error_response("character-code-cp1251-required");
}

RuntimeResponse edge_substring(const Arguments& arguments, bool left) {
  int64_t count = 0;
  if (arguments[1].kind() != runtime_kind::integer && !read_integer_argument(arguments[1], count))
    return make_error_response("edge-string-count-integer-required");
  if (arguments[1].kind() == runtime_kind::integer) count = arguments[1].integer();
  RuntimeValue value;
  RuntimeResponse failure;
  std::string_view text;
  if (!present_rule_b(arguments[0], value, failure) ||
      !read_string(value, "edge-string-required", text, failure))
    return failure;
  std::vector<size_t> bounds;
  text::utf8_character_boundaries(text.data(), text.size(), bounds);
  const int64_t n = static_cast<int64_t>(bounds.size()) - 1;
  count = std::clamp<int64_t>(count, 0, n);
  if (left) return text_response(text.substr(0, bounds[static_cast<size_t>(count)]));
  return text_response(text.substr(bounds[static_cast<size_t>(n - count)]));
}

RuntimeResponse find_substring(const Arguments& arguments) {
  RuntimeValue source_value;
  RuntimeValue pattern_value;
  RuntimeResponse failure;
  if (!present_rule_b(arguments[0], source_value, failure) ||
      !present_rule_b(arguments[1], pattern_value, failure))
    return failure;
  std::string_view source;
  std::string_view pattern;
  if (!read_string(source_value, "find-source-string-required", source, failure) ||
      !read_string(pattern_value, "find-pattern-string-required", pattern, failure))
    return failure;
  if (pattern.size() > source.size()) return integer_response(0);
  const size_t offset = pattern.empty() ? 0 : source.find(pattern);
  if (offset == std::string_view::npos) return integer_response(0);
  std::vector<size_t> bounds;
  text::utf8_character_boundaries(source.data(), source.size(), bounds);
  const auto at = std::lower_bound(bounds.begin(), bounds.end(), offset);
  if (at == bounds.end() || *at != offset)
    return make_error_response("find-character-boundary-invalid");
  return integer_response(static_cast<int64_t>(at - bounds.begin()) + 1);
}

RuntimeResponse count_occurrences(const Arguments& arguments) {
  RuntimeResponse failure;
  std::string_view source;
  std::string_view pattern;
  if (!read_string(arguments[0], "count-source-string-required", source, failure) ||
      !read_string(arguments[1], "count-pattern-string-required", pattern, failure))
    return failure;
  if (pattern.empty() || pattern.size() > source.size()) return integer_response(0);
  int64_t count = 0;
  for (size_t at = source.find(pattern); at != std::string_view::npos;
       at = source.find(pattern, at + pattern.size())) {
    if (count == std::numeric_limits<int64_t>::max())
      return make_error_response("string-count-overflow");
    ++count;
  }
  return integer_response(count);
}

RuntimeResponse replace_substrings(const Arguments& arguments) {
  RuntimeValue values[3];
  RuntimeResponse failure;
  for (int i = 0; i < 3; ++i) {
    if (!present_rule_a(arguments[static_cast<size_t>(i)], values[i], failure)) return failure;
  }
  std::string_view source;
  std::string_view pattern;
  std::string_view replacement;
  if (!read_string(values[0], "replace-source-string-required", source, failure) ||
      !read_string(values[1], "replace-pattern-string-required", pattern, failure) ||
      !read_string(values[2], "replace-value-string-required", replacement, failure))
    return failure;
  if (pattern.empty()) return text_response(source);
  constexpr size_t kLimit = 2147483647u;
  std::string out;
  size_t from = 0;
  for (size_t at = source.find(pattern); at != std::string_view::npos;
       at = source.find(pattern, from)) {
    if (out.size() + (at - from) + replacement.size() > kLimit)
      return make_error_response("replace-result-overflow");
    out.append(source.substr(from, at - from));
    out.append(replacement);
    from = at + pattern.size();
  }
  if (out.size() + (source.size() - from) > kLimit)
    return make_error_response("replace-result-overflow");
  out.append(source.substr(from));
  return text_response(out);
}

RuntimeResponse line_count(const Arguments& arguments) {
  RuntimeValue value;
  RuntimeResponse failure;
  std::string_view text;
  if (!present_rule_b(arguments[0], value, failure) ||
      !read_string(value, "line-count-string-required", text, failure))
    return failure;
  if (text.empty()) return integer_response(0);
  int64_t count = 1;
  for (size_t p = 0; p < text.size();) {
    const size_t line_break = line_break_at(text, p);
    if (line_break == 0) {
      ++p;
      continue;
    }
    if (count == std::numeric_limits<int64_t>::max())
      return make_error_response("line-count-overflow");
    ++count;
    p += line_break;
  }
  return integer_response(count);
}

RuntimeResponse get_line(const Arguments& arguments) {
  int64_t number = 0;
  if (arguments[1].kind() == runtime_kind::integer)
    number = arguments[1].integer();
  else if (!read_integer_argument(arguments[1], number))
    return make_error_response("line-number-integer-required");
  RuntimeValue value;
  RuntimeResponse failure;
  std::string_view text;
  if (!present_rule_b(arguments[0], value, failure) ||
      !read_string(value, "line-get-string-required", text, failure))
    return failure;
  if (number <= 0) return text_response("");
  int64_t line = 1;
  size_t start = 0;
  for (size_t p = 0; p <= text.size();) {
    const size_t line_break = p < text.size() ? line_break_at(text, p) : 1;
    if (line_break == 0) {
      ++p;
      continue;
    }
    if (line == number) return text_response(text.substr(start, p - start));
    if (p == text.size()) break;
    if (line == std::numeric_limits<int64_t>::max())
      return make_error_response("line-number-overflow");
    ++line;
    p += line_break;
    start = p;
  }
  return text_response("");
}

RuntimeResponse trim_text(const Arguments& arguments, bool left, bool right) {
  RuntimeValue value;
  RuntimeResponse failure;
  if (!present_rule_a(arguments[0], value, failure)) return failure;
  if (value.kind() != runtime_kind::text) return make_error_response("trim-string-required");
  std::string_view text = value.text();
  if (!text::is_well_formed_utf8(text.data(), text.size()))
    return make_error_response("trim-string-invalid-utf8");
  auto blank = [](char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; };
  if (left)
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  if (right)
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text_response(text);
}

RuntimeResponse middle_substring(const Arguments& arguments) {
  int64_t start = 0;
  int64_t count = 0;
  const bool counted = arguments.size() == 3;
  if (!read_integer_argument(arguments[1], start) ||
      (counted && !read_integer_argument(arguments[2], count)))
    return make_error_response("mid-arguments-invalid");
  RuntimeValue value;
  RuntimeResponse failure;
  if (!present_rule_b(arguments[0], value, failure)) return failure;
  if (value.kind() != runtime_kind::text) return make_error_response("mid-string-required");
  const std::string_view text = value.text();
  std::vector<size_t> bounds;
  if (!text::utf8_character_boundaries(text.data(), text.size(), bounds))
    return make_error_response("mid-string-invalid-utf8");
  const uint64_t n = bounds.size() - 1;
  const uint64_t index = start > 1 ? static_cast<uint64_t>(start - 1) : 0;
  if (index >= n) return text_response("");
  uint64_t length = n - index;
  if (counted) length = count > 0 ? std::min<uint64_t>(static_cast<uint64_t>(count), length) : 0;
  return text_response(text.substr(bounds[index], bounds[index + length] - bounds[index]));
}

RuntimeResponse string_length(const Arguments& arguments) {
  RuntimeValue value;
  RuntimeResponse failure;
  if (!present_rule_b(arguments[0], value, failure)) return failure;
  if (value.kind() != runtime_kind::text) return make_error_response("string-length-invalid-utf8");
  const std::string_view text = value.text();
  if (!text::is_well_formed_utf8(text.data(), text.size()))
    return make_error_response("string-length-invalid-utf8");
  return integer_response(
      static_cast<int64_t>(text::utf8_character_count(text.data(), text.size())));
}

RuntimeResponse character_of_code(const Arguments& arguments) {
  if (arguments.size() != 1 || arguments[0].kind() != runtime_kind::integer)
    return make_error_response("character-code-required");
  const int64_t code = arguments[0].integer();
  if (code < 0 || code > 255) return make_error_response("character-code-out-of-range");
  bool ok = false;
  const std::string character = text::cp1251_byte_to_utf8(static_cast<unsigned char>(code), ok);
  if (!ok) return make_error_response("character-code-invalid");
  return text_response(character);
}

}  // namespace pelmora77::module
