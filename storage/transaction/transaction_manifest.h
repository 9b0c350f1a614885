// The transaction journal's layout and its manifest: the small text file that lists what a
// transaction touches and how far it got. The writer produces versions 3 to 5; the reader also
// accepts versions 1 and 2 left by older writers, and rejects anything damaged with a message
// instead of guessing (a wrong guess would roll the wrong files).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora77::database {

inline constexpr const char* manifest_version_1 = "PELMORA77_FILE_TRANSACTION_V1";
inline constexpr const char* manifest_version_2 = "PELMORA77_FILE_TRANSACTION_V2";
inline constexpr const char* manifest_version_3 = "PELMORA77_FILE_TRANSACTION_V3";
inline constexpr const char* manifest_version_4 = "PELMORA77_FILE_TRANSACTION_V4";
inline constexpr const char* manifest_version_5 = "PELMORA77_FILE_TRANSACTION_V5";

inline constexpr const char16_t* lock_file_name = u".pelmora77-write.lock";
inline constexpr const char16_t* journal_folder_name = u".pelmora77-file-transaction";

// What the journal keeps for one target; the value is the letter the manifest stores.
enum class ImageType : char {
  image = 'I',    // the whole original and intended files
  delta = 'D',    // byte ranges of the delta bundle
  created = 'C',  // the intended file of a target the transaction creates
  deleted = 'X',  // the original file of a target the transaction deletes
};

struct ManifestEntry {
  std::u16string path;  // relative to the root
  uint32_t slot = 0;
  ImageType image_type = ImageType::image;
};

// Length and SHA-256 of one journal file. A commit that flushes no journal file (logical mode)
// records them in lines after the last entry ("sha256 <name> <length> <digest>"), which readers
// of the same versions skip; recovery refuses a journal whose files do not match them, since
// after a power loss such a file may be empty or hold stale bytes.
struct JournalFileDigest {
  std::string name;  // the file's name inside the journal ("0.original", "deltas.bundle")
  uint64_t size = 0;
  std::string sha256;  // 64 upper-case hexadecimal digits
  bool operator==(const JournalFileDigest& other) const = default;
};

struct TransactionManifest {
  std::string version;
  std::string state;  // "prepared", "logical" or "committed"
  std::vector<ManifestEntry> entries;
  std::vector<JournalFileDigest> file_digests;  // empty for a manifest that records none
};

// root + ".pelmora77-file-transaction".
std::u16string transaction_journal_root(const std::u16string& root);
// journal + slot in decimal + suffix (".original", ".intended", ".deleted", ".delta").
std::u16string journal_slot_path(const std::u16string& journal, uint32_t slot,
                                 std::u16string_view suffix);
std::u16string delta_bundle_path(const std::u16string& journal);
// journal + name (for "manifest", "manifest.next", "owner", "committed").
std::u16string journal_file_path(const std::u16string& journal, std::u16string_view name);

std::string format_transaction_manifest(const std::string& version, const std::string& state,
                                        const std::vector<ManifestEntry>& entries,
                                        const std::vector<JournalFileDigest>& file_digests = {});
TransactionManifest parse_transaction_manifest(std::string_view text);
TransactionManifest read_transaction_manifest(const std::u16string& manifest_path);

std::string hex_upper(std::string_view bytes);
int hex_digit(char character);

}  // namespace pelmora77::database
