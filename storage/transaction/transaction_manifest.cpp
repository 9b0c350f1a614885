#include "storage/transaction/transaction_manifest.h"

#include <array>
#include <stdexcept>

#include "platform/file_system.h"
#include "platform/os_file.h"
#include "platform/text_conversion.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::database {

namespace {

// A manifest lists paths of one base; anything this large is damage, not a transaction.
constexpr uint64_t max_manifest_bytes = 64ull * 1024 * 1024;

[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

int version_number(std::string_view line) {
  static const std::array<const char*, 5> versions = {manifest_version_1, manifest_version_2,
                                                      manifest_version_3, manifest_version_4,
                                                      manifest_version_5};
  for (size_t i = 0; i < versions.size(); ++i) {
    if (line == versions[i]) return static_cast<int>(i) + 1;
  }
  return 0;
}

// Lines ended by LF; the last line may lack its LF.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}
  bool next(std::string_view& line) {
    if (at_ >= text_.size()) return false;
    const size_t end = text_.find('\n', at_);
    const size_t stop = end == std::string_view::npos ? text_.size() : end;
    line = text_.substr(at_, stop - at_);
    at_ = end == std::string_view::npos ? text_.size() : end + 1;
    return true;
  }
  size_t remaining() const { return text_.size() - at_; }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Leading white space, then decimal digits as far as they go; the rest is ignored. No sign: a
// count or slot is never negative, and "-1" read as unsigned would mean 2^64 - 1.
bool read_unsigned(std::string_view text, uint64_t& value) {
  size_t i = 0;
  while (i < text.size() && is_space(text[i])) ++i;
  const size_t first = i;
  value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
    if (value > (UINT64_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return i > first;
}

bool is_separator(char16_t c) { return c == u'\\' || c == u'/'; }

bool is_drive_letter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool is_unsafe_path(const std::u16string& path) {
  if (path.empty()) return true;
  const bool drive = path.size() >= 2 && is_drive_letter(path[0]) && path[1] == u':';
  if (drive) {
    if (path.size() >= 3 && is_separator(path[2])) return true;
  } else {
    if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1]))
      return true;  // server and device roots
    if (path.rfind(u"\\??\\", 0) == 0) return true;
  }
  size_t first_separator = 0;
  while (first_separator < path.size() && !is_separator(path[first_separator])) ++first_separator;
  return first_separator < path.size() && path.substr(0, first_separator) == u"..";
}

std::u16string decode_path_hex(std::string_view hex) {
  if (hex.empty() || hex.size() % 2 != 0) fail("invalid transaction manifest path");
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>((hex_digit(hex[i]) << 4) | hex_digit(hex[i + 1])));
  }
  std::u16string path = platform::utf8_to_utf16(bytes);
  if (path.empty()) {
    platform::set_last_error(1113);  // no mapping for the Unicode character
    throw_system_failure("MultiByteToWideChar");
  }
  return path;
}

ManifestEntry parse_entry(std::string_view line, int version) {
  const size_t space = line.find(' ');
  if (space == std::string_view::npos) fail("invalid transaction manifest entry");
  uint64_t slot = 0;
  if (!read_unsigned(line.substr(0, space), slot) || slot > UINT32_MAX)
    fail("invalid transaction manifest slot");
  ManifestEntry entry;
  entry.slot = static_cast<uint32_t>(slot);
  std::string_view rest = line.substr(space + 1);
  if (version >= 2) {
    const std::string_view allowed = version == 5 ? "DICX" : "DI";
    if (rest.size() < 3 || rest[1] != ' ' || allowed.find(rest[0]) == std::string_view::npos) {
      fail("invalid transaction manifest image type");
    }
    entry.image_type = static_cast<ImageType>(rest[0]);
    rest.remove_prefix(2);
  }
  entry.path = decode_path_hex(rest);
  if (is_unsafe_path(entry.path)) fail("unsafe transaction manifest path");
  return entry;
}

constexpr std::string_view digest_prefix = "sha256 ";

bool is_journal_file_name(std::string_view name) {
  if (name.empty() || name.size() > 64 || name == "." || name == "..") return false;
  for (const char c : name) {
    const bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '.';
    if (!allowed) return false;
  }
  return true;
}

// "sha256 <name> <length> <64 hex digits>"; anything else in such a line is damage.
JournalFileDigest parse_digest(std::string_view line) {
  std::string_view rest = line.substr(digest_prefix.size());
  const size_t name_end = rest.find(' ');
  if (name_end == std::string_view::npos) fail("invalid transaction manifest digest");
  JournalFileDigest digest;
  digest.name = std::string(rest.substr(0, name_end));
  rest.remove_prefix(name_end + 1);
  const size_t size_end = rest.find(' ');
  if (size_end == std::string_view::npos || size_end == 0)
    fail("invalid transaction manifest digest");
  for (const char c : rest.substr(0, size_end)) {
    if (c < '0' || c > '9') fail("invalid transaction manifest digest");
  }
  if (!read_unsigned(rest.substr(0, size_end), digest.size))
    fail("invalid transaction manifest digest");
  digest.sha256 = std::string(rest.substr(size_end + 1));
  const bool hex = digest.sha256.size() == 64 &&
                   digest.sha256.find_first_not_of("0123456789ABCDEF") == std::string::npos;
  if (!hex || !is_journal_file_name(digest.name)) fail("invalid transaction manifest digest");
  return digest;
}

}  // namespace

std::u16string transaction_journal_root(const std::u16string& root) {
  return from_fs_path(to_fs_path(root) / to_fs_path(journal_folder_name));
}

std::u16string journal_file_path(const std::u16string& journal, std::u16string_view name) {
  return from_fs_path(to_fs_path(journal) / to_fs_path(std::u16string(name)));
}

std::u16string journal_slot_path(const std::u16string& journal, uint32_t slot,
                                 std::u16string_view suffix) {
  const std::string digits = std::to_string(slot);
  std::u16string name(digits.begin(), digits.end());
  name += suffix;
  return journal_file_path(journal, name);
}

std::u16string delta_bundle_path(const std::u16string& journal) {
  return journal_file_path(journal, u"deltas.bundle");
}

std::string hex_upper(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 0x0F]);
  }
  return out;
}

int hex_digit(char character) {
  if (character >= '0' && character <= '9') return character - '0';
  if (character >= 'A' && character <= 'F') return character - 'A' + 10;
  if (character >= 'a' && character <= 'f') return character - 'a' + 10;
  fail("invalid transaction manifest hex");
}

std::string format_transaction_manifest(const std::string& version, const std::string& state,
                                        const std::vector<ManifestEntry>& entries,
                                        const std::vector<JournalFileDigest>& file_digests) {
  std::string text = version + "\n" + state + "\n" + std::to_string(entries.size()) + "\n";
  for (const auto& entry : entries) {
    std::u16string path = entry.path;
    for (char16_t& c : path) {
      if (c == u'\\') c = u'/';
    }
    text += std::to_string(entry.slot);
    text += ' ';
    text += static_cast<char>(entry.image_type);
    text += ' ';
    text += hex_upper(platform::utf16_to_utf8(path));
    text += '\n';
  }
  for (const auto& digest : file_digests) {
    text += std::string(digest_prefix) + digest.name + ' ' + std::to_string(digest.size) + ' ' +
            digest.sha256 + '\n';
  }
  return text;
}

TransactionManifest parse_transaction_manifest(std::string_view text) {
  LineReader lines(text);
  std::string_view line;
  if (!lines.next(line)) fail("invalid transaction manifest");
  const int version = version_number(line);
  if (version == 0) fail("invalid transaction manifest");
  TransactionManifest manifest;
  manifest.version = std::string(line);
  std::string_view state;
  std::string_view count_text;
  if (!lines.next(state) || !lines.next(count_text)) fail("invalid transaction manifest");
  const bool prepared = state == "prepared";
  const bool state_ok =
      version <= 2 ? prepared : prepared || state == "committed" || state == "logical";
  if (!state_ok) fail("invalid transaction manifest state");
  manifest.state = std::string(state);
  uint64_t count = 0;
  // A count larger than the bytes left cannot be honest: every entry line takes several bytes.
  if (!read_unsigned(count_text, count) || count > lines.remaining())
    fail("invalid transaction manifest entry count");
  // No room is reserved from the count: the bytes left bound it only loosely, and in the 32-bit
  // program a large dishonest count would ask for gigabytes before the first entry is read.
  for (uint64_t i = 0; i < count; ++i) {
    if (!lines.next(line)) fail("truncated transaction manifest");
    manifest.entries.push_back(parse_entry(line, version));
  }
  // After the entries: the digest lines of the journal files; other lines are left to later
  // writers and skipped.
  while (lines.next(line)) {
    if (line.substr(0, digest_prefix.size()) == digest_prefix)
      manifest.file_digests.push_back(parse_digest(line));
  }
  return manifest;
}

TransactionManifest read_transaction_manifest(const std::u16string& manifest_path) {
  std::vector<uint8_t> bytes;
  if (!platform::read_whole_file(manifest_path, max_manifest_bytes, &bytes)) {
    if (platform::last_error() == platform::error_file_too_large)
      fail("invalid transaction manifest");
    fail("transaction journal has no manifest");
  }
  return parse_transaction_manifest(std::string(bytes.begin(), bytes.end()));
}

}  // namespace pelmora77::database
