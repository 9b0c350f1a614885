// The 1SCONST image: its construction (schema, row copy in memory or in a private backing
// file), the owner indexes under the 16 MiB budget and the query cache (see the header).
#include "data/constants/constants_table_image.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "data/constants/constant_conversions.h"
#include "platform/os_file.h"
#include "storage/dbf/ib_files.h"

namespace pelmora77::constant {

namespace {

constexpr uint32_t kChunkBytes = 0x100000;

[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

uint32_t required_column(const database::Table& table, const char* name) {
  const std::optional<uint32_t> index = database::find_field_index(table, name);
  if (!index) fail("1SCONST schema is incomplete");
  return *index;
}

// Reads exactly `size` bytes; false on a failed or short read.
bool read_exactly(platform::OsFile& file, uint8_t* buffer, uint64_t size) {
  uint64_t at = 0;
  while (at < size) {
    uint32_t done = 0;
    const uint32_t step = static_cast<uint32_t>(std::min<uint64_t>(size - at, kChunkBytes));
    if (!file.read(buffer + at, step, &done) || done == 0) return false;
    at += done;
  }
  return true;
}

bool write_exactly(platform::OsFile& file, const uint8_t* buffer, uint32_t size) {
  uint32_t at = 0;
  while (at < size) {
    uint32_t done = 0;
    if (!file.write(buffer + at, size - at, &done) || done == 0) return false;
    at += done;
  }
  return true;
}

// The position of a row among the settings of one date: date, TIME, DOCID, ACTNO, LINENO.
struct RowPosition {
  std::u16string date;
  std::string time;
  std::string document;
  std::string action;
  std::string line;
  int compare(const RowPosition& other) const {
    if (int c = date.compare(other.date)) return c;
    if (int c = time.compare(other.time)) return c;
    if (int c = document.compare(other.document)) return c;
    if (int c = action.compare(other.action)) return c;
    return line.compare(other.line);
  }
};

}  // namespace

std::string_view trim_spaces(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::string normalized_owner_id(std::string_view objid) {
  const std::string_view trimmed = trim_spaces(objid);
  if (trimmed == "0") return {};
  return std::string(trimmed);
}

std::string constant_owner_key(std::string_view id, std::string_view objid) {
  const std::string_view trimmed = trim_spaces(id);
  std::string key;
  const size_t length = trimmed.size();
  if (length <= 254) {
    key.push_back(static_cast<char>(length));
  } else {
    key.push_back(static_cast<char>(0xFF));
    for (int shift = 0; shift < 32; shift += 8) {
      key.push_back(static_cast<char>((length >> shift) & 0xFF));
    }
  }
  key.append(trimmed);
  key += normalized_owner_id(objid);
  return key;
}

DbfConstantValueSource::Impl::Impl(const std::u16string& base_directory) {
  const std::filesystem::path path =
      database::resolve_dbf_table_path(std::filesystem::path(base_directory), "1SCONST");
  table_ = database::read_table(path, false);
  build_rows(path.u16string());
  columns_.objid = required_column(table_, "OBJID");
  columns_.id = required_column(table_, "ID");
  columns_.date = required_column(table_, "DATE");
  columns_.partno = required_column(table_, "PARTNO");
  columns_.value = required_column(table_, "VALUE");
  columns_.docid = database::find_field_index(table_, "DOCID");
  columns_.time = database::find_field_index(table_, "TIME");
  columns_.actno = database::find_field_index(table_, "ACTNO");
  columns_.lineno = database::find_field_index(table_, "LINENO");
  uint32_t offset = 1;
  for (const database::Field& field : table_.fields) {
    field_offsets_.push_back(offset);
    offset += field.length;
  }
  if (offset != table_.record_length) fail("1SCONST record width is invalid");
}

DbfConstantValueSource::Impl::~Impl() = default;

void DbfConstantValueSource::Impl::build_rows(const std::u16string& path) {
  snapshot_ = std::make_shared<database::ImmutableDbfSnapshot>();
  database::ImmutableDbfSnapshot& rows = *snapshot_;
  platform::OsFile source;
  platform::FileOpenOptions options;
  options.share = platform::share_all;
  if (!source.open(path, options)) fail("cannot open immutable DBF source");
  uint64_t file_size = 0;
  if (!source.size(&file_size)) {
    throw std::runtime_error("file_size: cannot query the size of 1SCONST");
  }
  const uint32_t width = table_.record_length;
  if (width == 0 || file_size < table_.header_length) fail("invalid immutable DBF layout");
  const uint64_t whole_rows = (file_size - table_.header_length) / width;
  rows.row_width = width;
  rows.row_count = static_cast<uint32_t>(std::min<uint64_t>(whole_rows, table_.record_count));
  rows.field_count = static_cast<uint32_t>(table_.fields.size());
  const uint64_t area = uint64_t{rows.row_count} * width;
  if (!source.seek(table_.header_length)) fail("cannot open immutable DBF source");
  if (area <= memory_copy_limit && rows.rows_reservation.try_reserve(area)) {
    try {
      rows.rows.resize(static_cast<size_t>(area));
    } catch (const std::bad_alloc&) {
      rows.rows.clear();
      rows.rows.shrink_to_fit();
      rows.rows_reservation.release();
    }
  }
  if (!rows.rows.empty()) {
    if (!read_exactly(source, rows.rows.data(), area)) fail("cannot read immutable DBF source");
    return;
  }
  if (area == 0) return;
  if (!rows.backing.open_private_temporary(u"sbs")) fail("cannot open immutable DBF backing");
  std::vector<uint8_t> chunk(kChunkBytes, 0);
  for (uint64_t at = 0; at < area;) {
    const uint32_t step = static_cast<uint32_t>(std::min<uint64_t>(area - at, kChunkBytes));
    if (!read_exactly(source, chunk.data(), step)) fail("cannot copy immutable DBF source");
    if (!write_exactly(rows.backing, chunk.data(), step)) {
      fail("cannot write immutable DBF backing");
    }
    at += step;
  }
}

bool DbfConstantValueSource::Impl::visit_row(
    uint32_t row, const std::function<bool(const uint8_t* record)>& visitor) const {
  bool answer = false;
  data::read_immutable_dbf_row_bytes(*snapshot_, row,
                                     [&](const uint8_t* record) { answer = visitor(record); });
  return answer;
}

database::Row DbfConstantValueSource::Impl::decode_row(uint32_t row) const {
  database::Row decoded;
  visit_row(row, [&](const uint8_t* record) {
    decoded = database::decode_dbf_record_fields(table_.fields, record, table_.record_length);
    return true;
  });
  return decoded;
}

std::string_view DbfConstantValueSource::Impl::raw_field(const uint8_t* record,
                                                         uint32_t field) const {
  return {reinterpret_cast<const char*>(record) + field_offsets_[field],
          table_.fields[field].length};
}

std::string DbfConstantValueSource::Impl::row_key(const uint8_t* record) const {
  return constant_owner_key(raw_field(record, columns_.id), raw_field(record, columns_.objid));
}

DbfConstantValueSource::Impl::OwnerIndex& DbfConstantValueSource::Impl::index_for(
    bool periodic) const {
  OwnerIndex& index = periodic ? periodic_index_ : constant_index_;
  std::call_once(index.built, [&] { build_index(index, periodic); });
  return index;
}

void DbfConstantValueSource::Impl::build_index(OwnerIndex& index, bool periodic) const {
  constexpr uint64_t kEntryBytes = sizeof(IndexEntry);
  const auto abort = [&] {
    index.entries.clear();
    index.entries.shrink_to_fit();
    index.reservation.release();
    index.valid = false;
  };
  try {
    for (uint32_t row = 0; row < row_count() && index.valid; ++row) {
      visit_row(row, [&](const uint8_t* record) {
        if (record[0] == '*') return true;
        const bool has_owner = !normalized_owner_id(raw_field(record, columns_.objid)).empty();
        if (has_owner != periodic) return true;
        std::string key = row_key(record);
        if (index.entries.size() == index.entries.capacity()) {
          const size_t grown =
              std::min<size_t>(std::max<size_t>(16, 2 * index.entries.size()), row_count());
          const size_t added =
              grown > index.entries.capacity() ? grown - index.entries.capacity() : 1;
          if (!index.reservation.try_reserve(added * kEntryBytes)) {
            abort();
            return false;
          }
          index.entries.reserve(index.entries.capacity() + added);
        }
        if (key.capacity() > std::string().capacity() &&
            !index.reservation.try_reserve(key.capacity() + 1)) {
          abort();
          return false;
        }
        IndexEntry entry{std::move(key), {}, row};
        const std::string_view date = raw_field(record, columns_.date);
        std::copy_n(date.begin(), std::min<size_t>(date.size(), entry.date.size()),
                    entry.date.begin());
        index.entries.push_back(std::move(entry));
        return true;
      });
    }
  } catch (const std::bad_alloc&) {
    abort();
  }
  if (!index.valid) return;
  std::sort(index.entries.begin(), index.entries.end());
}

std::pair<const DbfConstantValueSource::Impl::IndexEntry*,
          const DbfConstantValueSource::Impl::IndexEntry*>
DbfConstantValueSource::Impl::entries_for(const std::string& key, bool periodic,
                                          bool& valid) const {
  const OwnerIndex& index = index_for(periodic);
  valid = index.valid;
  if (!valid || index.entries.empty()) return {nullptr, nullptr};
  const IndexEntry* begin = index.entries.data();
  const IndexEntry* end = begin + index.entries.size();
  const auto by_key = [](const IndexEntry& entry, const std::string& wanted) {
    return entry.key < wanted;
  };
  const IndexEntry* first = std::lower_bound(begin, end, key, by_key);
  const IndexEntry* last = std::upper_bound(
      first, end, key,
      [](const std::string& wanted, const IndexEntry& entry) { return wanted < entry.key; });
  return {first, last};
}

std::vector<uint32_t> DbfConstantValueSource::Impl::rows_for_key(std::string_view id,
                                                                 std::string_view objid) const {
  const std::string key = constant_owner_key(id, objid);
  const bool periodic = !normalized_owner_id(objid).empty();
  bool valid = false;
  const auto [first, last] = entries_for(key, periodic, valid);
  std::vector<uint32_t> rows;
  if (valid) {
    for (const IndexEntry* entry = first; entry != last; ++entry) rows.push_back(entry->row);
    return rows;
  }
  for (uint32_t row = 0; row < row_count(); ++row) {
    visit_row(row, [&](const uint8_t* record) {
      if (record[0] != '*' && row_key(record) == key) rows.push_back(row);
      return true;
    });
  }
  return rows;
}

std::vector<uint32_t> DbfConstantValueSource::Impl::find_rows(
    std::string_view id, std::string_view objid, const std::u16string& date, bool periodic,
    const std::optional<std::string>& excluded_document) const {
  const std::string key = constant_owner_key(id, objid);
  const bool of_object = !normalized_owner_id(objid).empty();
  std::lock_guard<std::mutex> lock(cache_mutex_);
  if (auto found = cache_.find(key); found != cache_.end()) {
    const CacheEntry& entry = *found->second;
    if (entry.periodic == periodic && entry.date == date &&
        entry.excluded_document == excluded_document) {
      return entry.rows;
    }
    cache_.erase(found);
  }
  auto entry = std::make_unique<CacheEntry>();
  entry->date = date;
  entry->periodic = periodic;
  entry->excluded_document = excluded_document;
  std::optional<RowPosition> best;
  bool walking_back = false;
  bool done = false;
  // One candidate row: kept, skipped, or (walking back past the date of a found setting) the end
  // of the walk.
  const auto consider = [&](uint32_t row) {
    visit_row(row, [&](const uint8_t* record) {
      if (record[0] == '*') return true;
      const std::u16string row_date = normalize_date_bytes(raw_field(record, columns_.date));
      if (walking_back && best && row_date < best->date) {
        done = true;
        return true;
      }
      if (periodic && (row_date.empty() || row_date > date)) return true;
      if (!periodic && !row_date.empty()) return true;
      if (excluded_document && columns_.docid &&
          raw_field(record, *columns_.docid) == *excluded_document) {
        return true;
      }
      RowPosition position{row_date, {}, {}, {}, {}};
      if (of_object) {
        const auto text = [&](const std::optional<uint32_t>& column) {
          return column ? std::string(raw_field(record, *column)) : std::string();
        };
        position.time = text(columns_.time);
        position.document = text(columns_.docid);
        position.action = text(columns_.actno);
        position.line = text(columns_.lineno);
      }
      const int order = best ? position.compare(*best) : 1;
      if (order > 0) {
        best = std::move(position);
        entry->rows.assign(1, row);
      } else if (order == 0) {
        entry->rows.push_back(row);
      }
      return true;
    });
  };
  // Candidates: with the index, a periodic read starts at the last entry dated on or before
  // the date and walks back only until a setting has been found and an earlier date comes;
  // without it, every row of the key.
  bool valid = false;
  const auto [first, last] = entries_for(key, of_object, valid);
  if (valid && periodic && date.size() == 10) {
    std::array<char, 8> limit{};
    const std::u16string digits = date.substr(0, 4) + date.substr(5, 2) + date.substr(8, 2);
    for (size_t i = 0; i < limit.size(); ++i) limit[i] = static_cast<char>(digits[i]);
    const IndexEntry* end = std::upper_bound(
        first, last, limit, [](const std::array<char, 8>& wanted, const IndexEntry& entry) {
          return wanted < entry.date;
        });
    walking_back = true;
    for (const IndexEntry* at = end; at != first && !done;) consider((--at)->row);
  } else if (valid) {
    for (const IndexEntry* at = first; at != last; ++at) consider(at->row);
  } else {
    for (const uint32_t row : rows_for_key(id, objid)) consider(row);
  }
  std::vector<uint32_t> rows = entry->rows;
  const uint64_t bytes =
      key.capacity() + entry->date.capacity() * 2 + entry->rows.capacity() * sizeof(uint32_t) +
      (entry->excluded_document ? entry->excluded_document->capacity() : 0) + 104;
  if (entry->reservation.try_reserve(bytes)) cache_.emplace(key, std::move(entry));
  return rows;
}

}  // namespace pelmora77::constant
