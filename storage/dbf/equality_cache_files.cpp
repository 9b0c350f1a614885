// The cache files of equality indexes (".eqi") and row orders (".ord"): where they live, and how
// they are written and loaded. A file is used only when every identifying header field matches
// the request (table path, field or order, the table's size and write time, its layout), and its
// body is checked against the table's record or row count; anything else reads as a miss.
// Files are written whole under a unique temporary name and moved into place, so readers in
// other processes see the old or the new complete file. Failures never reach the caller.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "core/text/fnv_hash.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/os_file.h"
#include "storage/dbf/equality_index_internal.h"

namespace pelmora77::database {
namespace {

namespace fs = std::filesystem;

constexpr size_t kEqiHeaderSize = 68;
constexpr size_t kOrdHeaderSize = 56;
constexpr size_t kMaxVariable = 32767;

std::optional<std::u16string> setting(std::u16string_view name) {
  auto value = platform::get_environment_variable(name);
  if (!value || value->empty() || value->size() > kMaxVariable) return std::nullopt;
  return value;
}

std::string hex16(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

void put_u32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void put_u64(std::string& out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Reads little-endian fields from a loaded file, remembering whether it ran short.
class FieldReader {
 public:
  explicit FieldReader(const std::string& bytes) : bytes_(bytes) {}
  bool ok() const { return ok_; }
  uint64_t u64() { return take(8); }
  uint32_t u32() { return static_cast<uint32_t>(take(4)); }
  bool magic(const char* expected) {
    if (!ok_ || bytes_.size() - at_ < 8 || std::memcmp(bytes_.data() + at_, expected, 8) != 0) {
      ok_ = false;
      return false;
    }
    at_ += 8;
    return true;
  }

 private:
  uint64_t take(size_t size) {
    if (!ok_ || bytes_.size() - at_ < size) {
      ok_ = false;
      return 0;
    }
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i) {
      value |= static_cast<uint64_t>(static_cast<uint8_t>(bytes_[at_ + i])) << (8 * i);
    }
    at_ += size;
    return value;
  }
  const std::string& bytes_;
  size_t at_ = 0;
  bool ok_ = true;
};

// The first `limit` bytes of a cache file, or nothing when it cannot be read.
std::optional<std::string> read_cache_file(const fs::path& path, uint64_t limit) {
  platform::ReadOnlyFile file;
  if (!file.open(path.u16string())) return std::nullopt;
  const auto size = file.size();
  if (!size) return std::nullopt;
  std::string bytes(static_cast<size_t>(std::min<uint64_t>(*size, limit)), '\0');
  const auto got = file.read_at(0, bytes.data(), bytes.size());
  if (!got) return std::nullopt;
  bytes.resize(*got);
  return bytes;
}

bool write_flushed(const std::u16string& path, const std::string& bytes) {
  platform::OsFile file;
  platform::FileOpenOptions options;
  options.access = platform::FileAccess::write;
  options.share = platform::share_read | platform::share_write;
  options.disposition = platform::FileDisposition::create_always;
  if (!file.open(path, options)) return false;
  for (size_t done = 0; done < bytes.size();) {
    const size_t left = bytes.size() - done;
    const auto piece = static_cast<uint32_t>(std::min<size_t>(left, 1u << 30));
    uint32_t written = 0;
    if (!file.write(bytes.data() + done, piece, &written) || written == 0) return false;
    done += written;
  }
  return file.flush();
}

void write_cache_file(const fs::path& path, const std::string& bytes) {
  if (!platform::create_folders(path.parent_path().u16string())) return;
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  const std::string stamp =
      std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
  const fs::path temporary = fs::path(path.native() + fs::path(".tmp." + stamp).native());
  const std::u16string temporary_text = temporary.u16string();
  if (!write_flushed(temporary_text, bytes) ||
      !platform::move_file(temporary_text, path.u16string(),
                           {.replace = true, .write_through = true})) {
    platform::delete_file(temporary_text);
  }
}

}  // namespace

uint64_t hash_text64(const std::string& text) { return fnv1a64(text, kFnvOffsetBasis64); }

std::string cache_path_text(const fs::path& table_path) {
  std::u16string absolute_text;
  const fs::path absolute = platform::absolute_path(table_path.u16string(), &absolute_text)
                                ? fs::path(absolute_text)
                                : table_path;
  const std::u8string text = absolute.lexically_normal().u8string();
  std::string result(text.begin(), text.end());
  for (char& c : result) {
    if (c == '/') c = '\\';
  }
  return result;
}

fs::path equality_cache_directory() {
  if (const auto own = setting(u"PELMORA77_CACHE_DIR")) return fs::path(*own) / "dbf-equality-v1";
  std::optional<std::u16string> local = setting(u"LOCALAPPDATA");
  if (!local) local = platform::local_app_data_folder();
  const fs::path base = local ? fs::path(*local) : fs::path(platform::temp_folder());
  return base / "Pelmora77" / "cache" / "dbf-equality-v1";
}

fs::path equality_cache_file_path(const fs::path& table_path, const std::string& field_name) {
  const uint64_t path_hash = hash_text64(cache_path_text(table_path));
  return equality_cache_directory() /
         (hex16(path_hash) + "-" + hex16(hash_text64(field_name)) + ".eqi");
}

fs::path ordered_rows_cache_path(const fs::path& table_path, const std::string& order_signature) {
  const uint64_t path_hash = hash_text64(cache_path_text(table_path));
  return equality_cache_directory() /
         (hex16(path_hash) + "-" + hex16(hash_text64(order_signature)) + ".ord");
}

std::shared_ptr<EqualIndexEntry> load_equality_cache_file(
    const fs::path& file_path, uint64_t path_hash, uint64_t field_hash, uint64_t source_size,
    int64_t source_write_time, uint16_t header_length, uint16_t record_length,
    uint32_t record_count, uint32_t field_offset, uint32_t field_width) {
  const uint64_t limit = kEqiHeaderSize + 12ULL * record_count;
  const auto bytes = read_cache_file(file_path, limit);
  if (!bytes) return nullptr;
  FieldReader in(*bytes);
  const bool header_matches =
      in.magic("LT77EQI1") && in.u64() == path_hash && in.u64() == field_hash &&
      in.u64() == source_size && static_cast<int64_t>(in.u64()) == source_write_time &&
      in.u32() == header_length && in.u32() == record_length && in.u32() == record_count &&
      in.u32() == field_offset && in.u32() == field_width;
  const uint64_t count = in.u64();
  if (!header_matches || !in.ok() || count > record_count) return nullptr;
  auto entry = std::make_shared<EqualIndexEntry>();
  entry->source_size = source_size;
  entry->source_write_time = source_write_time;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t hash = in.u64();
    const uint32_t record = in.u32();
    if (!in.ok() || record >= record_count) return nullptr;
    // Lists are written ascending; a repeated or unordered number would make a reader return
    // one record twice, so such a file is not used.
    std::vector<uint32_t>& rows = entry->trimmed_rows[hash];
    if (!rows.empty() && rows.back() >= record) return nullptr;
    rows.push_back(record);
  }
  return entry;
}

void write_equality_cache_file(const fs::path& file_path, const EqualIndexEntry& entry,
                               uint64_t path_hash, uint64_t field_hash, int64_t source_write_time,
                               uint16_t header_length, uint16_t record_length,
                               uint32_t record_count, uint32_t field_offset, uint32_t field_width) {
  uint64_t count = 0;
  for (const auto& [hash, rows] : entry.trimmed_rows) count += rows.size();
  std::string out = "LT77EQI1";
  out.reserve(kEqiHeaderSize + 12 * count);
  put_u64(out, path_hash);
  put_u64(out, field_hash);
  put_u64(out, entry.source_size);
  put_u64(out, static_cast<uint64_t>(source_write_time));
  put_u32(out, header_length);
  put_u32(out, record_length);
  put_u32(out, record_count);
  put_u32(out, field_offset);
  put_u32(out, field_width);
  put_u64(out, count);
  for (const auto& [hash, rows] : entry.trimmed_rows) {
    for (const uint32_t record : rows) {
      put_u64(out, hash);
      put_u32(out, record);
    }
  }
  write_cache_file(file_path, out);
}

std::vector<uint32_t> load_ordered_rows_file(const fs::path& file_path, uint64_t path_hash,
                                             uint64_t signature_hash, uint64_t source_size,
                                             int64_t source_write_time, uint16_t header_length,
                                             uint16_t record_length, uint32_t row_count) {
  const auto bytes = read_cache_file(file_path, kOrdHeaderSize + 4ULL * row_count);
  if (!bytes) return {};
  FieldReader in(*bytes);
  const bool header_matches =
      in.magic("LT77ORD1") && in.u64() == path_hash && in.u64() == signature_hash &&
      in.u64() == source_size && static_cast<int64_t>(in.u64()) == source_write_time &&
      in.u32() == header_length && in.u32() == record_length && in.u32() == row_count;
  const uint32_t count = in.u32();
  if (!header_matches || !in.ok() || count > row_count) return {};
  std::vector<uint32_t> rows;
  rows.reserve(count);
  std::vector<bool> seen(row_count, false);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t row = in.u32();
    if (!in.ok() || row >= row_count || seen[row]) return {};
    seen[row] = true;
    rows.push_back(row);
  }
  return rows;
}

void write_ordered_rows_file(const fs::path& file_path, const std::vector<uint32_t>& rows,
                             uint64_t path_hash, uint64_t signature_hash, uint64_t source_size,
                             int64_t source_write_time, uint16_t header_length,
                             uint16_t record_length, uint32_t row_count) {
  std::string out = "LT77ORD1";
  out.reserve(kOrdHeaderSize + 4 * rows.size());
  put_u64(out, path_hash);
  put_u64(out, signature_hash);
  put_u64(out, source_size);
  put_u64(out, static_cast<uint64_t>(source_write_time));
  put_u32(out, header_length);
  put_u32(out, record_length);
  put_u32(out, row_count);
  put_u32(out, static_cast<uint32_t>(rows.size()));
  for (const uint32_t row : rows) put_u32(out, row);
  write_cache_file(file_path, out);
}

}  // namespace pelmora77::database
