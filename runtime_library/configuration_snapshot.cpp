// The snapshot over the system's own compound-file reader: the configuration file is read and
// parsed once when the snapshot opens; its entries are listed storage before contents. A stream
// too large to hold keeps the runs of the file where its sectors lie: a range of it is read
// from there with the file opened for that read alone.
#include "runtime_library/configuration_snapshot.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <utility>

#include "metadata/compound/compound_document.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/path_status.h"

namespace pelmora77::runtime_library {
namespace {

constexpr uint64_t kMaxConfigurationFile = 2147483647;
// The directory walk stops here as the system's storage walk does, with its "too many" code.
constexpr const char16_t* kTooManyEntries = u"CFB directory enumeration failed; hr=-2147024828";

std::u16string join(const std::u16string& folder, std::u16string_view name) {
  std::u16string path = folder;
  if (!path.empty() && path.back() != u'\\' && path.back() != u'/') path.push_back(u'/');
  path.append(name);
  return path;
}

bool exists(const std::u16string& path) {
  return platform::path_status(path).kind != platform::PathKind::missing;
}

bool is_file(const std::u16string& path) {
  return platform::path_status(path).kind == platform::PathKind::file;
}

bool has_source_tree(const std::u16string& base_folder) {
  return is_file(join(base_folder, u"Src/ОбъектыМетаданных.txt"));
}

bool is_information_base(const std::u16string& base_folder) {
  return has_source_tree(base_folder) || is_file(join(base_folder, u"1Zu7.MD"));
}

bool has_src_folder(const std::u16string& base_folder) { return exists(join(base_folder, u"Src")); }

bool contains(const std::u16string& text, std::u16string_view part) {
  return text.find(part) != std::u16string::npos;
}

// Reads and parses the configuration file; an empty text on success.
std::u16string read_document(const std::u16string& base_folder,
                             compound_document::Document& document, ConfigurationFileStamp& stamp) {
  const std::u16string path = join(base_folder, u"1Zu7.MD");
  const auto info = platform::file_info(path);
  std::vector<uint8_t> bytes;
  if (!info || !platform::read_whole_file(path, kMaxConfigurationFile, &bytes) ||
      bytes.size() != info->size) {
    return u"1Zu7.MD structured storage open failed; file-unreadable";
  }
  stamp = {info->size, info->write_time};
  auto parsed = compound_document::parse(bytes);
  if (!parsed.ok) {
    return u"1Zu7.MD structured storage open failed; " +
           std::u16string(parsed.code.begin(), parsed.code.end());
  }
  document = std::move(parsed.document);
  return {};
}

size_t path_depth(const std::u16string& name) {
  return static_cast<size_t>(std::count(name.begin(), name.end(), u'/')) + 1;
}

std::u16string parent_of(const std::u16string& name) {
  const size_t slash = name.rfind(u'/');
  return slash == std::u16string::npos ? std::u16string() : name.substr(0, slash);
}

struct DirectoryWalk {
  std::map<std::u16string, std::vector<compound_document::Entry*>> children;
  std::vector<SnapshotEntry>& entries;
  uint32_t& streams;
  uint32_t& storages;
  uint64_t held_bytes = 0;

  // False when the entry limit stopped the walk.
  bool walk(const std::u16string& prefix) {
    const auto found = children.find(prefix);
    if (found == children.end()) return true;
    for (compound_document::Entry* element : found->second) {
      if (entries.size() >= kMaxEntries) return false;
      const std::u16string name = element->path.substr(1);
      SnapshotEntry entry;
      entry.name = name;
      entry.size = element->size;
      if (element->type == compound_document::kStreamEntry) {
        ++streams;
        entry.kind = kStreamEntry;
        hold(entry, *element);
        entries.push_back(std::move(entry));
        continue;
      }
      ++storages;
      entry.kind = kStorageEntry;
      entry.size = 0;
      entries.push_back(std::move(entry));
      // Nested deeper than the walk goes: the storage is listed, its contents are not.
      if (path_depth(name) > kMaxStorageDepth) continue;
      if (!walk(name)) return false;
    }
    return true;
  }

  void hold(SnapshotEntry& entry, compound_document::Entry& element) {
    const uint64_t size = element.data.size();
    const size_t preview = static_cast<size_t>(std::min<uint64_t>(size, kPreviewSize));
    entry.preview.assign(element.data.begin(), element.data.begin() + preview);
    if (size > kMaxHeldStream || held_bytes + size > kHeldStreamBudget) {
      entry.extents = std::move(element.extents);
      return;
    }
    held_bytes += size;
    entry.content = std::move(element.data);
    entry.held = true;
  }
};

std::u16string decimal(uint32_t value) {
  const std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}

// The host's records as caller-supplied entries; an empty text when every record is valid.
std::u16string take_directory(const SnapshotDirectoryEntry* directory, uint32_t count,
                              std::vector<SnapshotEntry>& entries, uint32_t& streams,
                              uint32_t& storages) {
  if (count > kMaxEntries) return u"snapshot-directory-too-large";
  entries.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const SnapshotDirectoryEntry& record = directory[i];
    const bool named = record.name != nullptr && record.name[0] != u'\0';
    const bool kind_known = record.kind == kStorageEntry || record.kind == kStreamEntry;
    const bool data_present =
        record.kind != kStreamEntry || record.size == 0 || record.data != nullptr;
    if (!named || !kind_known || (record.size >> 32) != 0 || !data_present) {
      return u"snapshot-directory-invalid";
    }
    SnapshotEntry entry;
    entry.name = record.name;
    entry.kind = record.kind;
    entry.size = record.size;
    entry.caller_data = record.data;
    entry.caller_supplied = true;
    ++(record.kind == kStreamEntry ? streams : storages);
    entries.push_back(std::move(entry));
  }
  return {};
}

int32_t open_snapshot_from(ConfigurationSnapshot& snapshot, const std::u16string& base_folder,
                           const std::u16string& mode, const SnapshotDirectoryEntry* directory,
                           uint32_t directory_count, std::u16string& status) {
  if (!is_information_base(base_folder) || mode.empty()) {
    status = u"invalid-database-or-mode";
    return 1;
  }
  const bool src_authority = contains(mode, u";authority=Src");
  const bool md_authority = contains(mode, u";authority=MD");
  const bool forced = contains(mode, u";force-md=1");
  if (src_authority == md_authority) {
    status = u"configuration-authority-missing-or-ambiguous";
    return 2;
  }
  if (forced && !md_authority) {
    status = u"forced-MD-requires-MD-authority";
    return 2;
  }
  ConfigurationSnapshot replaced;
  replaced.context_flags = snapshot.context_flags;
  replaced.base_folder = base_folder;
  replaced.open = true;
  std::swap(snapshot, replaced);
  const auto fail = [&](std::u16string message) {
    const uint32_t flags = snapshot.context_flags;
    snapshot = ConfigurationSnapshot{};
    snapshot.context_flags = flags;
    status = std::move(message);
    return 3;
  };
  if (src_authority) {
    if (!has_source_tree(base_folder)) return fail(u"selected-Src-authority-disappeared");
    status =
        u"replacement-pelmora-session-open; authority=Src; cfb-not-opened; "
        u"native-dependencies=none";
    return 0;
  }
  if (!forced && has_src_folder(base_folder)) {
    return fail(u"selected-MD-authority-invalidated-by-Src");
  }
  uint32_t streams = 0;
  uint32_t storages = 0;
  std::u16string message =
      directory != nullptr
          ? take_directory(directory, directory_count, snapshot.entries, streams, storages)
          : read_configuration_directory(base_folder, snapshot.entries, streams, storages,
                                         &snapshot.file);
  if (!message.empty()) return fail(std::move(message));
  if (!forced && has_src_folder(base_folder)) {
    return fail(u"selected-MD-authority-invalidated-by-Src-during-open");
  }
  status = u"replacement-pelmora-session-open; authority=MD; forced=" +
           std::u16string(forced ? u"yes" : u"no") + u"; cfb-streams=" + decimal(streams) +
           u"; cfb-storages=" + decimal(storages) + u"; native-dependencies=none";
  return 0;
}

}  // namespace

std::u16string read_configuration_directory(const std::u16string& base_folder,
                                            std::vector<SnapshotEntry>& entries, uint32_t& streams,
                                            uint32_t& storages, ConfigurationFileStamp* stamp) {
  compound_document::Document document;
  ConfigurationFileStamp read_stamp;
  const std::u16string message = read_document(base_folder, document, read_stamp);
  if (!message.empty()) return message;
  if (stamp != nullptr) *stamp = read_stamp;
  DirectoryWalk walk{{}, entries, streams, storages};
  for (auto& element : document.entries) {
    if (element.type == compound_document::kRootEntry || element.path.size() < 2) continue;
    walk.children[parent_of(element.path.substr(1))].push_back(&element);
  }
  if (!walk.walk(std::u16string())) return kTooManyEntries;
  return {};
}

bool read_stream_range(const ConfigurationSnapshot& snapshot, const SnapshotEntry& entry,
                       uint64_t offset, uint8_t* buffer, uint32_t count) {
  const std::u16string path = join(snapshot.base_folder, u"1Zu7.MD");
  const auto info = platform::file_info(path);
  if (!info || info->size != snapshot.file.size || info->write_time != snapshot.file.write_time) {
    return false;
  }
  platform::ReadOnlyFile file;
  if (!file.open(path) || file.size() != snapshot.file.size) return false;
  uint32_t done = 0;
  for (const compound_document::Extent& extent : entry.extents) {
    if (done == count) break;
    if (offset >= extent.length) {
      offset -= extent.length;
      continue;
    }
    const uint32_t take =
        static_cast<uint32_t>(std::min<uint64_t>(extent.length - offset, count - done));
    if (file.read_at(extent.offset + offset, buffer + done, take) != take) return false;
    done += take;
    offset = 0;
  }
  return done == count;
}

int32_t open_snapshot(ConfigurationSnapshot& snapshot, const std::u16string& base_folder,
                      const std::u16string& mode, std::u16string& status) {
  return open_snapshot_from(snapshot, base_folder, mode, nullptr, 0, status);
}

int32_t open_snapshot_with_directory(ConfigurationSnapshot& snapshot,
                                     const std::u16string& base_folder, const std::u16string& mode,
                                     const SnapshotDirectoryEntry* directory, uint32_t count,
                                     std::u16string& status) {
  return open_snapshot_from(snapshot, base_folder, mode, directory, count, status);
}

void close_snapshot(ConfigurationSnapshot& snapshot) {
  ConfigurationSnapshot empty;
  std::swap(snapshot, empty);
}

int32_t find_entry(const ConfigurationSnapshot& snapshot, const std::u16string& name,
                   uint32_t& index) {
  if (!snapshot.open) return kSnapshotNotOpen;
  for (size_t i = 0; i < snapshot.entries.size(); ++i) {
    if (snapshot.entries[i].name != name) continue;
    index = static_cast<uint32_t>(i);
    return kSnapshotOk;
  }
  return kSnapshotNotFound;
}

int32_t read_entry(const ConfigurationSnapshot& snapshot, uint32_t index, uint8_t* buffer,
                   uint32_t buffer_size, uint32_t* length) {
  if (!snapshot.open) return kSnapshotNotOpen;
  if (index >= snapshot.entries.size()) return kSnapshotNotFound;
  const SnapshotEntry& entry = snapshot.entries[index];
  if (entry.kind != kStreamEntry) return kSnapshotNotStream;
  const uint32_t preview = entry.caller_supplied
                               ? static_cast<uint32_t>(std::min<uint64_t>(entry.size, kPreviewSize))
                               : static_cast<uint32_t>(entry.preview.size());
  if (length != nullptr) *length = preview;
  if (buffer == nullptr || buffer_size < preview) return kSnapshotBadArgument;
  if (preview == 0) return kSnapshotOk;
  std::copy_n(entry.caller_supplied ? entry.caller_data : entry.preview.data(), preview, buffer);
  return kSnapshotOk;
}

int32_t entry_info(const ConfigurationSnapshot& snapshot, uint32_t index, char16_t* name,
                   uint32_t capacity, int32_t* kind, uint64_t* size) {
  if (!snapshot.open) return kSnapshotNotOpen;
  if (index >= snapshot.entries.size()) return kSnapshotNotFound;
  const SnapshotEntry& entry = snapshot.entries[index];
  if (kind != nullptr) *kind = entry.kind;
  if (size != nullptr) *size = entry.size;
  if (name == nullptr || capacity == 0) return kSnapshotBadArgument;
  if (capacity < entry.name.size() + 1) {
    name[0] = u'\0';
    return kSnapshotBadArgument;
  }
  std::copy(entry.name.begin(), entry.name.end(), name);
  name[entry.name.size()] = u'\0';
  return kSnapshotOk;
}

int32_t read_chunk(const ConfigurationSnapshot& snapshot, uint32_t index, uint64_t offset,
                   uint8_t* buffer, uint32_t count, uint32_t* read, uint64_t* size) {
  if (read != nullptr) *read = 0;
  if (size != nullptr) *size = 0;
  if (!snapshot.open) return kSnapshotNotOpen;
  if (index >= snapshot.entries.size()) return kSnapshotNotFound;
  if (read == nullptr || size == nullptr || count > kMaxChunk) return kSnapshotBadArgument;
  if (count > 0 && buffer == nullptr) return kSnapshotBadArgument;
  const SnapshotEntry& entry = snapshot.entries[index];
  if (entry.kind != kStreamEntry) return kSnapshotNotStream;
  *size = entry.size;
  if (offset > entry.size) return kSnapshotOffsetBeyondEnd;
  if (count == 0 || offset == entry.size) return kSnapshotOk;
  const uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(count, entry.size - offset));
  try {
    if (entry.caller_supplied) {
      std::copy_n(entry.caller_data + offset, length, buffer);
    } else if (entry.held && entry.content.size() == entry.size) {
      std::copy_n(entry.content.begin() + static_cast<std::ptrdiff_t>(offset), length, buffer);
    } else if (!read_stream_range(snapshot, entry, offset, buffer, length)) {
      return kSnapshotReadFailed;
    }
  } catch (...) {
    return kSnapshotReadFailed;
  }
  *read = length;
  return kSnapshotOk;
}

}  // namespace pelmora77::runtime_library
