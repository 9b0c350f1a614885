#include "storage/dbf/ib_files.h"

#include <array>
#include <stdexcept>
#include <system_error>

#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/os_file.h"
#include "platform/sha256.h"
#include "storage/dbf/dbf_table.h"
#include "storage/dbf/dbf_table_internal.h"
#include "storage/dbf/file_system_failure.h"

namespace pelmora77::database {
namespace {

namespace fs = std::filesystem;

std::string ascii_upper(const std::string& text) {
  std::string result = text;
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return result;
}

std::string file_name_text(const fs::path& path) { return path_message_text(path.filename()); }

// The entries of a folder; a folder that cannot be listed fails like the system call did.
std::vector<platform::FolderEntry> folder_entries(const fs::path& folder) {
  std::vector<platform::FolderEntry> entries;
  if (!platform::list_folder(folder.u16string(), &entries))
    throw_file_system_failure("directory iterator cannot open directory", folder);
  return entries;
}

// What the path names, links followed; a path the system cannot inspect fails.
platform::PathKind kind_of(const fs::path& path) {
  platform::PathInfo info;
  if (!platform::path_info(path.u16string(), &info)) throw_file_system_failure("status", path);
  return info.kind;
}

// Every file with the extension under the folder, depth first in the system's order; folders
// that deny listing are passed over.
void collect_ib_files(const fs::path& folder, const std::string& extension,
                      std::vector<fs::path>& result) {
  std::vector<platform::FolderEntry> entries;
  if (!platform::list_folder(folder.u16string(), &entries)) {
    if (platform::last_error() == platform::error_access_denied) return;
    throw_file_system_failure("recursive directory iterator cannot open directory", folder);
  }
  for (const platform::FolderEntry& entry : entries) {
    const fs::path path = folder / fs::path(entry.name);
    // A link could lead the walk out of the base or into a loop: the base holds none.
    require(!entry.reparse_point, "symlink is not allowed in IB: ", path_message_text(path));
    if (entry.kind == platform::PathKind::directory) {
      collect_ib_files(path, extension, result);
      continue;
    }
    if (entry.kind != platform::PathKind::file) continue;
    if (equals_ignore_case(path_message_text(path.extension()), extension)) result.push_back(path);
  }
}

std::string expected_file_name(const std::string& physical_name) {
  const bool valid = !physical_name.empty() && physical_name.find("..") == std::string::npos &&
                     physical_name.find('/') == std::string::npos &&
                     physical_name.find('\\') == std::string::npos;
  require(valid, "invalid physical DBF table name");
  std::string name = ascii_upper(physical_name);
  const bool has_extension =
      name.size() >= 4 && ascii_lower(name.substr(name.size() - 4)) == ".dbf";
  if (!has_extension) name += ".DBF";
  return name;
}

uint64_t regular_file_size(const fs::path& path) {
  platform::PathInfo info;
  if (!platform::path_info(path.u16string(), &info)) throw_file_system_failure("file_size", path);
  if (info.kind != platform::PathKind::file) {
    platform::set_last_error(platform::error_file_not_found);
    throw_file_system_failure("file_size", path);
  }
  return info.size;
}

}  // namespace

std::string ascii_lower(const std::string& text) {
  std::string result = text;
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return result;
}

fs::path resolve_dbf_table_path(const fs::path& ib_directory, const std::string& physical_name) {
  const std::string expected = expected_file_name(physical_name);
  for (const platform::FolderEntry& entry : folder_entries(ib_directory)) {
    if (entry.kind != platform::PathKind::file) continue;
    const fs::path path = ib_directory / fs::path(entry.name);
    if (!equals_ignore_case(path_message_text(path.extension()), ".DBF")) continue;
    if (ascii_upper(file_name_text(path)) == expected) return path;
  }
  std::vector<fs::path> matches;
  for (const fs::path& candidate : list_ib_files(ib_directory, ".DBF")) {
    if (ascii_upper(file_name_text(candidate)) == expected) matches.push_back(candidate);
  }
  require(!matches.empty(), "DBF table not found: ", physical_name);
  require(matches.size() == 1, "ambiguous DBF table: ", physical_name);
  return matches.front();
}

std::vector<fs::path> list_ib_files(const fs::path& ib_directory, const std::string& extension) {
  require(kind_of(ib_directory) == platform::PathKind::directory,
          "IB directory not found: ", path_message_text(ib_directory));
  std::vector<fs::path> result;
  collect_ib_files(ib_directory, extension, result);
  return result;
}

std::vector<FileIdentity> capture_file_identities(const std::vector<fs::path>& paths) {
  std::vector<FileIdentity> identities;
  identities.reserve(paths.size());
  for (const fs::path& path : paths) {
    require(kind_of(path) == platform::PathKind::file,
            "selected file disappeared: ", path_message_text(path));
    FileIdentity identity;
    identity.path = path;
    identity.sha256 = sha256_file(path);
    identity.size = regular_file_size(path);
    identities.push_back(std::move(identity));
  }
  return identities;
}

void verify_file_identities(const std::vector<FileIdentity>& identities) {
  for (const FileIdentity& identity : identities) {
    const std::string shown = path_message_text(identity.path);
    require(kind_of(identity.path) == platform::PathKind::file,
            "input file disappeared during operation: ", shown);
    const bool same_size = regular_file_size(identity.path) == identity.size;
    require(same_size && sha256_file(identity.path) == identity.sha256,
            "input changed during read: ", shown);
  }
}

std::vector<FileState> capture_file_states(const std::vector<fs::path>& paths) {
  std::vector<FileState> states;
  states.reserve(paths.size());
  for (const fs::path& path : paths) {
    const auto info = platform::file_info(path.u16string());
    require(info.has_value(), "selected file disappeared: ", path_message_text(path));
    states.push_back(FileState{path, info->size, info->write_time});
  }
  return states;
}

void read_file_stable(const std::vector<FileState>& states) {
  for (const FileState& state : states) {
    const std::string shown = path_message_text(state.path);
    const auto info = platform::file_info(state.path.u16string());
    require(info.has_value(), "input file disappeared during operation: ", shown);
    require(info->size == state.size && info->write_time == state.write_time,
            "input changed during read: ", shown);
  }
}

std::string sha256_file(const fs::path& path) {
  const std::string shown = path_message_text(path);
  platform::ReadOnlyFile file;
  require(file.open(path.u16string()), "cannot open for hashing: ", shown);
  platform::Sha256Stream hash;
  require(hash.status() == platform::Sha256Status::ok, "Windows SHA-256 operation failed");
  std::vector<uint8_t> chunk(65536);
  uint64_t offset = 0;
  for (;;) {
    const auto got = file.read_at(offset, chunk.data(), chunk.size());
    require(got.has_value(), "cannot read file for hashing: ", shown);
    if (*got > 0) require(hash.update(chunk.data(), *got), "Windows SHA-256 operation failed");
    offset += *got;
    if (*got < chunk.size()) break;
  }
  std::array<uint8_t, 32> digest{};
  require(hash.finish(digest), "Windows SHA-256 operation failed");
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(64);
  for (const uint8_t byte : digest) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0F]);
  }
  return text;
}

}  // namespace pelmora77::database
