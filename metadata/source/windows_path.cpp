// Windows path rules as plain string code, identical in both builds.
#include "metadata/source/windows_path.h"

#include "metadata/source/source_text.h"

namespace pelmora77::source {
namespace {

bool is_separator(char16_t unit) { return unit == u'\\' || unit == u'/'; }

bool is_drive_letter(char16_t unit) {
  return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z');
}

#ifdef _WIN32
constexpr char16_t native_separator = u'\\';
#else
constexpr char16_t native_separator = u'/';
#endif

}  // namespace

size_t windows_root_length(std::u16string_view path) {
  size_t at = 0;
  // "\\?\" and "\\.\" prefixes put the usual root after them.
  if (path.size() >= 4 && is_separator(path[0]) && is_separator(path[1]) &&
      (path[2] == u'?' || path[2] == u'.') && is_separator(path[3])) {
    at = 4;
  }
  if (path.size() >= at + 2 && is_drive_letter(path[at]) && path[at + 1] == u':') {
    at += 2;
    if (at < path.size() && is_separator(path[at])) ++at;
    return at;
  }
  if (at == 0 && path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
    // "\\server\share\": the root runs through the share name.
    size_t separators = 0;
    for (size_t i = 2; i < path.size(); ++i) {
      if (is_separator(path[i]) && ++separators == 2) return i + 1;
    }
    return path.size();
  }
  if (at == 0 && !path.empty() && is_separator(path[0])) return 1;
  return at;
}

bool has_windows_root(std::u16string_view path) { return windows_root_length(path) > 0; }

std::vector<std::u16string> split_path_elements(std::u16string_view path) {
  std::vector<std::u16string> elements;
  std::u16string current;
  for (const char16_t unit : path) {
    if (!is_separator(unit)) {
      current.push_back(unit);
      continue;
    }
    if (!current.empty()) elements.push_back(std::move(current));
    current.clear();
  }
  if (!current.empty()) elements.push_back(std::move(current));
  return elements;
}

std::vector<std::u16string> relative_path_elements(std::u16string_view path) {
  std::vector<std::u16string> elements;
  for (auto& element : split_path_elements(path)) {
    if (element != u".") elements.push_back(std::move(element));
  }
  return elements;
}

bool is_parent_element(std::u16string_view element) {
  size_t dots = 0;
  for (const char16_t unit : element) {
    if (unit == u'.') {
      ++dots;
    } else if (unit != u' ') {
      return false;
    }
  }
  return dots >= 2;
}

bool is_portable_element(std::u16string_view element) {
  if (element.empty() || element.back() == u'.' || element.back() == u' ') {
    return element == u".";
  }
  for (const char16_t unit : element) {
    if (unit < 0x20 || unit == u':' || unit == u'*' || unit == u'?' || unit == u'"' ||
        unit == u'<' || unit == u'>' || unit == u'|') {
      return false;
    }
  }
  return !is_windows_reserved_name(element);
}

char16_t fold_name_case(char16_t unit) {
  if (unit >= u'a' && unit <= u'z') return static_cast<char16_t>(unit - 0x20);
  if (unit < 0x80) return unit;
  if (unit >= 0xE0 && unit <= 0xFE && unit != 0xF7) return static_cast<char16_t>(unit - 0x20);
  if (unit >= 0x3B1 && unit <= 0x3C9 && unit != 0x3C2) return static_cast<char16_t>(unit - 0x20);
  if (unit >= 0x430 && unit <= 0x44F) return static_cast<char16_t>(unit - 0x20);
  if (unit >= 0x450 && unit <= 0x45F) return static_cast<char16_t>(unit - 0x50);
  return unit;
}

bool names_equal_ignoring_case(std::u16string_view left, std::u16string_view right) {
  if (left.size() != right.size()) return false;
  for (size_t i = 0; i < left.size(); ++i) {
    if (fold_name_case(left[i]) != fold_name_case(right[i])) return false;
  }
  return true;
}

std::u16string join_path(std::u16string_view base, const std::vector<std::u16string>& elements) {
  std::u16string result(base);
  for (const auto& element : elements) {
    if (!result.empty() && !is_separator(result.back())) result.push_back(native_separator);
    result += element;
  }
  return result;
}

std::u16string last_path_element(std::u16string_view path) {
  const auto elements = split_path_elements(path.substr(windows_root_length(path)));
  return elements.empty() ? std::u16string() : elements.back();
}

}  // namespace pelmora77::source
