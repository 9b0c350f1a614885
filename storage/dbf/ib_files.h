// Files of an information base: physical table names resolved to exactly one table file of the
// base folder (any letter case, found in the folder itself first, then once anywhere below it),
// and the identity (size and SHA-256) of input files, captured before a writer works and checked
// again before it moves its results into place, so that a change by another process is detected.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pelmora77::database {

struct FileIdentity {
  std::filesystem::path path;
  std::string sha256;
  uint64_t size = 0;
};

std::filesystem::path resolve_dbf_table_path(const std::filesystem::path& ib_directory,
                                             const std::string& physical_name);
std::vector<std::filesystem::path> list_ib_files(const std::filesystem::path& ib_directory,
                                                 const std::string& extension);

std::vector<FileIdentity> capture_file_identities(const std::vector<std::filesystem::path>& paths);
void verify_file_identities(const std::vector<FileIdentity>& identities);

// The cheaper record of a file for a stable read: its size and last write time.
struct FileState {
  std::filesystem::path path;
  uint64_t size = 0;
  int64_t write_time = 0;
};

// Throws "selected file disappeared: " + path for a file that is not there.
std::vector<FileState> capture_file_states(const std::vector<std::filesystem::path>& paths);
// Throws "input file disappeared during operation: " or "input changed during read: " + path.
void read_file_stable(const std::vector<FileState>& states);

// 64 lowercase hexadecimal digits.
std::string sha256_file(const std::filesystem::path& path);

std::string ascii_lower(const std::string& text);

}  // namespace pelmora77::database
