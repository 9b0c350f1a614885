// The saved-value store's file: read and written whole, all integers little-endian. The writer
// always writes version 5 ("DIVOVEVO0005"); the reader also takes the four older versions,
// which lack the item mark (1), value tables (1-2), the column's type fields (1-3) and nested
// item records (1-4).
#include "core/value/saved/saved_value_store.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/file_system.h"
#include "platform/os_file.h"

namespace pelmora77::value {
namespace {

constexpr char kMagicCurrent[] = "DIVOVEVO0005";
constexpr const char* kMagicsOlder[] = {"LINTRASV0004", "LINTRASV0003", "LINTRASV0002",
                                        "LINTRASV0001"};
constexpr size_t kMagicSize = 12;
constexpr uint32_t kWideTextLimit = 524288;
constexpr uint32_t kItemLimit = 100000;
constexpr uint32_t kColumnLimit = 4096;
constexpr uint32_t kRowLimit = 100000;
constexpr uint64_t kCellLimit = 100000;
constexpr int kDepthLimit = 32;

void set_error(std::string* error, const char* code) {
  if (error != nullptr) *error = code;
}

// ---- reading ----

class Reader {
 public:
  Reader(const std::vector<uint8_t>& bytes, int version) : bytes_(bytes), version_(version) {}

  bool at_end() const { return position_ == bytes_.size(); }
  int version() const { return version_; }

  bool raw(void* out, size_t size) {
    if (bytes_.size() - position_ < size) return false;
    std::memcpy(out, bytes_.data() + position_, size);
    position_ += size;
    return true;
  }
  bool u32(uint32_t* out) {
    uint8_t b[4];
    if (!raw(b, 4)) return false;
    *out = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
  }
  bool i64(int64_t* out) {
    uint8_t b[8];
    if (!raw(b, 8)) return false;
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | b[i];
    *out = static_cast<int64_t>(v);
    return true;
  }
  bool flag(bool* out) {
    uint8_t b = 0;
    if (!raw(&b, 1) || b > 1) return false;
    *out = b == 1;
    return true;
  }
  bool text(std::string* out) {
    uint32_t size = 0;
    if (!u32(&size) || size > kSavedValueIdentifierLimit || bytes_.size() - position_ < size)
      return false;
    out->assign(reinterpret_cast<const char*>(bytes_.data() + position_), size);
    position_ += size;
    return true;
  }
  bool wide_text(std::u16string* out) {
    uint32_t units = 0;
    if (!u32(&units) || units > kWideTextLimit || (bytes_.size() - position_) / 2 < units)
      return false;
    out->resize(units);
    for (uint32_t i = 0; i < units; ++i) {
      (*out)[i] = char16_t(bytes_[position_] | bytes_[position_ + 1] << 8);
      position_ += 2;
    }
    return true;
  }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t position_ = kMagicSize + 4;
  int version_;
};

bool read_value_record(Reader& in, V7Value* value) {
  uint32_t kind = 0;
  if (!in.u32(&kind) || kind > uint32_t(kind::last)) return false;
  value->kind = static_cast<int32_t>(kind);
  Reference& r = value->reference;
  uint32_t mode = 0;
  uint8_t suffix[3];
  if (!in.flag(&value->has_reference) || !in.wide_text(&r.object_kind) ||
      !in.wide_text(&r.metadata) || !in.wide_text(&r.type_detail) || !in.wide_text(&r.logical) ||
      !in.wide_text(&r.storage) || !in.wide_text(&r.type_scope) || !in.flag(&r.empty) ||
      !in.u32(&mode) || mode > 2)
    return false;
  uint32_t numeric = 0;
  if (!in.u32(&numeric) || !in.raw(suffix, 3)) return false;
  r.identity_mode = static_cast<int32_t>(mode);
  r.numeric_id = static_cast<int32_t>(numeric);
  r.id_suffix = {suffix[0], suffix[1], suffix[2]};
  if (!in.wide_text(&value->text) || !in.wide_text(&value->number) || !in.wide_text(&value->date) ||
      !in.flag(&value->boolean))
    return false;
  return !value->has_reference || value->holds_well_formed_reference();
}

bool read_saved_value_record(Reader& in, module::SavedValue* saved, int depth) {
  if (depth > kDepthLimit || !read_value_record(in, &saved->value)) return false;
  uint32_t count = 0;
  if (!in.u32(&count) || count > kItemLimit) return false;
  saved->items.resize(count);
  for (module::SavedValue::ListItem& item : saved->items) {
    if (!read_value_record(in, &item.value) || !in.text(&item.caption)) return false;
    if (in.version() >= 2 && !in.flag(&item.mark)) return false;
    bool nested = false;
    if (in.version() >= 5 && !in.flag(&nested)) return false;
    if (!nested) continue;
    auto record = std::make_shared<module::SavedValue>();
    if (!read_saved_value_record(in, record.get(), depth + 1)) return false;
    if (record->value.kind != item.value.kind) return false;
    item.nested = std::move(record);
  }
  if (saved->value.kind != kind::value_table) return true;
  if (in.version() < 3) return false;
  uint32_t columns = 0;
  if (!in.u32(&columns) || columns > kColumnLimit) return false;
  saved->columns.resize(columns);
  for (module::SavedValue::Column& column : saved->columns) {
    if (!in.text(&column.name) || !in.text(&column.caption)) return false;
    if (in.version() >= 4 &&
        (!in.text(&column.type_name) || !in.i64(&column.length) || !in.i64(&column.precision)))
      return false;
    if (!in.i64(&column.width) || !in.flag(&column.visible) ||
        !read_value_record(in, &column.type_value))
      return false;
  }
  uint32_t rows = 0;
  if (!in.u32(&rows) || rows > kRowLimit || uint64_t(rows) * columns > kCellLimit) return false;
  saved->rows.resize(rows);
  for (std::vector<module::SavedValue>& row : saved->rows) {
    row.resize(columns);
    for (module::SavedValue& cell : row)
      if (!read_saved_value_record(in, &cell, depth + 1)) return false;
  }
  return true;
}

// ---- writing ----

class Writer {
 public:
  explicit Writer(std::vector<uint8_t>* out) : out_(out) {}

  void raw(const void* data, size_t size) {
    const auto* b = static_cast<const uint8_t*>(data);
    out_->insert(out_->end(), b, b + size);
  }
  void u32(uint32_t v) {
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    raw(b, 4);
  }
  void i64(int64_t value) {
    uint64_t v = static_cast<uint64_t>(value);
    uint8_t b[8];
    for (uint8_t& byte : b) {
      byte = uint8_t(v);
      v >>= 8;
    }
    raw(b, 8);
  }
  void flag(bool v) { out_->push_back(v ? 1 : 0); }
  bool text(const std::string& s) {
    if (s.size() > kSavedValueIdentifierLimit) return false;
    u32(static_cast<uint32_t>(s.size()));
    raw(s.data(), s.size());
    return true;
  }
  bool wide_text(const std::u16string& s) {
    if (s.size() > kWideTextLimit) return false;
    u32(static_cast<uint32_t>(s.size()));
    for (const char16_t unit : s) {
      out_->push_back(uint8_t(unit));
      out_->push_back(uint8_t(unit >> 8));
    }
    return true;
  }

 private:
  std::vector<uint8_t>* out_;
};

bool write_value_record(Writer& out, const V7Value& value) {
  if (value.kind < 0 || value.kind > kind::last) return false;
  const Reference& r = value.reference;
  if (r.identity_mode < 0 || r.identity_mode > 2) return false;
  out.u32(static_cast<uint32_t>(value.kind));
  out.flag(value.has_reference);
  if (!out.wide_text(r.object_kind) || !out.wide_text(r.metadata) ||
      !out.wide_text(r.type_detail) || !out.wide_text(r.logical) || !out.wide_text(r.storage) ||
      !out.wide_text(r.type_scope))
    return false;
  out.flag(r.empty);
  out.u32(static_cast<uint32_t>(r.identity_mode));
  out.u32(static_cast<uint32_t>(r.numeric_id));
  out.raw(r.id_suffix.data(), 3);
  if (!out.wide_text(value.text) || !out.wide_text(value.number) || !out.wide_text(value.date))
    return false;
  out.flag(value.boolean);
  return true;
}

bool write_saved_value_record(Writer& out, const module::SavedValue& saved, int depth) {
  if (depth > kDepthLimit || !write_value_record(out, saved.value)) return false;
  if (saved.items.size() > kItemLimit) return false;
  out.u32(static_cast<uint32_t>(saved.items.size()));
  for (const module::SavedValue::ListItem& item : saved.items) {
    if (!write_value_record(out, item.value) || !out.text(item.caption)) return false;
    out.flag(item.mark);
    out.flag(item.nested != nullptr);
    if (item.nested == nullptr) continue;
    if (item.nested->value.kind != item.value.kind ||
        !write_saved_value_record(out, *item.nested, depth + 1))
      return false;
  }
  if (saved.value.kind != kind::value_table) return true;
  const size_t columns = saved.columns.size();
  if (columns > kColumnLimit || saved.rows.size() > kRowLimit ||
      uint64_t(saved.rows.size()) * columns > kCellLimit)
    return false;
  out.u32(static_cast<uint32_t>(columns));
  for (const module::SavedValue::Column& column : saved.columns) {
    if (!out.text(column.name) || !out.text(column.caption) || !out.text(column.type_name))
      return false;
    out.i64(column.length);
    out.i64(column.precision);
    out.i64(column.width);
    out.flag(column.visible);
    if (!write_value_record(out, column.type_value)) return false;
  }
  out.u32(static_cast<uint32_t>(saved.rows.size()));
  for (const std::vector<module::SavedValue>& row : saved.rows) {
    if (row.size() != columns) return false;
    for (const module::SavedValue& cell : row)
      if (!write_saved_value_record(out, cell, depth + 1)) return false;
  }
  return true;
}

// ---- the file ----

std::u16string parent_folder(const std::u16string& path) {
  const size_t slash = path.find_last_of(u"/\\");
  if (slash == std::u16string::npos || slash == 0) return {};
  return path.substr(0, slash);
}

bool path_is_usable(std::string_view identifier, const std::u16string& path) {
  return !identifier.empty() && identifier.size() <= kSavedValueIdentifierLimit && !path.empty();
}

// The lock byte of the ".lock" file, shared for readers, exclusive for writers. The platform's
// locks never wait, so contention is retried until the other holder lets go.
class StoreLock {
 public:
  StoreLock(const std::u16string& path, bool exclusive) {
    platform::FileOpenOptions options;
    options.access = platform::FileAccess::read_write;
    options.share = platform::share_read | platform::share_write;
    options.disposition = platform::FileDisposition::open_always;
    if (!file_.open(path + u".lock", options)) return;
    for (;;) {
      if (file_.lock_range(0, 1, exclusive)) {
        locked_ = true;
        return;
      }
      if (platform::last_error() != platform::error_lock_violation) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  ~StoreLock() {
    if (locked_) file_.unlock_range(0, 1);
  }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  bool locked() const { return locked_; }

 private:
  platform::OsFile file_;
  bool locked_ = false;
};

bool write_file_bytes(const std::u16string& path, const std::vector<uint8_t>& bytes) {
  platform::OsFile file;
  platform::FileOpenOptions options;
  options.access = platform::FileAccess::write;
  options.share = platform::share_read | platform::share_write;
  options.disposition = platform::FileDisposition::create_always;
  if (!file.open(path, options)) return false;
  size_t written = 0;
  while (written < bytes.size()) {
    const uint32_t chunk = static_cast<uint32_t>(std::min<size_t>(bytes.size() - written, 1 << 20));
    uint32_t done = 0;
    if (!file.write(bytes.data() + written, chunk, &done) || done == 0) return false;
    written += done;
  }
  return file.flush();
}

}  // namespace

bool encode_saved_values(const SavedValueMap& entries, std::vector<uint8_t>* bytes) {
  bytes->clear();
  Writer out(bytes);
  out.raw(kMagicCurrent, kMagicSize);
  out.u32(static_cast<uint32_t>(entries.size()));
  for (const auto& [identifier, saved] : entries) {
    if (identifier.empty() || !out.text(identifier) || !write_saved_value_record(out, saved, 0))
      return false;
  }
  return true;
}

bool decode_saved_values(const std::vector<uint8_t>& bytes, SavedValueMap& entries,
                         std::string* error) {
  entries.clear();
  int version = 0;
  if (bytes.size() >= kMagicSize) {
    if (std::memcmp(bytes.data(), kMagicCurrent, kMagicSize) == 0) version = 5;
    for (int i = 0; version == 0 && i < 4; ++i)
      if (std::memcmp(bytes.data(), kMagicsOlder[i], kMagicSize) == 0) version = 4 - i;
  }
  Reader in(bytes, version);
  uint32_t count = 0;
  if (version == 0 || bytes.size() < kMagicSize + 4) {
    set_error(error, "saved-value-store-corrupt");
    return false;
  }
  count = uint32_t(bytes[12]) | uint32_t(bytes[13]) << 8 | uint32_t(bytes[14]) << 16 |
          uint32_t(bytes[15]) << 24;
  if (count > kSavedValueEntryLimit) {
    set_error(error, "saved-value-store-corrupt");
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    std::string identifier;
    module::SavedValue saved;
    if (!in.text(&identifier) || identifier.empty() || !read_saved_value_record(in, &saved, 0) ||
        entries.count(identifier) != 0) {
      entries.clear();
      set_error(error, "saved-value-store-corrupt");
      return false;
    }
    entries.emplace(std::move(identifier), std::move(saved));
  }
  if (!in.at_end()) {
    entries.clear();
    set_error(error, "saved-value-store-trailing-data");
    return false;
  }
  return true;
}

bool SavedValueStore::open_directory(std::string* error) {
  const std::u16string folder = parent_folder(path_);
  if (path_.empty() || folder.empty()) {
    set_error(error, "saved-value-identifier-or-path-invalid");
    return false;
  }
  if (directory_unavailable_) {
    set_error(error, "saved-value-store-directory-unavailable");
    return false;
  }
  platform::PathInfo info;
  if (platform::path_info(folder, &info) && info.kind == platform::PathKind::directory) return true;
  if (platform::path_info(folder, &info) && info.kind == platform::PathKind::missing &&
      platform::create_folders(folder) && platform::path_info(folder, &info) &&
      info.kind == platform::PathKind::directory)
    return true;
  directory_unavailable_ = true;
  set_error(error, "saved-value-store-directory-unavailable");
  return false;
}

bool read_saved_values(SavedValueStore& store, SavedValueMap& entries, std::string* error) {
  entries.clear();
  platform::PathInfo info;
  if (!platform::path_info(store.path(), &info)) return false;
  if (info.kind == platform::PathKind::missing) return true;
  if (info.size > kSavedValueStoreSizeLimit) {
    set_error(error, "saved-value-store-size-invalid");
    return false;
  }
  std::vector<uint8_t> bytes;
  if (!platform::read_whole_file(store.path(), kSavedValueStoreSizeLimit, &bytes)) {
    set_error(error, platform::last_error() == platform::error_file_too_large
                         ? "saved-value-store-size-invalid"
                         : "saved-value-store-corrupt");
    return false;
  }
  return decode_saved_values(bytes, entries, error);
}

bool write_saved_values(SavedValueStore& store, const SavedValueMap& entries, std::string* error) {
  if (entries.size() > kSavedValueEntryLimit) {
    set_error(error, "saved-value-store-entry-limit");
    return false;
  }
  if (!store.open_directory(error)) return false;
  std::vector<uint8_t> bytes;
  const std::u16string temporary = store.path() + u".tmp";
  if (!encode_saved_values(entries, &bytes) || !write_file_bytes(temporary, bytes)) {
    set_error(error, "saved-value-store-write-failed");
    return false;
  }
  if (!platform::move_file(temporary, store.path(), {.replace = true, .write_through = true})) {
    set_error(error, "saved-value-store-commit-failed");
    return false;
  }
  return true;
}

std::optional<module::SavedValue> SavedValueStore::find(std::string_view identifier,
                                                        std::string* error) {
  if (!path_is_usable(identifier, path_)) {
    set_error(error, "saved-value-identifier-or-path-invalid");
    return std::nullopt;
  }
  if (!open_directory(error)) {
    if (directory_unavailable_) set_error(error, "saved-value-not-found");
    return std::nullopt;
  }
  const StoreLock lock(path_, false);
  if (!lock.locked()) {
    set_error(error, "saved-value-store-lock-failed");
    return std::nullopt;
  }
  SavedValueMap entries;
  if (!read_saved_values(*this, entries, error)) return std::nullopt;
  const auto found = entries.find(std::string(identifier));
  if (found == entries.end()) {
    set_error(error, "saved-value-not-found");
    return std::nullopt;
  }
  return std::move(found->second);
}

bool SavedValueStore::update(std::string identifier, module::SavedValue saved, std::string* error) {
  if (!path_is_usable(identifier, path_)) {
    set_error(error, "saved-value-identifier-or-path-invalid");
    return false;
  }
  if (!open_directory(error)) return directory_unavailable_;
  const StoreLock lock(path_, true);
  if (!lock.locked()) {
    set_error(error, "saved-value-store-lock-failed");
    return false;
  }
  SavedValueMap entries;
  if (!read_saved_values(*this, entries, error)) return false;
  entries[std::move(identifier)] = std::move(saved);
  return write_saved_values(*this, entries, error);
}

bool SavedValueStore::remove(const std::function<bool(std::string_view)>& predicate,
                             std::string* error) {
  if (!predicate || path_.empty()) {
    set_error(error, "saved-value-identifier-or-path-invalid");
    return false;
  }
  if (!open_directory(error)) return directory_unavailable_;
  const StoreLock lock(path_, true);
  if (!lock.locked()) {
    set_error(error, "saved-value-store-lock-failed");
    return false;
  }
  SavedValueMap entries;
  if (!read_saved_values(*this, entries, error)) return false;
  for (auto it = entries.begin(); it != entries.end();)
    it = predicate(it->first) ? entries.erase(it) : std::next(it);
  return write_saved_values(*this, entries, error);
}

}  // namespace pelmora77::value
