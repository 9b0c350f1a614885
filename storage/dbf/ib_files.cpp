#include "storage/dbf/ib_files.h"

#include <array>
#include <stdexcept>
#include <system_error>

#include "platform/file.h"
#include "platform/sha256.h"
#include "storage/dbf/dbf_table_internal.h"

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

bool is_regular(const fs::directory_entry& entry) {
  return entry.status().type() == fs::file_type::regular;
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

uint64_t regular_file_size(const fs::path& path) { return fs::file_size(path); }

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
  for (const fs::directory_entry& entry : fs::directory_iterator(ib_directory)) {
    if (!is_regular(entry)) continue;
    if (!equals_ignore_case(path_message_text(entry.path().extension()), ".DBF")) continue;
    if (ascii_upper(file_name_text(entry.path())) == expected) return entry.path();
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
  require(fs::status(ib_directory).type() == fs::file_type::directory,
          "IB directory not found: ", path_message_text(ib_directory));
  std::vector<fs::path> result;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(
           ib_directory, fs::directory_options::skip_permission_denied)) {
    // A link could lead the walk out of the base or into a loop: the base holds none.
    require(!entry.is_symlink(), "symlink is not allowed in IB: ", path_message_text(entry.path()));
    if (!is_regular(entry)) continue;
    if (equals_ignore_case(path_message_text(entry.path().extension()), extension)) {
      result.push_back(entry.path());
    }
  }
  return result;
}

std::vector<FileIdentity> capture_file_identities(const std::vector<fs::path>& paths) {
  std::vector<FileIdentity> identities;
  identities.reserve(paths.size());
  for (const fs::path& path : paths) {
    require(fs::status(path).type() == fs::file_type::regular,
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
    require(fs::status(identity.path).type() == fs::file_type::regular,
            "input file disappeared during operation: ", shown);
    const bool same_size = regular_file_size(identity.path) == identity.size;
    require(same_size && sha256_file(identity.path) == identity.sha256,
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
