// Trimming of wide texts and cutting narrow texts at a semicolon.
#include <cwctype>

#include "core/text/text.h"

namespace pelmora77 {
namespace {

bool is_space(char16_t unit) { return std::iswspace(static_cast<std::wint_t>(unit)) != 0; }

bool is_edge_blank(char16_t unit) {
  return unit == u'\t' || unit == u'\n' || unit == u'\r' || unit == u' ';
}

template <typename Predicate>
std::u16string_view trim_view(std::u16string_view text, Predicate blank) {
  size_t begin = 0;
  while (begin < text.size() && blank(text[begin])) ++begin;
  size_t end = text.size();
  while (end > begin && blank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace

std::u16string trim_whitespace(std::u16string_view text) {
  return std::u16string(trim_view(text, is_space));
}

std::u16string_view trim_whitespace_view(std::u16string_view text) {
  return trim_view(text, is_space);
}

std::u16string trim_wide_text(const char16_t* units, size_t count, bool normalise) {
  if (units == nullptr || count == 0) return {};
  const std::u16string_view text(units, count);
  if (!normalise) return std::u16string(text);
  std::u16string_view trimmed = trim_view(text, is_edge_blank);
  if (!text::is_all_digits(trimmed)) return std::u16string(trimmed);
  const size_t first_significant = trimmed.find_first_not_of(u'0');
  if (first_significant == std::u16string_view::npos) return u"0";
  return std::u16string(trimmed.substr(first_significant));
}

std::string_view split_at_semicolon(const char* bytes, size_t length) {
  if (bytes == nullptr) return {};
  const std::string_view text(bytes, length);
  return text.substr(0, text.find(';'));
}

}  // namespace pelmora77
