// Choosing and reading the user's interface at session start.
#include "app/startup/interface_layout_loading.h"

#include <chrono>
#include <exception>
#include <span>

#include "app/launcher/state/application_state.h"
#include "app/launcher/state/startup_timing.h"
#include "app/startup/configuration_stream.h"
#include "app/startup/rights_profile_loading.h"
#include "app/startup/session_lifecycle.h"
#include "metadata/interfaces/interface_selection.h"
#include "metadata/interfaces/src_interface_tree.h"
#include "metadata/md/md_payload.h"

namespace pelmora77 {

namespace {

using interface_layout::InterfaceLayout;
using interface_layout::InterfaceSource;

constexpr uint32_t kEntryCountOrdinal = runtime_library::kSnapshotEntryCountOrdinal;
constexpr uint32_t kEntryInfoOrdinal = runtime_library::kSnapshotEntryInfoOrdinal;
constexpr int32_t kStreamEntryKind = runtime_library::kStreamEntry;
constexpr uint32_t kEntryNameCapacity = 1024;

using EntryCountFunction = runtime_library::SnapshotEntryCountFunction;
using EntryInfoFunction = runtime_library::SnapshotEntryInfoFunction;

bool fail(std::u16string* error, std::u16string text) {
  if (error != nullptr) *error = std::move(text);
  return false;
}

// The folder part of a path ("a/b/c.txt" -> "a/b"); empty without a separator.
std::u16string folder_of(const std::u16string& path) {
  const size_t cut = path.find_last_of(u"/\\");
  return cut == std::u16string::npos ? std::u16string() : path.substr(0, cut);
}

void apply_layout_commands(State& state, const std::u16string& label) {
  std::vector<std::u16string> commands;
  std::u16string ignored;
  apply_interface_command_stream(compose_interface_command_stream(state.user_layout.layout), label,
                                 &commands, &ignored);
}

void store_layout(State& state, InterfaceLayout layout, std::u16string path) {
  state.user_layout = UserInterfaceLayout{};
  state.user_layout.valid = layout.error.empty();
  state.user_layout.error = layout.error;
  state.user_layout.name = layout.name;
  state.user_layout.path = std::move(path);
  state.user_layout.layout = std::move(layout);
}

bool load_src_layout(State& state, std::u16string* error, uint64_t start) {
  if (state.user_interface_name.empty() && state.authorization_state != 1) {
    return fail(error, u"Для пользователя не задан интерфейс Src.");
  }
  if (!state.user_rights_name.empty()) {
    const LoadedRightsProfile* loaded =
        state.detailed_model_pending ? nullptr : find_loaded_rights_profile(state);
    if (loaded != nullptr) {
      activate_rights_profile(state, *loaded);
    } else if (!load_rights_profile(state, error)) {
      return false;
    }
  }
  InterfaceLayout layout =
      interface_layout::enumerate_src_interfaces(src_root_folder(state), state.user_interface_name);
  std::u16string path = folder_of(layout.commands_location);
  store_layout(state, std::move(layout), std::move(path));
  if (!state.user_layout.valid) return fail(error, state.user_layout.error);
  apply_layout_commands(state, u"Src/" + state.user_layout.path);
  state.layout_source =
      state.configuration_authority == 1 ? kSrcUserLayout : kMdProjectedUserLayout;
  state.layout_loaded_at = start;
  return true;
}

const ConfigurationStreamEntry* find_stream(const std::vector<ConfigurationStreamEntry>& streams,
                                            const std::u16string& name) {
  for (const ConfigurationStreamEntry& stream : streams) {
    if (stream.name == name) return &stream;
  }
  return nullptr;
}

// The stream's bytes when it is listed and reads back whole at its listed size.
std::optional<std::vector<uint8_t>> read_listed(
    const ConfigurationSnapshotAccess& access, const std::vector<ConfigurationStreamEntry>& streams,
    const std::u16string& name) {
  const ConfigurationStreamEntry* entry = find_stream(streams, name);
  if (entry == nullptr || !access.read) return std::nullopt;
  std::optional<std::vector<uint8_t>> bytes = access.read(entry->index, kMaxLayoutStreamSize);
  if (!bytes || bytes->size() != entry->size) return std::nullopt;
  return bytes;
}

std::optional<std::vector<configuration_materializer::ContainerEntry>> read_container(
    const ConfigurationSnapshotAccess& access, const std::vector<ConfigurationStreamEntry>& streams,
    const std::u16string& name) {
  const std::optional<std::vector<uint8_t>> bytes = read_listed(access, streams, name);
  if (!bytes) return std::nullopt;
  try {
    return configuration_materializer::parse_container_contents(*bytes, name);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

InterfaceSource md_interface_source(const ConfigurationSnapshotAccess& access,
                                    const std::vector<ConfigurationStreamEntry>& streams,
                                    const configuration_materializer::ContainerEntry& node,
                                    const std::u16string& base) {
  InterfaceSource source;
  source.binary = true;
  source.subordinate = node.type == u"SubUsersInterfaceType";
  source.name = node.third;
  source.commands_location = base + u"/Commands";
  source.menu_location = base + u"/Page.1";
  source.panels_location = base + u"/Page.2";
  if (auto bytes = read_listed(access, streams, source.commands_location)) {
    source.commands_stream = std::move(*bytes);
    source.has_commands = true;
  }
  if (auto bytes = read_listed(access, streams, source.menu_location)) {
    source.menu_stream = std::move(*bytes);
    source.has_menu = true;
  }
  if (auto bytes = read_listed(access, streams, source.panels_location)) {
    source.panels_stream = std::move(*bytes);
    source.has_panels = true;
  }
  return source;
}

bool load_md_layout(State& state, std::u16string* error,
                    const ConfigurationSnapshotAccess& access) {
  std::vector<ConfigurationStreamEntry> streams;
  if (!access.list_streams || !access.list_streams(&streams)) {
    return fail(error, u"Не доступен API чтения разметки пользовательского интерфейса.");
  }
  const auto root = read_container(access, streams, u"UserDef/Container.Contents");
  if (!root) return fail(error, u"Не распознан граф UserDef/Container.Contents.");
  std::vector<InterfaceSource> sources;
  std::vector<std::u16string> bases;
  for (const auto& work_place : *root) {
    if (work_place.type != u"WorkPlaceType") continue;
    const std::u16string folder = u"UserDef/" + work_place.name;
    const auto container = read_container(access, streams, folder + u"/Container.Contents");
    if (!container) return fail(error, u"interface_container_invalid");
    for (const auto& node : *container) {
      if (node.type != u"UsersInterfaceType" && node.type != u"SubUsersInterfaceType") continue;
      const std::u16string base = folder + u"/" + node.name;
      sources.push_back(md_interface_source(access, streams, node, base));
      bases.push_back(base);
    }
  }
  InterfaceLayout layout =
      interface_layout::select_md_interface(sources, state.user_interface_name);
  std::u16string path;
  for (size_t i = 0; i < sources.size(); ++i) {
    if (!layout.name.empty() && sources[i].name == layout.name) path = bases[i];
  }
  store_layout(state, std::move(layout), std::move(path));
  if (!state.user_layout.valid) return fail(error, state.user_layout.error);
  state.user_interface_name = state.user_layout.name;
  apply_layout_commands(state, u"1Zu7.MD/" + state.user_layout.path);
  state.user_layout.request_count = state.pending_source_adoptions;
  state.layout_source = kMdUserdefLayout;
  return true;
}

}  // namespace

ConfigurationSnapshotAccess bind_configuration_snapshot_access(const State& state) {
  ConfigurationSnapshotAccess access;
  const platform::SharedLibraryHandle library = state.runtime_binding.library;
  const auto count = reinterpret_cast<EntryCountFunction>(
      platform::find_export_by_ordinal(library, kEntryCountOrdinal));
  const auto info = reinterpret_cast<EntryInfoFunction>(
      platform::find_export_by_ordinal(library, kEntryInfoOrdinal));
  access.list_streams = [count, info](std::vector<ConfigurationStreamEntry>* streams) {
    if (count == nullptr || info == nullptr) return false;
    const uint32_t total = count();
    if (total > streams->max_size()) return false;
    std::vector<char16_t> name(kEntryNameCapacity);
    for (uint32_t index = 0; index < total; ++index) {
      int32_t kind = 0;
      uint64_t size = 0;
      name.assign(kEntryNameCapacity, u'\0');
      if (info(index, name.data(), kEntryNameCapacity, &kind, &size) != 0) continue;
      if (kind != kStreamEntryKind) continue;
      streams->push_back({std::u16string(name.data()), size, index});
    }
    return true;
  };
  access.read = [library](uint32_t index,
                          uint64_t max_size) -> std::optional<std::vector<uint8_t>> {
    std::vector<uint8_t> bytes;
    uint64_t size = 0;
    if (!read_configuration_stream(library, index, max_size, &bytes, &size)) return std::nullopt;
    return bytes;
  };
  return access;
}

InterfaceCommandStream compose_interface_command_stream(
    const interface_layout::InterfaceLayout& layout) {
  InterfaceCommandStream stream;
  for (const interface_layout::InterfaceCommand& command : layout.commands) {
    stream.text += u"Команда: " + command.name + u"\n";
  }
  stream.declared_size = static_cast<uint32_t>(stream.text.size() * 2);
  return stream;
}

bool apply_interface_command_stream(const InterfaceCommandStream& stream,
                                    const std::u16string& source_label,
                                    std::vector<std::u16string>* commands, std::u16string* error) {
  static_cast<void>(source_label);
  const uint64_t actual = static_cast<uint64_t>(stream.text.size()) * 2;
  if (actual < stream.declared_size) return fail(error, u"interface-command-stream-truncated");
  if (actual > stream.declared_size || stream.declared_size % 2 != 0) {
    return fail(error, u"interface-command-stream-size-mismatch");
  }
  constexpr std::u16string_view kPrefix = u"Команда: ";
  std::u16string_view rest = stream.text;
  while (!rest.empty()) {
    const size_t end = rest.find(u'\n');
    const std::u16string_view line = rest.substr(0, end);
    if (line.substr(0, kPrefix.size()) == kPrefix && commands != nullptr) {
      commands->emplace_back(line.substr(kPrefix.size()));
    }
    if (end == std::u16string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return true;
}

void reset_user_interface_and_rights(State& state) {
  state.rights_profiles.clear();
  state.rights_profiles_rebinding = false;
  state.active_rights_profile = -1;
  state.user_layout = UserInterfaceLayout{};
  state.layout_source.clear();
  state.layout_source_id.clear();
  state.layout_status.clear();
  state.layout_loaded_at = 0;
  state.main_menu_entries.clear();
  state.interface_bindings.clear();
  state.interface_binding_index.clear();
  state.navigator_entries.clear();
  state.session_policy.reset();
  state.session_policy_context.reset();
}

bool load_user_interface_layout(State& state, std::u16string* error) {
  return load_user_interface_layout(state, error, bind_configuration_snapshot_access(state));
}

bool load_user_interface_layout(State& state, std::u16string* error,
                                const ConfigurationSnapshotAccess& access) {
  const uint64_t start = startup_tick_milliseconds();
  if (state.configuration_authority == kConfigurationSourceMd && state.detailed_model_pending &&
      !demand_detailed_model(state, error))
    return false;
  if (state.source_root_accepted) return load_src_layout(state, error, start);
  return load_md_layout(state, error, access);
}

}  // namespace pelmora77
