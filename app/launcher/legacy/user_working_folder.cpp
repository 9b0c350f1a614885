#include "app/launcher/legacy/user_working_folder.h"

#include <vector>

#include "platform/text_conversion.h"

namespace pelmora77 {
namespace {

bool is_separator(char16_t c) { return c == u'\\' || c == u'/'; }
bool is_letter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

struct WindowsPath {
  std::u16string root_name;  // "C:" or "\\server"
  bool root_directory = false;
  std::u16string relative;  // the rest, as written
};

WindowsPath split(std::u16string_view path) {
  WindowsPath parts;
  size_t pos = 0;
  if (path.size() >= 3 && is_separator(path[0]) && is_separator(path[1]) &&
      !is_separator(path[2])) {
    pos = 2;
    while (pos < path.size() && !is_separator(path[pos])) ++pos;
    parts.root_name = u"\\\\" + std::u16string(path.substr(2, pos - 2));
  } else if (path.size() >= 2 && is_letter(path[0]) && path[1] == u':') {
    parts.root_name = std::u16string(path.substr(0, 2));
    pos = 2;
  }
  if (pos < path.size() && is_separator(path[pos])) {
    parts.root_directory = true;
    while (pos < path.size() && is_separator(path[pos])) ++pos;
  }
  parts.relative = std::u16string(path.substr(pos));
  return parts;
}

bool is_absolute(std::u16string_view path) {
  const WindowsPath parts = split(path);
  return !parts.root_name.empty() && parts.root_directory;
}

// base / relative with the rules of the standard library on Windows.
std::u16string join(std::u16string_view base, std::u16string_view relative) {
  const WindowsPath rel = split(relative);
  const WindowsPath b = split(base);
  if (!rel.root_name.empty() && (rel.root_directory || rel.root_name != b.root_name)) {
    return std::u16string(relative);
  }
  if (rel.root_directory) return b.root_name + u"\\" + rel.relative;
  std::u16string out(base);
  if (!out.empty() && !is_separator(out.back())) out += u'\\';
  out += rel.relative;
  return out;
}

}  // namespace

std::u16string lexically_normal_windows_path(std::u16string_view path) {
  const WindowsPath parts = split(path);
  std::vector<std::u16string> names;
  std::u16string name;
  bool trailing_separator = false;
  auto flush = [&] {
    if (name.empty() || name == u".") {
      name.clear();
      return;
    }
    if (name == u"..") {
      if (!names.empty() && names.back() != u"..") {
        names.pop_back();
      } else if (!parts.root_directory) {
        names.push_back(name);
      }
      name.clear();
      return;
    }
    names.push_back(name);
    name.clear();
  };
  for (char16_t c : parts.relative) {
    if (is_separator(c)) {
      flush();
      trailing_separator = true;
      continue;
    }
    trailing_separator = false;
    name.push_back(c);
  }
  const bool ends_in_dots = name == u"." || name == u"..";
  flush();
  std::u16string out = parts.root_name;
  if (parts.root_directory) out += u'\\';
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += u'\\';
    out += names[i];
  }
  if ((trailing_separator || ends_in_dots) && !names.empty()) out += u'\\';
  return out;
}

std::string user_working_folder(std::u16string_view base_folder,
                                const std::u16string* user_folder) {
  if (base_folder.empty() || !is_absolute(base_folder)) return std::string();
  const std::u16string joined = user_folder != nullptr && !user_folder->empty()
                                    ? join(base_folder, *user_folder)
                                    : join(base_folder, u"USERS");
  const std::u16string folder = lexically_normal_windows_path(joined);
  const WindowsPath parts = split(folder);
  if (parts.root_name.empty()) return std::string();
  if (parts.root_name.size() == 2 && parts.root_name[1] == u':' && !parts.root_directory)
    return std::string();
  return platform::utf16_to_utf8(folder);
}

}  // namespace pelmora77
