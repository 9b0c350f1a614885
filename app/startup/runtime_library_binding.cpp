// Binding of the runtime library: loading, the snapshot opening, the legacy context definitions
// and the listing of entries, each step undone on failure.
#include "app/startup/runtime_library_binding.h"

#include <algorithm>
#include <string>
#include <tuple>

#include "app/startup/configuration_stream.h"

namespace pelmora77 {
namespace {

using namespace runtime_library;

constexpr const char16_t* kLaunchTitle = u"Запуск 1Zu7";
constexpr const char16_t* kRuntimeTitle = u"Pelmora: собственный runtime";
constexpr uint32_t kEntryNameCapacity = 512;

template <typename Function>
Function bind(platform::SharedLibraryHandle library, uint32_t ordinal) {
  return reinterpret_cast<Function>(platform::find_export_by_ordinal(library, ordinal));
}

std::u16string decimal(uint64_t value) {
  const std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}

void show(const BindingFailureReporter& report, const std::u16string& text,
          const std::u16string& title) {
  if (report) report(text, title);
}

const char16_t* kind_word(int32_t kind) {
  if (kind == kStorageEntry) return u"storage";
  if (kind == kStreamEntry) return u"stream";
  return u"unknown";
}

}  // namespace

std::u16string runtime_library_path(const std::u16string& program_folder) {
  std::u16string path = program_folder;
  if (!path.empty() && path.back() != u'\\' && path.back() != u'/') {
#ifdef _WIN32
    path.push_back(u'\\');
#else
    path.push_back(u'/');
#endif
  }
  return path + platform::shared_library_file_name(kRuntimeLibraryStem);
}

bool probe_runtime_library(const std::u16string& program_folder) {
  platform::SharedLibraryHandle library =
      platform::load_shared_library(runtime_library_path(program_folder));
  if (library == nullptr) return false;
  const bool usable = platform::find_export_by_ordinal(library, kSnapshotOpenOrdinal) != nullptr &&
                      platform::find_export_by_ordinal(library, kSnapshotCloseOrdinal) != nullptr;
  platform::free_shared_library(library);
  return usable;
}

std::u16string runtime_detail_text(const std::u16string& mode_text, int source_kind,
                                   bool force_md) {
  std::u16string detail = mode_text;
  detail += source_kind == kSourceKindSrc ? u";authority=Src" : u";authority=MD";
  if (force_md) detail += u";force-md=1";
  return detail;
}

int32_t open_runtime_snapshot(platform::SharedLibraryHandle library, char16_t* status,
                              const std::u16string& base_path, const std::u16string& detail,
                              bool& exclusive, SnapshotOpenFunction open, int source_kind,
                              const std::vector<ProjectedEntry>* projected) {
  if (source_kind == kSourceKindMd && projected != nullptr) {
    const auto open_with_directory =
        bind<SnapshotOpenWithDirectoryFunction>(library, kSnapshotOpenWithDirectoryOrdinal);
    if (open_with_directory == nullptr) {
      const std::u16string text = u"md-snapshot-session-api-unavailable";
      std::copy(text.begin(), text.end(), status);
      status[text.size()] = u'\0';
      return 3;
    }
    // Storages, and streams whose bytes the program holds: a stream listed without its bytes
    // would make the library refuse the whole directory.
    std::vector<SnapshotDirectoryEntry> directory;
    directory.reserve(projected->size());
    for (const ProjectedEntry& entry : *projected) {
      if (entry.kind != kStorageEntry && entry.kind != kStreamEntry) continue;
      if (entry.kind == kStreamEntry && (!entry.has_data || entry.data.size() != entry.size)) {
        continue;
      }
      directory.push_back({entry.name.c_str(), entry.kind, entry.size,
                           entry.data.empty() ? nullptr : entry.data.data(), 0});
    }
    return open_with_directory(base_path.c_str(), detail.c_str(), exclusive ? 1 : 0,
                               directory.data(), static_cast<uint32_t>(directory.size()), status,
                               kStatusCapacity);
  }
  return open(base_path.c_str(), detail.c_str(), exclusive ? 1 : 0, status, kStatusCapacity);
}

bool bind_runtime_library(RuntimeLibrarySession& session, const RuntimeBindingRequest& request,
                          const BindingFailureReporter& report, const BindingTrace& trace) {
  uint32_t error = 0;
  platform::SharedLibraryHandle library =
      platform::load_shared_library(runtime_library_path(request.program_folder), &error);
  if (library == nullptr) {
    show(report, u"Не удалось загрузить нашу Pelmora.dll (error " + decimal(error) + u")",
         kLaunchTitle);
    return false;
  }
  const auto open = bind<SnapshotOpenFunction>(library, kSnapshotOpenOrdinal);
  const auto close = bind<SnapshotCloseFunction>(library, kSnapshotCloseOrdinal);
  if (open == nullptr || close == nullptr) {
    platform::free_shared_library(library);
    show(report, u"Pelmora.dll не содержит API нашей сессии.", kLaunchTitle);
    return false;
  }

  char16_t status[kStatusCapacity] = {};
  const std::u16string detail =
      runtime_detail_text(request.mode_text, request.source_kind, request.force_md);
  bool exclusive = request.exclusive;
  if (open_runtime_snapshot(library, status, request.base_path, detail, exclusive, open,
                            request.source_kind, request.projected) != 0) {
    if (trace) trace(u"pelmora-session-status=" + std::u16string(status) + u"\n");
    platform::free_shared_library(library);
    show(report, status, kLaunchTitle);
    return false;
  }

  uint32_t missing = 0;
  for (const ContextDefinitionExport& definition : kContextDefinitionExports) {
    const auto define = reinterpret_cast<ContextDefinitionFunction>(
        platform::find_export_by_name(library, definition.name));
    if (define != nullptr) {
      define();
    } else {
      missing |= definition.flag;
    }
  }
  const auto defined = bind<DefinedContextFlagsFunction>(library, kDefinedContextFlagsOrdinal);
  if (defined == nullptr || (missing | (~defined() & kAllContexts)) != 0) {
    close();
    platform::free_shared_library(library);
    show(report, u"Не удалось зарегистрировать контексты нашей Pelmora.dll.", kRuntimeTitle);
    return false;
  }

  session.library = library;
  session.close_snapshot = close;
  for (size_t i = 0; i < session.module_calls.size(); ++i) {
    session.module_calls[i] = platform::find_export_by_ordinal(library, kModuleCallOrdinals[i]);
  }
  session.detail = status;
  if (const auto count = bind<SnapshotEntryCountFunction>(library, kSnapshotEntryCountOrdinal)) {
    session.detail += u"; cfb-entries=" + decimal(count());
  }
  session.bound = true;
  session.exclusive = exclusive;
  return true;
}

std::u16string list_configuration_entries(RuntimeLibrarySession& session) {
  const auto count = bind<SnapshotEntryCountFunction>(session.library, kSnapshotEntryCountOrdinal);
  const auto info = bind<SnapshotEntryInfoFunction>(session.library, kSnapshotEntryInfoOrdinal);
  if (count == nullptr || info == nullptr) return u"CFB entry API unavailable.";
  const uint32_t total = count();
  if (total > kMaxConfigurationEntries) return u"CFB entry count exceeds safety limit.";
  session.entries.clear();
  session.entries.reserve(total);
  std::vector<std::u16string> lines;
  lines.reserve(total);
  for (uint32_t index = 0; index < total; ++index) {
    char16_t name[kEntryNameCapacity] = {};
    int32_t kind = 0;
    uint64_t size = 0;
    if (info(index, name, kEntryNameCapacity, &kind, &size) != 0) return u"CFB entry read failed.";
    session.entries.push_back({name, kind, size, static_cast<int32_t>(index)});
    lines.push_back(u"[" + std::u16string(kind_word(kind)) + u"] " + name + u" (" + decimal(size) +
                    u" bytes)");
  }
  std::sort(session.entries.begin(), session.entries.end(),
            [](const ConfigurationEntry& a, const ConfigurationEntry& b) {
              return std::tie(a.name, a.kind, a.size) < std::tie(b.name, b.kind, b.size);
            });
  std::sort(lines.begin(), lines.end());
  std::u16string listing;
  for (const std::u16string& line : lines) listing += line + u"\n";
  return listing;
}

bool read_named_stream(const RuntimeLibrarySession& session, const std::u16string& name,
                       uint64_t max_size, std::vector<uint8_t>& bytes) {
  for (const ConfigurationEntry& entry : session.entries) {
    if (entry.name != name || entry.kind != kStreamEntry) continue;
    uint64_t size = 0;
    return read_configuration_stream(session.library, static_cast<uint32_t>(entry.index), max_size,
                                     &bytes, &size) &&
           size == entry.size;
  }
  return false;
}

bool read_container_contents(const RuntimeLibrarySession& session, const std::u16string& name,
                             std::vector<configuration_materializer::ContainerEntry>& entries) {
  entries.clear();
  std::vector<uint8_t> bytes;
  if (!read_named_stream(session, name, kMaxContainerStream, bytes)) return false;
  try {
    entries = configuration_materializer::parse_container_contents(bytes, name);
  } catch (...) {
    entries.clear();
    return false;
  }
  return !entries.empty();
}

void release_runtime_library(RuntimeLibrarySession& session) {
  if (session.library != nullptr) {
    if (session.close_snapshot != nullptr) session.close_snapshot();
    platform::free_shared_library(session.library);
  }
  session = RuntimeLibrarySession{};
}

}  // namespace pelmora77
