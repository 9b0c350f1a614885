// Byte rules of source-tree text files, the logical-name rule and the strict conversions. All of
// them are single passes: the byte rules run on every file read from the tree.
#include "metadata/source/source_text.h"

#include <cstdint>
#include <stdexcept>

#include "core/failure.h"

namespace pelmora77::source {
namespace {

[[noreturn]] void fail_source_text(const std::string& code) { throw Failure(code); }

constexpr unsigned char tab = 0x09;
constexpr unsigned char line_feed = 0x0A;
constexpr unsigned char carriage_return = 0x0D;

}  // namespace

void check_src_text_rules(std::string_view bytes) {
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    fail_source_text("src-resource-utf8-bom-forbidden");
  }
  bool in_string = false;
  bool in_comment = false;
  const size_t size = bytes.size();
  for (size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 0x98) fail_source_text("src-resource-invalid-cp1251-byte");
    if (byte < 0x20 && byte != tab && byte != carriage_return && byte != line_feed && !in_string &&
        !in_comment) {
      fail_source_text("src-resource-control-byte-forbidden:offset=" + std::to_string(i));
    }
    if (byte == carriage_return &&
        (i + 1 >= size || static_cast<unsigned char>(bytes[i + 1]) != line_feed)) {
      fail_source_text("src-resource-must-use-crlf");
    }
    if (byte == line_feed &&
        (i == 0 || static_cast<unsigned char>(bytes[i - 1]) != carriage_return)) {
      fail_source_text("src-resource-must-use-crlf");
    }
    if (in_comment) {
      if (byte == carriage_return || byte == line_feed) in_comment = false;
      continue;
    }
    if (!in_string && byte == '/' && i + 1 < size && bytes[i + 1] == '/') {
      in_comment = true;
      continue;
    }
    if (byte == '"') {
      // A doubled quote inside a string is one escaped quote; the string goes on.
      if (in_string && i + 1 < size && bytes[i + 1] == '"') {
        ++i;
        continue;
      }
      in_string = !in_string;
    }
  }
}

bool is_windows_reserved_name(std::u16string_view name) {
  const std::u16string_view stem = name.substr(0, name.find(u'.'));
  std::string upper;
  for (const char16_t unit : stem) {
    if (unit >= 0x80) return false;
    const char c = static_cast<char>(unit);
    upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
  return upper.size() == 4 && (upper.rfind("COM", 0) == 0 || upper.rfind("LPT", 0) == 0) &&
         upper[3] >= '1' && upper[3] <= '9';
}

void check_source_logical_name(std::u16string_view name) {
  const auto invalid = [] { fail_source_text("source logical name is invalid"); };
  if (name.empty() || name == u"." || name == u".." || name.size() > max_logical_name_length) {
    invalid();
  }
  if (name.back() == u'.' || name.back() == u' ') invalid();
  for (const char16_t unit : name) {
    if (unit == u'/' || unit == u'\\' || unit == u':' || unit < 0x20) invalid();
  }
  if (is_windows_reserved_name(name)) fail_source_text("source logical name is Windows-reserved");
}

std::u16string utf8_to_wide_strict(std::string_view text) {
  std::u16string result;
  result.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      result.push_back(lead);
      ++i;
      continue;
    }
    size_t continuation = 0;
    uint32_t point = 0;
    uint32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
      continuation = 1, point = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      continuation = 2, point = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      continuation = 3, point = lead & 0x07, smallest = 0x10000;
    } else {
      fail_source_text("invalid UTF-8 in source workspace contract");
    }
    if (text.size() - i - 1 < continuation)
      fail_source_text("truncated UTF-8 in source workspace contract");
    for (size_t k = 1; k <= continuation; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80)
        fail_source_text("invalid UTF-8 continuation in source workspace contract");
      point = (point << 6) | (next & 0x3F);
    }
    if (point < smallest) fail_source_text("overlong UTF-8 in source workspace contract");
    if (point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
      fail_source_text("invalid UTF-8 codepoint in source workspace contract");
    }
    if (point > 0xFFFF) {
      point -= 0x10000;
      result.push_back(static_cast<char16_t>(0xD800 + (point >> 10)));
      result.push_back(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
    } else {
      result.push_back(static_cast<char16_t>(point));
    }
    i += continuation + 1;
  }
  return result;
}

std::string wide_to_utf8_strict(std::u16string_view text) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t point = text[i];
    if (point >= 0xD800 && point <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) {
        fail_source_text("invalid UTF-16 source text");
      }
      point = 0x10000 + ((point - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (point >= 0xDC00 && point <= 0xDFFF) {
      fail_source_text("invalid UTF-16 source text");
    }
    // A surrogate pair cannot exceed U+10FFFF; the check guards the rule, not a reachable input.
    if (point > 0x10FFFF) fail_source_text("invalid Unicode source text");
    if (point < 0x80) {
      result.push_back(static_cast<char>(point));
    } else if (point < 0x800) {
      result.push_back(static_cast<char>(0xC0 | (point >> 6)));
      result.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else if (point < 0x10000) {
      result.push_back(static_cast<char>(0xE0 | (point >> 12)));
      result.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
      result.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else {
      result.push_back(static_cast<char>(0xF0 | (point >> 18)));
      result.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
      result.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
      result.push_back(static_cast<char>(0x80 | (point & 0x3F)));
    }
  }
  return result;
}

std::u16string trim_text_whitespace(std::u16string_view text) {
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return std::u16string(text.substr(begin, end - begin));
}

}  // namespace pelmora77::source
