#include "app/launcher/bases/base_list.h"

#include <algorithm>

#include "app/launcher/legacy/legacy_platform_folder.h"
#include "app/launcher/state/launcher_internal.h"
#include "app/launcher/state/user_registry.h"
#include "platform/path_status.h"

namespace pelmora77 {
namespace {

char16_t fold(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  if (c >= 0x0410 && c <= 0x042F) return static_cast<char16_t>(c + 32);
  if (c >= 0x0400 && c <= 0x040F) return static_cast<char16_t>(c + 80);
  return c;
}

bool is_separator(char16_t c) { return c == u'\\' || c == u'/'; }

#ifdef _WIN32
constexpr char16_t kSeparator = u'\\';
#else
constexpr char16_t kSeparator = u'/';
#endif

bool is_directory(std::u16string_view path) {
  return platform::path_status(path).kind == platform::PathKind::directory;
}

}  // namespace

int compare_ignoring_case(std::u16string_view a, std::u16string_view b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const char16_t x = fold(a[i]);
    const char16_t y = fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool equal_ignoring_case(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && compare_ignoring_case(a, b) == 0;
}

std::vector<BaseEntry> read_legacy_base_list(IUserRegistry& registry) {
  std::vector<BaseEntry> bases;
  const auto values = registry.list_texts(kLegacyTitlesKey);
  if (!values) return bases;
  for (const platform::RegistryTextValue& value : *values) {
    if (value.name.empty()) continue;
    bases.push_back({value.name, value.text});
  }
  std::stable_sort(bases.begin(), bases.end(), [](const BaseEntry& a, const BaseEntry& b) {
    return compare_ignoring_case(a.title, b.title) < 0;
  });
  return bases;
}

int32_t preferred_base_row(const std::vector<BaseEntry>& bases,
                           std::u16string_view preferred_path) {
  int32_t row = -1;
  for (size_t i = 0; i < bases.size(); ++i) {
    if (equal_ignoring_case(bases[i].path, preferred_path)) row = static_cast<int32_t>(i);
  }
  if (row < 0 && !bases.empty()) row = 0;
  return row;
}

BaseSaveResult save_legacy_base_entry(IUserRegistry& registry, const BaseEntry* old_entry,
                                      const BaseEntry& new_entry) {
  BaseSaveResult result;
  result.error = registry.write_text(kLegacyTitlesKey, new_entry.path, new_entry.title);
  if (result.error != 0) {
    result.outcome = BaseSaveOutcome::save_failed;
    return result;
  }
  if (old_entry == nullptr || old_entry->path.empty() ||
      equal_ignoring_case(old_entry->path, new_entry.path)) {
    return result;
  }
  if (registry.delete_value(kLegacyTitlesKey, old_entry->path) != 0) {
    result.outcome = BaseSaveOutcome::saved_old_kept;
  }
  return result;
}

uint32_t delete_legacy_base_entry(IUserRegistry& registry, std::u16string_view path) {
  return registry.delete_value(kLegacyTitlesKey, path);
}

std::u16string suggested_base_title(std::u16string_view path) {
  size_t start = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    if (is_separator(path[i])) start = i + 1;
  }
  return std::u16string(path.substr(start));
}

std::u16string join_path(std::u16string_view folder, std::u16string_view element) {
  std::u16string joined(folder);
  if (!joined.empty() && !is_separator(joined.back())) joined.push_back(kSeparator);
  joined.append(element);
  return joined;
}

std::u16string locate_legacy_platform_folder(std::u16string_view configured_folder,
                                             std::u16string_view program_folder) {
  if (!configured_folder.empty()) return std::u16string(configured_folder);
  const std::u16string native = join_path(join_path(program_folder, u"native"), u"7.70.027");
  const std::u16string bin = join_path(native, u"BIN");
  if (is_legacy_platform_folder(bin)) return bin;
  if (is_legacy_platform_folder(native)) return native;
  return bin;
}

bool is_information_base_folder(std::u16string_view folder) {
  if (folder.empty() || !is_directory(folder)) return false;
  if (platform::path_status(join_path(folder, u"1Zu7.MD")).kind != platform::PathKind::missing) {
    return true;
  }
  return is_directory(join_path(folder, u"Src"));
}

}  // namespace pelmora77
