#include "app/launcher/state/launch_options.h"

#include <functional>
#include <utility>

#include "app/launcher/state/launcher_internal.h"
#include "app/presentation/renderer_option.h"

namespace pelmora77 {
namespace {

bool is_separator(char16_t c) { return c == u'\\' || c == u'/'; }

char16_t ascii_lower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

// Options that take the next element as their value; each handler stores it and says whether
// the value is acceptable.
using ValueHandler = std::function<bool(LaunchOptions&, const std::u16string&)>;

const std::vector<std::pair<std::u16string_view, ValueHandler>>& value_options() {
  static const std::vector<std::pair<std::u16string_view, ValueHandler>> table = {
      {u"--bin",
       [](LaunchOptions& o, const std::u16string& v) {
         o.bin_folder = v;
         return true;
       }},
      {u"--database",
       [](LaunchOptions& o, const std::u16string& v) {
         o.database = v;
         return true;
       }},
      {u"--ert",
       [](LaunchOptions& o, const std::u16string& v) {
         o.external_report = v;
         return true;
       }},
      {u"--login",
       [](LaunchOptions& o, const std::u16string& v) {
         o.login = v;
         o.credentials_given = true;
         return true;
       }},
      {u"--password",
       [](LaunchOptions& o, const std::u16string& v) {
         // Kept off the short-string buffer, so that moving the options leaves no copy behind.
         o.password.reserve(16);
         o.password = v;
         o.credentials_given = true;
         return true;
       }},
      {u"--renderer", [](LaunchOptions& o,
                         const std::u16string& v) { return parse_renderer_option(v, o.renderer); }},
  };
  return table;
}

const ValueHandler* find_value_option(std::u16string_view name) {
  for (const auto& [option, handler] : value_options()) {
    if (option == name) return &handler;
  }
  return nullptr;
}

bool is_flag_without_effect(std::u16string_view name) {
  return name == u"--gui" || name == u"--own-only" || name == u"--own-runtime";
}

}  // namespace

bool has_external_report_extension(std::u16string_view path) {
  size_t start = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    if (is_separator(path[i])) start = i + 1;
  }
  const std::u16string_view name = path.substr(start);
  const size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos || dot == 0) return false;
  const std::u16string_view extension = name.substr(dot);
  constexpr std::u16string_view expected = u".ert";
  if (extension.size() != expected.size()) return false;
  for (size_t i = 0; i < expected.size(); ++i) {
    if (ascii_lower(extension[i]) != expected[i]) return false;
  }
  return true;
}

std::u16string folder_of_module_path(std::u16string_view module_path) {
  size_t cut = std::u16string_view::npos;
  for (size_t i = 0; i < module_path.size(); ++i) {
    if (is_separator(module_path[i])) cut = i;
  }
  if (cut == std::u16string_view::npos) return std::u16string();
  while (cut > 0 && is_separator(module_path[cut - 1])) --cut;
  // A root such as "C:\" keeps its separator so that it still names the root.
  if (cut == 2 && module_path[1] == u':') return std::u16string(module_path.substr(0, 3));
  if (cut == 0) return std::u16string(module_path.substr(0, 1));
  return std::u16string(module_path.substr(0, cut));
}

ParsedCommandLine parse_launch_arguments(const std::vector<std::u16string>& arguments,
                                         std::u16string_view executable_folder) {
  ParsedCommandLine result;
  LaunchOptions& options = result.options;
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::u16string& argument = arguments[i];
    if (const ValueHandler* handler = find_value_option(argument);
        handler && i + 1 < arguments.size()) {
      ++i;
      if (!(*handler)(options, arguments[i])) return result;
      continue;
    }
    if (argument == u"--exclusive") {
      options.exclusive = true;
      continue;
    }
    if (is_flag_without_effect(argument)) continue;
    if (!has_external_report_extension(argument)) return result;
    options.external_report = argument;
  }
  if (options.bin_folder.empty()) options.bin_folder = std::u16string(executable_folder);
  result.accepted = true;
  return result;
}

}  // namespace pelmora77
