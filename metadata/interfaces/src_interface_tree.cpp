// Finding, checking and reading the user's interface of a source tree.
#include "metadata/interfaces/src_interface_tree.h"

#include "metadata/interfaces/interface_chain.h"
#include "metadata/interfaces/interface_commands_text.h"
#include "metadata/interfaces/src_file_names.h"

#include "core/text/text.h"
#include "platform/file_system.h"
#include "platform/path_status.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <vector>

namespace pelmora77::interface_layout {

namespace {

namespace fs = std::filesystem;

constexpr std::u16string_view kInterfacesFolder = u"Интерфейсы";
constexpr std::u16string_view kCommandsFile = u"Команды.txt";
constexpr std::u16string_view kMenuFile = u"Меню.txt";
constexpr std::u16string_view kPanelsFile = u"Панели.txt";
constexpr std::u16string_view kBitmapFile = u"Панели.bmp";
constexpr std::u16string_view kMainKind = u"Основной";
constexpr std::u16string_view kSubordinateKind = u"Подчинённый";
constexpr std::u16string_view kDefaultInterface = u"Общий";
// A longer chain of subordinate interfaces is taken for a damaged tree.
constexpr size_t kMaxChainSteps = 64;

// A failure of this reader with its user text.
struct TreeFailure {
  std::u16string text;
};

[[noreturn]] void fail(std::u16string_view text) { throw TreeFailure{std::u16string(text)}; }

// A folder that is no link, junction or other reparse point.
bool is_plain_directory(const fs::path& path) {
  const platform::PathStatus status = platform::path_status(path.u16string());
  return status.kind == platform::PathKind::directory && !status.reparse_point;
}

fs::path src_root_of(const fs::path& base) {
  if (is_plain_directory(base / kInterfacesFolder)) return base;
  if (is_plain_directory(base / u"Src" / kInterfacesFolder)) return base / u"Src";
  return base;
}

// The path of a file relative to the Src root, or the failure text when it is not below the root.
// Every path here is the root joined with names found under it (no links are followed, a link
// fails the enumeration), so the relation is read from the names alone.
std::u16string location_in_root(const fs::path& file, const fs::path& root,
                                std::u16string_view failure) {
  const fs::path relative = file.lexically_normal().lexically_relative(root.lexically_normal());
  if (relative.empty() || *relative.begin() == u"..") fail(failure);
  return relative.u16string();
}

// A path with both separators as "/" and without trailing separators, for exact comparison.
std::u16string comparable_path(std::u16string path) {
  std::replace(path.begin(), path.end(), u'\\', u'/');
  while (path.size() > 1 && path.back() == u'/') path.pop_back();
  return path;
}

// The folder without its last component, and that component.
std::pair<std::u16string, std::u16string> split_folder(const std::u16string& folder) {
  const std::u16string path = comparable_path(folder);
  const size_t slash = path.rfind(u'/');
  if (slash == std::u16string::npos) return {u"", path};
  return {comparable_path(path.substr(0, slash)), path.substr(slash + 1)};
}

struct Enumeration {
  std::vector<SrcInterfaceEntry> entries;
  std::map<std::u16string, size_t> index_by_name;
};

void add_interface(Enumeration& found, const fs::path& commands_file, const fs::path& root) {
  std::u16string text;
  if (!read_cp1251_text_file(commands_file.u16string(), text)) {
    fail(u"Не удалось прочитать Команды.txt интерфейса Src.");
  }
  const InterfaceHeader header = read_interface_header_text(text);
  SrcInterfaceEntry entry;
  entry.name = header.name;
  entry.kind = header.subordinate ? kSubordinateKind : kMainKind;
  entry.parent = header.parent;
  entry.folder = commands_file.parent_path().u16string();
  if (entry.name.empty()) fail(u"Заголовок интерфейса Src отсутствует или повреждён.");
  if (header.subordinate == header.parent.empty()) {
    fail(u"Родитель интерфейса Src не соответствует его типу.");
  }
  if (!found.index_by_name.emplace(canonical_name(entry.name), found.entries.size()).second) {
    fail(u"В Src повторяется логическое имя интерфейса.");
  }
  entry.source.name = entry.name;
  entry.source.commands_location =
      location_in_root(commands_file, root, u"Путь интерфейса выходит за границы Src.");
  entry.source.commands_text = std::move(text);
  entry.source.has_commands = true;
  found.entries.push_back(std::move(entry));
}

// Every Команды.txt in the folder and the folders below it, in name order at each level; a link
// or other reparse point anywhere in the tree fails.
void enumerate_folder(Enumeration& found, const fs::path& folder, const fs::path& root) {
  std::vector<platform::FolderEntry> entries;
  if (!platform::list_folder(folder.u16string(), &entries)) {
    fail(u"interface_enumeration_failed");
  }
  std::sort(entries.begin(), entries.end(),
            [](const platform::FolderEntry& a, const platform::FolderEntry& b) {
              return a.name < b.name;
            });
  for (const platform::FolderEntry& entry : entries) {
    const fs::path path = folder / entry.name;
    if (entry.reparse_point) {
      fail(u"Дерево интерфейсов Src содержит точку повторного анализа.");
    }
    if (entry.kind == platform::PathKind::directory) {
      enumerate_folder(found, path, root);
    } else if (entry.kind == platform::PathKind::file && entry.name == kCommandsFile) {
      add_interface(found, path, root);
    }
  }
}

Enumeration enumerate(const fs::path& interfaces, const fs::path& root) {
  Enumeration found;
  enumerate_folder(found, interfaces, root);
  return found;
}

// Whether anything (a link included) is there; a path the system cannot tell about throws.
bool path_exists(const fs::path& path) {
  const platform::PathStatus status = platform::path_status(path.u16string());
  if (status.kind == platform::PathKind::unknown) {
    throw std::system_error(static_cast<int>(status.error), std::system_category(),
                            "status " + path.string());
  }
  return status.kind != platform::PathKind::missing || status.reparse_point;
}

// Every folder where its header says; the names of the default candidates in entry order.
std::vector<std::u16string> check_placement(const Enumeration& found, const fs::path& interfaces) {
  std::vector<std::u16string> candidates;
  for (const SrcInterfaceEntry& entry : found.entries) {
    std::u16string expected_parent = interfaces.u16string();
    if (entry.kind == kSubordinateKind) {
      const auto parent = found.index_by_name.find(canonical_name(entry.parent));
      if (parent == found.index_by_name.end()) fail(u"interface_parent_missing");
      expected_parent = found.entries[parent->second].folder;
      const fs::path folder(entry.folder);
      for (std::u16string_view forbidden : {kMenuFile, kPanelsFile, kBitmapFile}) {
        if (path_exists(folder / forbidden)) fail(u"child_layout_forbidden");
      }
    }
    const auto [parent_folder, last] = split_folder(entry.folder);
    if (parent_folder != comparable_path(expected_parent) ||
        last != check_canonical_name(entry.name)) {
      fail(u"interface_parent_path_mismatch");
    }
    if (read_interface_header_text(entry.source.commands_text).use_when_authorization_disabled) {
      candidates.push_back(entry.name);
    }
  }
  return candidates;
}

std::u16string choose_name(const std::u16string& requested,
                           const std::vector<std::u16string>& candidates) {
  if (!requested.empty()) return requested;
  if (std::find(candidates.begin(), candidates.end(), kDefaultInterface) != candidates.end()) {
    return std::u16string(kDefaultInterface);
  }
  if (candidates.size() == 1) return candidates[0];
  fail(u"interface_default_missing_or_ambiguous");
}

// Entry indexes from the chosen interface up to its main interface.
std::vector<size_t> walk_chain(const Enumeration& found, size_t start) {
  std::set<std::u16string> visited;
  std::vector<size_t> chain;
  const size_t steps = std::min(kMaxChainSteps, found.entries.size() + 1);
  size_t index = start;
  for (size_t step = 0; step < steps; ++step) {
    const SrcInterfaceEntry& entry = found.entries[index];
    if (!visited.insert(canonical_name(entry.name)).second) {
      fail(u"Граф интерфейсов Src содержит цикл.");
    }
    chain.push_back(index);
    if (entry.kind == kMainKind) break;
    const auto parent = found.index_by_name.find(canonical_name(entry.parent));
    if (parent == found.index_by_name.end()) {
      fail(u"Родитель подчинённого интерфейса Src отсутствует.");
    }
    index = parent->second;
  }
  if (chain.empty() || found.entries[chain.back()].kind != kMainKind) {
    fail(u"Цепочка интерфейсов Src не достигает основного интерфейса.");
  }
  std::reverse(chain.begin(), chain.end());
  return chain;
}

void add_main_layout_files(InterfaceSource& source, const fs::path& folder, const fs::path& root) {
  const fs::path menu = folder / kMenuFile;
  const fs::path panels = folder / kPanelsFile;
  source.has_menu = read_cp1251_text_file(menu.u16string(), source.menu_text);
  source.has_panels = read_cp1251_text_file(panels.u16string(), source.panels_text);
  source.menu_location =
      location_in_root(menu, root, u"Путь меню интерфейса выходит за границы Src.");
  source.panels_location =
      location_in_root(panels, root, u"Путь панелей интерфейса выходит за границы Src.");
  const fs::path bitmap = folder / kBitmapFile;
  const platform::PathStatus status = platform::path_status(bitmap.u16string());
  source.has_bitmap = status.kind == platform::PathKind::file && !status.reparse_point;
}

InterfaceLayout enumerate_tree(const std::u16string& base_directory,
                               const std::u16string& requested_name) {
  const fs::path root = src_root_of(fs::path(base_directory));
  const fs::path interfaces = root / kInterfacesFolder;
  if (!is_plain_directory(interfaces) || is_reparse_point(interfaces.u16string())) {
    fail(u"Каталог интерфейсов Src отсутствует или небезопасен.");
  }
  Enumeration found = enumerate(interfaces, root);
  if (found.entries.empty() && requested_name.empty()) {
    std::vector<std::u16string> names;
    if (platform::list_folder_names(interfaces.u16string(), &names) && names.empty()) {
      InterfaceLayout layout;
      layout.disable_operations_menu = true;
      layout.use_when_authorization_disabled = true;
      layout.has_menu = true;
      return layout;
    }
  }
  const std::vector<std::u16string> candidates = check_placement(found, interfaces);
  const std::u16string chosen = choose_name(requested_name, candidates);
  const auto start = found.index_by_name.find(canonical_name(chosen));
  if (start == found.index_by_name.end()) {
    fail(u"В Src отсутствует выбранный логический интерфейс.");
  }
  const std::vector<size_t> chain = walk_chain(found, start->second);
  SrcInterfaceEntry& main_entry = found.entries[chain.front()];
  add_main_layout_files(main_entry.source, fs::path(main_entry.folder), root);
  std::vector<InterfaceSource> sources;
  sources.reserve(chain.size());
  for (size_t index : chain) sources.push_back(std::move(found.entries[index].source));
  return read_interface_chain(sources);
}

std::u16string failure_text(const char* what) {
  std::u16string text = utf8_to_utf16(what);
  if (!text.empty()) return text;
  for (; *what != '\0'; ++what) text.push_back(static_cast<unsigned char>(*what) & 0x7F);
  return text;
}

}  // namespace

InterfaceLayout enumerate_src_interfaces(const std::u16string& base_directory,
                                         const std::u16string& requested_name) {
  try {
    return enumerate_tree(base_directory, requested_name);
  } catch (const TreeFailure& failure) {
    return make_failed_layout(failure.text);
  } catch (const std::exception& error) {
    return make_failed_layout(failure_text(error.what()));
  }
}

}  // namespace pelmora77::interface_layout
