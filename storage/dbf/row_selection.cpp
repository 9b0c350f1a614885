#include "storage/dbf/row_selection.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "core/telemetry/provider_telemetry_counters.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "storage/dbf/buffered_file_reader.h"
#include "storage/dbf/dbf_read_timer.h"
#include "storage/dbf/dbf_table_internal.h"
#include "storage/dbf/equality_index_internal.h"
#include "storage/dbf/file_system_failure.h"
#include "storage/dbf/ib_files.h"
#include "storage/process_state.h"

namespace pelmora77::database {
namespace {

namespace fs = std::filesystem;
using data::count_provider;
using data::ProviderTelemetryCounters;

constexpr size_t kOrderCacheCapacity = 16;

struct OrderedRowsEntry {
  uint64_t size = 0;
  int64_t write_time = 0;
  std::vector<uint32_t> rows;
};

class OrderedRowsCache {
 public:
  static OrderedRowsCache& instance() {
    static OrderedRowsCache cache;
    return cache;
  }

  std::optional<std::vector<uint32_t>> find(const std::string& key, uint64_t size,
                                            int64_t write_time) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = entries_.find(key);
    if (found == entries_.end() || found->second->size != size ||
        found->second->write_time != write_time) {
      return std::nullopt;
    }
    return found->second->rows;
  }

  void store(const std::string& key, uint64_t size, int64_t write_time,
             const std::vector<uint32_t>& rows) {
    auto entry = std::make_shared<const OrderedRowsEntry>(OrderedRowsEntry{size, write_time, rows});
    std::lock_guard<std::mutex> lock(mutex_);
    if (entries_.size() >= kOrderCacheCapacity) entries_.clear();
    entries_[key] = std::move(entry);
  }

  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const OrderedRowsEntry>> entries_;
};

struct ResolvedKey {
  size_t index;
  bool descending;
};

std::vector<uint32_t> compute_order(const Table& table, const std::vector<ResolvedKey>& keys) {
  std::vector<uint32_t> order;
  order.reserve(table.rows.size());
  for (size_t i = 0; i < table.rows.size(); ++i) {
    if (!table.rows[i].deleted) order.push_back(static_cast<uint32_t>(i));
  }
  if (keys.empty()) return order;
  // Rows decode their values on access: decode each key column once, not once per comparison.
  std::vector<std::vector<FieldValue>> columns(keys.size());
  for (size_t k = 0; k < keys.size(); ++k) {
    columns[k].reserve(table.rows.size());
    for (const Row& row : table.rows) {
      columns[k].push_back(row.deleted ? FieldValue{} : row.values[keys[k].index]);
    }
  }
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    for (size_t k = 0; k < keys.size(); ++k) {
      const int c = compare_field_values(columns[k][a], columns[k][b]);
      if (c != 0) return keys[k].descending ? c > 0 : c < 0;
    }
    return false;
  });
  return order;
}

std::string order_signature(const SelectionPlan& plan) {
  std::string signature;
  for (const OrderKey& key : plan.order) {
    signature += "|" + ascii_lower(key.field) + (key.descending ? ":d" : ":a");
  }
  return signature;
}

// The cached or freshly computed order of the whole table.
std::vector<uint32_t> cached_order(const Table& table, const SelectionPlan& plan,
                                   const std::vector<ResolvedKey>& keys) {
  platform::PathInfo info;
  if (!plan.order.empty() && table.rows.size() == table.record_count && !table.path.empty() &&
      !platform::path_info(table.path.u16string(), &info)) {
    throw_file_system_failure("status", table.path);
  }
  if (info.kind != platform::PathKind::file) return compute_order(table, keys);
  const uint64_t size = info.size;
  const int64_t write_time = info.write_time;

  const std::string signature = order_signature(plan);
  const std::string path_text = cache_path_text(table.path);
  const std::string key = path_text + signature;
  const uint64_t path_hash = hash_text64(path_text);
  const uint64_t signature_hash = hash_text64(signature);
  const auto row_count = static_cast<uint32_t>(table.rows.size());

  OrderedRowsCache& cache = OrderedRowsCache::instance();
  if (auto hit = cache.find(key, size, write_time)) return std::move(*hit);
  const fs::path file = ordered_rows_cache_path(table.path, signature);
  std::vector<uint32_t> loaded =
      load_ordered_rows_file(file, path_hash, signature_hash, size, write_time, table.header_length,
                             table.record_length, row_count);
  if (!loaded.empty()) {
    cache.store(key, size, write_time, loaded);
    return loaded;
  }
  std::vector<uint32_t> order = compute_order(table, keys);
  cache.store(key, size, write_time, order);
  write_ordered_rows_file(file, order, path_hash, signature_hash, size, write_time,
                          table.header_length, table.record_length, row_count);
  return order;
}

// Kept fields of a projection, as indexes into all fields of the file, in descriptor order.
std::vector<size_t> projected_indexes(const std::vector<Field>& fields,
                                      const std::vector<std::string>& projection) {
  std::vector<size_t> kept;
  for (size_t i = 0; i < fields.size(); ++i) {
    for (const std::string& name : projection) {
      if (equals_ignore_case(fields[i].name, name)) {
        kept.push_back(i);
        break;
      }
    }
  }
  return kept;
}

Table projected_schema(const Table& schema, const std::vector<size_t>& kept) {
  Table table = schema;
  table.fields.clear();
  for (const size_t index : kept) table.fields.push_back(schema.fields[index]);
  table.rows.clear();
  return table;
}

uint64_t source_size(const fs::path& path, uint16_t header_length, const char* message) {
  platform::PathInfo info;
  const bool known = platform::path_info(path.u16string(), &info);
  require(known && info.kind == platform::PathKind::file && info.size >= header_length, message);
  return info.size;
}

void check_field_inside(const std::vector<size_t>& offsets, const std::vector<Field>& fields,
                        size_t index, size_t record_length) {
  require(offsets[index] + fields[index].length <= record_length, "DBF field exceeds record");
}

}  // namespace

bool comparison_holds(ComparisonOp op, int c) {
  switch (op) {
    case ComparisonOp::Equal:
      return c == 0;
    case ComparisonOp::NotEqual:
      return c != 0;
    case ComparisonOp::Less:
      return c < 0;
    case ComparisonOp::LessOrEqual:
      return c <= 0;
    case ComparisonOp::Greater:
      return c > 0;
    case ComparisonOp::GreaterOrEqual:
      return c >= 0;
  }
  return true;
}

std::vector<uint32_t> select_records(const Table& table, const SelectionPlan& plan) {
  // A table assembled by hand could hold short rows; never index past them.
  for (const Row& row : table.rows) {
    require(row.values.size() == table.fields.size(), "DBF row does not match its fields");
  }
  std::vector<size_t> condition_fields;
  for (const SelectionCondition& condition : plan.conditions) {
    condition_fields.push_back(require_field_index(table.fields, condition.field));
  }
  std::vector<ResolvedKey> keys;
  for (const OrderKey& key : plan.order) {
    keys.push_back({require_field_index(table.fields, key.field), key.descending});
  }
  const std::vector<uint32_t> order = cached_order(table, plan, keys);
  std::vector<uint32_t> selected;
  selected.reserve(order.size());
  for (const uint32_t row : order) {
    bool keep = true;
    for (size_t i = 0; keep && i < plan.conditions.size(); ++i) {
      const int c = compare_field_with_literal(table.rows[row].values[condition_fields[i]],
                                               plan.conditions[i].literal);
      keep = comparison_holds(plan.conditions[i].op, c);
    }
    if (keep) selected.push_back(row);
  }
  return selected;
}

TableSelection select_dbf_rows(const fs::path& path, const std::vector<std::string>& projection,
                               const std::vector<SelectionCondition>& conditions) {
  DbfReadTimer timer;
  const Table schema = read_dbf_table(path, false);
  const std::vector<size_t> kept = projected_indexes(schema.fields, projection);
  TableSelection selection;
  selection.table = projected_schema(schema, kept);
  const std::vector<size_t> offsets = dbf_field_offsets(schema.fields);
  std::vector<size_t> condition_fields;
  for (const SelectionCondition& condition : conditions) {
    condition_fields.push_back(require_field_index(schema.fields, condition.field));
  }
  const size_t record_length = schema.record_length;
  for (const size_t index : condition_fields)
    check_field_inside(offsets, schema.fields, index, record_length);
  for (const size_t index : kept) check_field_inside(offsets, schema.fields, index, record_length);

  const uint64_t size = source_size(path, schema.header_length, "cannot stat DBF selection source");
  const uint32_t count =
      usable_record_count(size, schema.header_length, schema.record_length, schema.record_count);
  platform::ReadOnlyFile file;
  require(file.open(path.u16string()),
          "cannot open DBF selection source: ", path_message_text(path));
  count_provider(&ProviderTelemetryCounters::opens);
  count_provider(&ProviderTelemetryCounters::seeks);
  BufferedFileReader reader(file);
  reader.seek(schema.header_length);
  selection.table.rows.reserve(std::min<uint32_t>(count, 8192));
  selection.record_numbers.reserve(std::min<uint32_t>(count, 8192));
  std::vector<uint8_t> record(record_length);
  const ProjectedRowDecoder decoder(schema.fields, offsets, kept, false);
  for (uint32_t r = 0; r < count; ++r) {
    count_provider(&ProviderTelemetryCounters::read_bytes, record_length);
    require(reader.read(record.data(), record_length) == record_length,
            "cannot read DBF selection record");
    ++selection.scanned;
    if (record[0] == '*') continue;
    bool accepted = true;
    for (size_t i = 0; accepted && i < conditions.size(); ++i) {
      const size_t index = condition_fields[i];
      const FieldValue value = decode_field(schema.fields[index], record.data() + offsets[index]);
      accepted = comparison_holds(conditions[i].op,
                                  compare_field_with_literal(value, conditions[i].literal));
    }
    if (!accepted) continue;
    selection.table.rows.push_back(decoder.decode(record.data(), record_length));
    selection.record_numbers.push_back(r);
  }
  selection.table.path.clear();
  return selection;
}

uint32_t visit_dbf_rows(const fs::path& path, const Table& schema,
                        const std::vector<uint32_t>& record_numbers, const DbfRowVisitor& visitor,
                        bool allow_deleted) {
  DbfReadTimer timer;
  require(schema.record_length != 0 && static_cast<bool>(visitor), "invalid DBF row visitor");
  const uint64_t size = source_size(path, schema.header_length, "cannot stat DBF row source");
  const uint32_t count =
      usable_record_count(size, schema.header_length, schema.record_length, schema.record_count);
  platform::ReadOnlyFile file;
  require(file.open(path.u16string()), "cannot open DBF row source: ", path_message_text(path));
  count_provider(&ProviderTelemetryCounters::opens);
  const uint32_t record_length = schema.record_length;
  // Each run of consecutive record numbers is read exactly, in pieces of at most 64 KiB: a page
  // of scattered records costs one positioned read of one record each, never a buffer's worth.
  const size_t run_limit = std::max<size_t>(1, (size_t{1} << 16) / record_length);
  std::vector<uint8_t> run;
  uint32_t visits = 0;
  std::optional<uint32_t> previous;
  size_t i = 0;
  while (i < record_numbers.size()) {
    const uint32_t first = record_numbers[i];
    require(first < count, "DBF physical row outside source");
    if (!previous || *previous + 1 != first) count_provider(&ProviderTelemetryCounters::seeks);
    size_t length = 1;
    while (length < run_limit && i + length < record_numbers.size() &&
           record_numbers[i + length] == first + length && first + length < count) {
      ++length;
    }
    run.resize(length * record_length);
    const auto got =
        file.read_at(schema.header_length + static_cast<uint64_t>(first) * record_length,
                     run.data(), run.size());
    const size_t whole = got ? *got / record_length : 0;
    for (size_t k = 0; k < length; ++k) {
      count_provider(&ProviderTelemetryCounters::read_bytes, record_length);
      require(k < whole, "cannot read DBF projected row");
      const uint8_t* record = run.data() + k * record_length;
      require(allow_deleted || record[0] != '*', "CDX selected a DBF-deleted row");
      visitor(first + static_cast<uint32_t>(k), record, record_length);
      ++visits;
    }
    previous = first + static_cast<uint32_t>(length - 1);
    i += length;
  }
  return visits;
}

TableSelection read_table_with_stats(const fs::path& path,
                                     const std::vector<std::string>& projection,
                                     const std::vector<uint32_t>& record_numbers,
                                     bool allow_deleted, int32_t raw_values) {
  const Table schema = read_dbf_table(path, false);
  const std::vector<size_t> kept = projected_indexes(schema.fields, projection);
  const std::vector<size_t> offsets = dbf_field_offsets(schema.fields);
  TableSelection selection;
  selection.table = projected_schema(schema, kept);
  selection.table.rows.reserve(record_numbers.size());
  selection.record_numbers.reserve(record_numbers.size());
  const ProjectedRowDecoder decoder(schema.fields, offsets, kept, raw_values == 1);
  selection.scanned = visit_dbf_rows(
      path, schema, record_numbers,
      [&](uint32_t number, const uint8_t* record, uint32_t length) {
        selection.table.rows.push_back(decoder.decode(record, length));
        selection.record_numbers.push_back(number);
      },
      allow_deleted);
  selection.table.path.clear();
  return selection;
}

EqualityIndexResult read_equality_index(const fs::path& path, const Table& schema,
                                        const std::string& field_name,
                                        const std::vector<std::string>& values, bool want_found) {
  require(schema.record_length != 0, "invalid DBF equality record length");
  const uint64_t size = source_size(path, schema.header_length, "cannot stat DBF equality source");
  EqualityIndexResult result;
  result.record_count =
      usable_record_count(size, schema.header_length, schema.record_length, schema.record_count);
  const auto index = find_field_index(schema, field_name);
  const std::vector<size_t> offsets = dbf_field_offsets(schema.fields);
  require(index.has_value() && schema.fields[*index].length != 0, "DBF predicate field is absent");
  const Field& field = schema.fields[*index];
  result.rows = equality_candidates_for_values(
      path, field.name, values, size, schema.header_length, schema.record_length,
      result.record_count, static_cast<uint32_t>(offsets[*index]), field.length, field.type == 'C',
      want_found ? &result.found : nullptr);
  return result;
}

EqualityWindow scan_equality_window(const fs::path& path,
                                    const std::vector<std::string>& projection,
                                    const std::string& field_name,
                                    const std::vector<std::string>& values,
                                    std::optional<uint32_t> start, std::optional<uint32_t> limit) {
  const Table schema = read_dbf_table(path, false);
  const EqualityIndexResult matches = read_equality_index(path, schema, field_name, values, false);
  const size_t first = start.value_or(0);
  require(first <= matches.rows.size(), "DBF equality window offset outside source");
  // In 64 bits: in the 32-bit program a limit near 2^32 (no limit at all) would wrap.
  uint64_t end = matches.rows.size();
  if (limit) end = std::min<uint64_t>(end, uint64_t{first} + *limit);
  const std::vector<uint32_t> window(matches.rows.begin() + static_cast<std::ptrdiff_t>(first),
                                     matches.rows.begin() + static_cast<std::ptrdiff_t>(end));
  TableSelection selection = read_table_with_stats(path, projection, window, false, 0);
  EqualityWindow result;
  result.table = std::move(selection.table);
  result.record_numbers = std::move(selection.record_numbers);
  result.total = static_cast<uint32_t>(matches.rows.size());
  result.scanned = selection.scanned;
  result.record_count = matches.record_count;
  return result;
}

void reset_ordered_rows_cache() { OrderedRowsCache::instance().clear(); }

}  // namespace pelmora77::database
