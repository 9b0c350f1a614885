// The catalog page engine, its shared table cache and the provider's catalog list page.
#include "data/dbf/reads/lists/catalog_page.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "core/text/text.h"
#include "data/dbf/bindings/logical_field_routes.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/reads/lists/active_ordinals.h"
#include "data/dbf/reads/lists/complex_filters.h"
#include "data/dbf/reads/lists/data_plans.h"
#include "data/dbf/reads/lists/identity_lookup.h"
#include "data/dbf/reads/lists/list_schemas.h"
#include "data/dbf/reads/lists/periodic_conditions.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/dbf/values/field_value_text.h"
#include "data/dbf/values/identity_text.h"
#include "platform/file.h"
#include "storage/dbf/dbf_field_text.h"
#include "storage/dbf/dbf_text.h"
#include "storage/transaction/read_coordination.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {

namespace {

constexpr uint64_t kLargestCachedTable = 64ULL << 20;
constexpr uint64_t kCacheBudget = 192ULL << 20;

struct SharedTableEntry {
  uint64_t size = 0;
  int64_t write_time = 0;
  std::shared_ptr<const database::Table> table;
};

struct SharedTables {
  std::mutex mutex;
  std::unordered_map<std::u16string, SharedTableEntry> entries;
  uint64_t bytes = 0;
  std::unordered_map<std::u16string, SharedTableEntry> layouts;  // by the path as given
};

// A base has a few hundred tables; the layouts of more start the map afresh.
constexpr size_t kCachedLayouts = 1024;

SharedTables& shared_tables() {
  static SharedTables* tables = new SharedTables();  // lives to the end of the process
  return *tables;
}

std::atomic<uint64_t> table_reads{0};

std::shared_ptr<const database::Table> read_whole(const std::u16string& path) {
  ++table_reads;
  return std::make_shared<const database::Table>(
      database::read_table(database::to_fs_path(path), true));
}

std::u16string catalog_widen(const char* text) {
  std::u16string wide;
  for (const char* c = text; *c != '\0'; ++c) wide.push_back(static_cast<unsigned char>(*c));
  return wide;
}

std::u16string to_lower(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'A' && c <= u'Z')
      c = static_cast<char16_t>(c + 32);
    else if (c >= u'А' && c <= u'Я')
      c = static_cast<char16_t>(c + 32);
    else if (c == u'Ё')
      c = u'ё';
  }
  return text;
}

bool is_blank_identity(const std::string& bytes) {
  return bytes.find_first_not_of(" 0") == std::string::npos;
}

std::string trim_trailing(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

bool folder_flag(const database::FieldValue& value) {
  const std::u16string key = normalize_name_key(field_value_to_text(value));
  return key == u"1" || key == u"t" || key == u"true";
}

// A resolved column: its DBF field (empty when none) and whether a cell text stands in for it.
struct Column {
  field::LogicalFieldRef field;
  std::string dbf_field;
  bool absent = false;
};

struct Restriction {
  std::string column;
  std::string bytes;
  // The empty parent or owner: the top level, stored as spaces or as the empty reference
  // ("     0   "), which the page rows also show without a parent.
  bool blank = false;
};

struct Equality {
  std::string column;
  std::u16string text;  // compared with the cell's trimmed text
};

int32_t column_index(const std::vector<database::Field>& layout, const std::string& name) {
  for (size_t i = 0; i < layout.size(); ++i) {
    if (layout[i].name == name) return static_cast<int32_t>(i);
  }
  return -1;
}

std::string narrow_ascii(const std::u16string& text) {
  return std::string(text.begin(), text.end());
}

// The identity bytes of a parent or owner condition: an empty value is the blank identity of the
// field's width; a typed reference or a text must carry a "dbf-id:" identity.
std::optional<std::string> condition_identity(const FilterCondition& condition, size_t width) {
  if (condition.value.has_typed) {
    const value::V7Value& typed = condition.value.typed;
    if (!typed.has_reference || typed.reference.empty || typed.reference.storage.empty()) {
      return std::string(width, ' ');
    }
    return parse_dbf_identity(typed.reference.storage);
  }
  if (condition.value.plain.empty()) return std::string(width, ' ');
  return parse_dbf_identity(condition.value.plain);
}

// An active condition of the complex filter and the column it tests.
struct Complex {
  AdvancedCondition condition;
  std::string column;
  // Set for a periodic attribute read on the request's periodic date instead of the column.
  const application::MetadataParameter* periodic = nullptr;
};

struct Selection {
  std::vector<Column> columns;
  std::vector<Restriction> restrictions;
  std::vector<Equality> equalities;
  std::vector<Complex> complex;
  std::optional<std::pair<std::string, bool>> sort;
  std::unordered_set<std::string> elements;
  bool element_list = false;
};

// Fails the page with a code and message; returns false for the caller to return at once.
bool fail(DataPage& page, const std::u16string& code, const std::u16string& message) {
  page.code = code;
  page.message = message;
  page.rows.clear();
  return false;
}

bool prepare(DataPage& page, Selection& selection, const std::vector<database::Field>& layout,
             const JournalPageRequest& request, const application::ApplicationModel* model,
             const BindingRegistry* bindings) {
  const std::u16string& catalog = request.metadata_identity;
  for (const field::LogicalFieldRef& field : request.fields) {
    Column column{field, {}, false};
    LogicalFieldRoute route;
    std::u16string error;
    if (!resolve_logical_field_route(layout, field, object_kind::catalog, catalog, model, bindings,
                                     &route, &error)) {
      column.absent = true;
    } else if (!route.not_stored && !route.column.empty()) {
      column.dbf_field = narrow_ascii(route.column);
    }
    selection.columns.push_back(std::move(column));
  }
  if (request.element_list_given()) {
    selection.element_list = true;
    for (const value::Reference& reference : request.element_list) {
      if (reference.object_kind != u"catalog" || reference.metadata != catalog) {
        return fail(page, u"element-list-reference-invalid",
                    u"список элементов содержит ссылку другого типа или каталога");
      }
      const std::optional<std::string> bytes = parse_dbf_identity(reference.storage);
      if (!bytes) {
        return fail(page, u"element-list-reference-invalid",
                    u"список элементов содержит не opaque provider identity");
      }
      selection.elements.insert(*bytes);
    }
  }
  std::vector<FilterCondition> conditions;
  conditions.push_back(request.filter());
  conditions.insert(conditions.end(), request.and_conditions.begin(), request.and_conditions.end());
  for (const FilterCondition& condition : conditions) {
    if (!condition.has_field) continue;
    LogicalFieldRoute route;
    std::u16string error;
    if (!resolve_logical_field_route(layout, condition.field, object_kind::catalog, catalog, model,
                                     bindings, &route, &error) ||
        route.not_stored || route.column.empty()) {
      return fail(page, u"logical-field-unresolved", u"логическое поле фильтра не разрешено");
    }
    const std::string column = narrow_ascii(route.column);
    const int32_t index = column_index(layout, column);
    if (index < 0) throw std::runtime_error("filter DBF field is absent");
    const bool parent = condition.field.kind == field::form::standard &&
                        (condition.field.number == 3 || condition.field.number == 4);
    if (parent) {
      const std::optional<std::string> bytes =
          condition_identity(condition, layout[static_cast<size_t>(index)].length);
      if (!bytes) {
        return condition.field.number == 3
                   ? fail(page, u"parent-identity-invalid",
                          u"идентификатор родительской группы не является opaque provider key")
                   : fail(page, u"owner-identity-invalid",
                          u"идентификатор владельца не является opaque provider key");
      }
      selection.restrictions.push_back({column, *bytes, is_blank_identity(*bytes)});
      continue;
    }
    std::u16string text = condition.value.plain;
    if (condition.value.has_typed) {
      const std::optional<std::string> encoded = value_to_field_text(condition.value.typed);
      if (!encoded) {
        return fail(page, u"filter-value-invalid",
                    u"типизированное значение фильтра не кодируется для provider");
      }
      text = utf8_to_utf16(*encoded);
    }
    selection.equalities.push_back({column, trim_whitespace(text)});
  }
  for (const AdvancedCondition& condition : request.advanced_conditions) {
    if (!condition.active) continue;
    // A condition on a column the table does not store is refused: the list never shows rows
    // its filter would hide.
    LogicalFieldRoute route;
    std::u16string error;
    if (!condition.field.is_consistent() ||
        !resolve_logical_field_route(layout, condition.field, object_kind::catalog, catalog, model,
                                     bindings, &route, &error) ||
        route.not_stored || route.column.empty() ||
        column_index(layout, narrow_ascii(route.column)) < 0) {
      return fail(page, u"logical-field-unresolved",
                  u"поле сложного фильтра не разрешено в подтверждённой схеме");
    }
    selection.complex.push_back(
        {condition, narrow_ascii(route.column),
         request.periodic_date.empty()
             ? nullptr
             : periodic_condition_attribute(model, catalog, condition.field)});
  }
  if (request.sort_field) {
    LogicalFieldRoute route;
    std::u16string error;
    if (!resolve_logical_field_route(layout, *request.sort_field, object_kind::catalog, catalog,
                                     model, bindings, &route, &error) ||
        route.not_stored || route.column.empty()) {
      return fail(page, u"logical-field-unresolved", u"логическое поле сортировки не разрешено");
    }
    const std::string column = narrow_ascii(route.column);
    if (column_index(layout, column) < 0) throw std::runtime_error("sort DBF field is absent");
    selection.sort = std::make_pair(column, request.sort_descending);
  }
  return true;
}

std::vector<std::u16string> lowered_texts(const database::Row& row,
                                          const std::vector<int32_t>& positions) {
  std::vector<std::u16string> texts;
  for (int32_t position : positions) {
    texts.push_back(position < 0 ? std::u16string()
                                 : to_lower(field_value_to_text(row.values[position])));
  }
  return texts;
}

std::vector<std::u16string> split_words(const std::u16string& text) {
  std::vector<std::u16string> words;
  std::u16string word;
  for (char16_t c : text) {
    if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// 0 the code equals the search, 1 a text equals it, 2 a word starts a text or follows a blank in
// it, 3 any other match.
int search_relevance(const std::vector<std::u16string>& texts, int32_t code_column,
                     const std::u16string& search, const std::vector<std::u16string>& words) {
  if (code_column >= 0 && !texts[static_cast<size_t>(code_column)].empty() &&
      texts[static_cast<size_t>(code_column)] == search) {
    return 0;
  }
  for (const std::u16string& text : texts) {
    if (text == search) return 1;
  }
  for (const std::u16string& word : words) {
    for (const std::u16string& text : texts) {
      if (text.rfind(word, 0) == 0 || text.find(u" " + word) != std::u16string::npos) return 2;
    }
  }
  return 3;
}

// The system columns of a row layout, found once per page, with where each one's bytes lie in a
// row that keeps its fields back to back (a paged read's rows).
struct SystemColumns {
  int32_t id = -1;
  int32_t parent = -1;
  int32_t folder = -1;
  int32_t mark = -1;
  int32_t closed = -1;
  std::vector<uint32_t> offsets;  // per field of the layout
  std::vector<uint32_t> widths;
  std::vector<char> types;
};

SystemColumns find_system_columns(const std::vector<database::Field>& fields) {
  SystemColumns system{column_index(fields, "ID"),
                       column_index(fields, "PARENTID"),
                       column_index(fields, "ISFOLDER"),
                       column_index(fields, "ISMARK"),
                       column_index(fields, "CLOSED"),
                       {},
                       {},
                       {}};
  uint32_t offset = 0;
  for (const database::Field& field : fields) {
    system.offsets.push_back(offset);
    system.widths.push_back(field.length);
    system.types.push_back(field.type);
    offset += field.length;
  }
  return system;
}

// UTF-16 units of the table's one-byte characters, as the field decoder reads them.
const std::array<char16_t, 256>& catalog_text_units() {
  static const std::array<char16_t, 256> units = [] {
    std::array<char16_t, 256> made{};
    for (unsigned byte = 0; byte < made.size(); ++byte) {
      made[byte] = static_cast<char16_t>(database::dbf_code_point(static_cast<uint8_t>(byte)));
    }
    return made;
  }();
  return units;
}

// A character field without control bytes: its texts are its characters without the spaces
// around them, as the general decoder gives them, made without the decoder's copies. False for
// any other field, which the decoder takes.
bool plain_character_text(char type, const char* bytes, size_t width, FieldValue& cell) {
  if (type != 'C') return false;
  for (size_t i = 0; i < width; ++i) {
    if (static_cast<unsigned char>(bytes[i]) < 0x20) return false;
  }
  size_t begin = 0;
  size_t end = width;
  while (begin < end && bytes[begin] == ' ') ++begin;
  while (end > begin && bytes[end - 1] == ' ') --end;
  cell.raw.assign(bytes, width);
  const std::array<char16_t, 256>& units = catalog_text_units();
  cell.display.resize(end - begin);
  for (size_t i = begin; i < end; ++i) {
    cell.display[i - begin] = units[static_cast<unsigned char>(bytes[i])];
  }
  cell.stored = cell.display;
  return true;
}

// A one-byte flag read from its byte as the text readers read it: parse_boolean_text (`lenient`)
// or the folder flag's "1", "t", "true".
bool one_byte_flag(char byte, bool lenient) {
  if (byte == '1' || byte == 't' || byte == 'T') return true;
  return lenient && (byte == 'y' || byte == 'Y' || byte == '*');
}

// The row's page-invariant texts, made once per page.
struct RowTexts {
  std::u16string source;  // kind + ":DBF"
};

// One page row of a decoded catalog row; `positions` are the requested columns' field indexes.
// `bytes`, when given, are the row's fields back to back (system.offsets): the system columns
// are read from them without decoding.
DataRow make_row(const SystemColumns& system, const std::vector<int32_t>& positions,
                 const Selection& selection, const database::Row& record, uint64_t record_number,
                 const std::u16string& kind, const std::u16string& catalog, const RowTexts& texts,
                 const uint8_t* bytes) {
  const auto raw_of = [&](int32_t column) {
    if (bytes != nullptr) {
      return std::string(reinterpret_cast<const char*>(bytes) + system.offsets[column],
                         system.widths[column]);
    }
    return record.values[static_cast<size_t>(column)].raw;
  };
  DataRow row;
  row.record_number = record_number;
  row.source = texts.source;
  const std::string id = system.id >= 0 ? raw_of(system.id) : std::string();
  row.identity = trim_trailing(id).empty()
                     ? u"record:" + decimal_text(static_cast<int64_t>(record_number))
                     : make_dbf_identity(id);
  row.key = ObjectKey{kind, catalog, row.identity, {}};
  if (system.parent >= 0 && system.folder >= 0) {
    const std::string parent = raw_of(system.parent);
    if (!is_blank_identity(parent)) row.parent_identity = make_dbf_identity(parent);
    row.is_folder =
        bytes != nullptr && system.widths[system.folder] == 1
            ? one_byte_flag(static_cast<char>(bytes[system.offsets[system.folder]]), false)
            : folder_flag(record.values[static_cast<size_t>(system.folder)]);
  }
  if (system.mark >= 0) {
    row.deletion_mark =
        bytes != nullptr && system.widths[system.mark] == 1
            ? one_byte_flag(static_cast<char>(bytes[system.offsets[system.mark]]), true)
            : parse_boolean_text(record.values[static_cast<size_t>(system.mark)]);
  }
  if (system.closed >= 0) {
    row.closed_flag = text_flags_include(
        field_value_to_text(record.values[static_cast<size_t>(system.closed)]), 1);
  }
  row.cells.resize(selection.columns.size());
  for (size_t c = 0; c < selection.columns.size(); ++c) {
    FieldValue& cell = row.cells[c];
    if (selection.columns[c].absent) {
      cell.display = u"Отсутствует";
    } else if (positions[c] >= 0) {
      const auto at = static_cast<size_t>(positions[c]);
      if (bytes != nullptr &&
          plain_character_text(system.types[at],
                               reinterpret_cast<const char*>(bytes) + system.offsets[at],
                               system.widths[at], cell)) {
        continue;
      }
      database::FieldValue value = record.values[at];
      cell.display = field_value_to_text(value);
      cell.stored = cell.display;
      cell.raw = std::move(value.raw);
    }
  }
  return row;
}

// The requested columns' field indexes in `fields`, and the column of standard field 1.
std::vector<int32_t> column_positions(const std::vector<database::Field>& fields,
                                      const Selection& selection, int32_t* code_column) {
  std::vector<int32_t> positions;
  for (size_t i = 0; i < selection.columns.size(); ++i) {
    const Column& column = selection.columns[i];
    positions.push_back(column.dbf_field.empty() ? -1 : column_index(fields, column.dbf_field));
    if (column.field.kind == field::form::standard && column.field.number == 1) {
      *code_column = static_cast<int32_t>(i);
    }
  }
  return positions;
}

// No restriction of any kind: the page is a window of the live records in file order.
bool unrestricted(const Selection& selection, const JournalPageRequest& request) {
  return selection.restrictions.empty() && selection.equalities.empty() &&
         selection.complex.empty() && !selection.sort && !selection.element_list &&
         trim_whitespace(request.search_text).empty();
}

// The window of the active record index: only the page's rows are decoded.
void select_window(DataPage& page, const std::u16string& table_path,
                   const std::vector<database::Field>& layout, const Selection& selection,
                   const JournalPageRequest& request, const std::u16string& kind,
                   const std::u16string& plan_key, uint64_t position,
                   const std::optional<std::string>& anchor, uint32_t limit) {
  const ActiveOrdinals ordinals = read_active_ordinals(table_path);
  const std::filesystem::path path = database::to_fs_path(table_path);
  if (anchor) {
    // The anchor row through the identity tag; a table without a usable tag is read by key.
    std::optional<uint32_t> number;
    IdentityLookup lookup;
    lookup_identity_rows(lookup, table_path, layout, {"ID"}, "ID", *anchor, nullptr);
    if (lookup.ok) {
      if (lookup.record_numbers.size() == 1) number = lookup.record_numbers.front();
    } else {
      const database::TableSelection found =
          database::select_table_where_exact(path, {"ID"}, "ID", *anchor);
      std::vector<uint32_t> numbers;
      for (size_t i = 0; i < found.table.rows.size(); ++i) {
        if (!found.table.rows[i].deleted) numbers.push_back(found.record_numbers[i]);
      }
      if (numbers.size() == 1) number = numbers.front();
    }
    if (number) {
      const auto at = std::lower_bound(ordinals->begin(), ordinals->end(), *number);
      if (at != ordinals->end() && *at == *number) {
        position = static_cast<uint64_t>(at - ordinals->begin());
        page.plan += u";anchor=selected-row";
      }
    }
  }
  const uint64_t total = ordinals->size();
  if (position > total) throw std::runtime_error("data page cursor is out of range");
  std::vector<std::string> projection;
  for (const Column& column : selection.columns) {
    if (!column.dbf_field.empty()) projection.push_back(column.dbf_field);
  }
  for (const char* name : {"ID", "PARENTID", "ISFOLDER", "ISMARK", "CLOSED"}) {
    if (column_index(layout, name) >= 0 &&
        std::find(projection.begin(), projection.end(), name) == projection.end()) {
      projection.emplace_back(name);
    }
  }
  const uint64_t wanted = std::min<uint64_t>(total - position, limit);
  database::TablePage window;
  if (wanted > 0) {
    window = database::read_table_page(path, projection, (*ordinals)[position],
                                       static_cast<uint32_t>(wanted));
  }
  page.plan += u";count-source=active-record-index;active-scanned=" +
               decimal_text(static_cast<int64_t>(total)) + u";window-decoded=" +
               decimal_text(static_cast<int64_t>(window.table.rows.size()));
  page.position = position;
  page.total = total;
  int32_t code_column = -1;
  const std::vector<int32_t> positions =
      column_positions(window.table.fields, selection, &code_column);
  const SystemColumns system = find_system_columns(window.table.fields);
  page.rows.reserve(window.table.rows.size());
  const RowTexts texts{kind + u":DBF"};
  for (size_t i = 0; i < window.table.rows.size(); ++i) {
    page.rows.push_back(make_row(system, positions, selection, window.table.rows[i],
                                 window.record_numbers[i], kind, request.metadata_identity, texts,
                                 window.table.rows[i].values.bytes()));
  }
  const uint64_t emitted = page.rows.size();
  if (position + emitted < total) {
    page.has_more = true;
    page.next_cursor = make_page_cursor(plan_key, static_cast<uint32_t>(position + emitted));
  }
  page.code = u"ok";
}

}  // namespace

std::shared_ptr<const database::Table> read_shared_table(const std::u16string& path) {
  const std::optional<platform::FileInfo> info = platform::file_info(path);
  if (!info || info->size > kLargestCachedTable) return read_whole(path);
  const std::u16string key = database::from_fs_path(database::to_fs_path(path).lexically_normal());
  SharedTables& tables = shared_tables();
  {
    std::lock_guard<std::mutex> lock(tables.mutex);
    const auto found = tables.entries.find(key);
    if (found != tables.entries.end() && found->second.size == info->size &&
        found->second.write_time == info->write_time) {
      return found->second.table;
    }
  }
  std::shared_ptr<const database::Table> table = read_whole(path);
  std::lock_guard<std::mutex> lock(tables.mutex);
  if (const auto old = tables.entries.find(key); old != tables.entries.end()) {
    tables.bytes -= old->second.size;
  }
  if (tables.bytes + info->size > kCacheBudget) {
    tables.entries.clear();
    tables.bytes = 0;
  }
  tables.entries[key] = SharedTableEntry{info->size, info->write_time, table};
  tables.bytes += info->size;
  return table;
}

void clear_shared_tables() {
  SharedTables& tables = shared_tables();
  std::lock_guard<std::mutex> lock(tables.mutex);
  tables.entries.clear();
  tables.bytes = 0;
  tables.layouts.clear();
}

std::shared_ptr<const database::Table> read_table_layout(const std::u16string& path) {
  const std::optional<platform::FileInfo> info = platform::file_info(path);
  const auto read = [&] {
    return std::make_shared<const database::Table>(
        database::read_table(database::to_fs_path(path), false));
  };
  if (!info) return read();
  SharedTables& tables = shared_tables();
  {
    std::lock_guard<std::mutex> lock(tables.mutex);
    const auto found = tables.layouts.find(path);
    if (found != tables.layouts.end() && found->second.size == info->size &&
        found->second.write_time == info->write_time) {
      return found->second.table;
    }
  }
  std::shared_ptr<const database::Table> layout = read();
  std::lock_guard<std::mutex> lock(tables.mutex);
  if (tables.layouts.size() >= kCachedLayouts) tables.layouts.clear();
  tables.layouts[path] = SharedTableEntry{info->size, info->write_time, layout};
  return layout;
}

uint64_t shared_table_reads() { return table_reads.load(); }

DataPage select_catalog_list_page(const std::u16string& table_path,
                                  const JournalPageRequest& request, const std::u16string& kind,
                                  const std::u16string& plan_key, bool dictionary_confirmed,
                                  const application::ApplicationModel* model,
                                  const BindingRegistry* bindings) {
  DataPage page;
  page.code.clear();
  try {
    const std::shared_ptr<const database::Table> layout_read = read_table_layout(table_path);
    const database::Table& layout = *layout_read;
    page.plan = build_data_map_token(layout.fields, kind, request.metadata_identity,
                                     dictionary_confirmed, request.fields);
    Selection selection;
    if (!prepare(page, selection, layout.fields, request, model, bindings)) return page;

    uint64_t position = request.start_position ? static_cast<uint32_t>(*request.start_position)
                                               : parse_page_cursor(request.cursor, plan_key);
    if (selection.element_list && selection.elements.empty()) {
      if (position != 0) throw std::runtime_error("data page cursor is out of range");
      page.plan += u";selection-source=element-list-empty;index-cold-scanned=0;window-decoded=0";
      page.code = u"ok";
      return page;
    }
    std::optional<std::string> anchor;
    if (request.anchor() && request.cursor.empty() && !request.start_position) {
      anchor = parse_dbf_identity(request.anchor_identity);
    }
    const uint32_t limit = request.page_size();
    if (limit > 0 && unrestricted(selection, request)) {
      select_window(page, table_path, layout.fields, selection, request, kind, plan_key, position,
                    anchor, limit);
      return page;
    }

    const std::shared_ptr<const database::Table> table = read_shared_table(table_path);
    const std::vector<database::Field>& fields = table->fields;
    const int32_t id_column = column_index(fields, "ID");
    std::vector<uint32_t> candidates;
    std::vector<int32_t> restriction_columns;
    for (const Restriction& restriction : selection.restrictions) {
      restriction_columns.push_back(column_index(fields, restriction.column));
    }
    std::vector<int32_t> equality_columns;
    for (const Equality& equality : selection.equalities) {
      equality_columns.push_back(column_index(fields, equality.column));
    }
    std::vector<int32_t> complex_columns;
    std::unique_ptr<PeriodicConditionReader> periodic;
    for (const Complex& complex : selection.complex) {
      complex_columns.push_back(column_index(fields, complex.column));
      if (complex.periodic != nullptr && !periodic && id_column >= 0) {
        periodic = std::make_unique<PeriodicConditionReader>(
            table_path, *model, request.metadata_identity, request.periodic_date);
      }
    }
    for (uint32_t row = 0; row < table->rows.size(); ++row) {
      const database::Row& record = table->rows[row];
      if (record.deleted) continue;
      bool keep = true;
      for (size_t i = 0; keep && i < selection.restrictions.size(); ++i) {
        if (restriction_columns[i] < 0) {
          keep = false;
          break;
        }
        const std::string stored = record.values[static_cast<size_t>(restriction_columns[i])].raw;
        keep = selection.restrictions[i].blank ? is_blank_identity(stored)
                                               : stored == selection.restrictions[i].bytes;
      }
      for (size_t i = 0; keep && i < selection.equalities.size(); ++i) {
        keep = equality_columns[i] >= 0 &&
               trim_whitespace(
                   field_value_to_text(record.values[static_cast<size_t>(equality_columns[i])])) ==
                   selection.equalities[i].text;
      }
      for (size_t i = 0; keep && i < selection.complex.size(); ++i) {
        const Complex& complex = selection.complex[i];
        if (complex.periodic != nullptr && periodic) {
          keep = periodic->matches(*complex.periodic,
                                   record.values[static_cast<size_t>(id_column)].raw,
                                   complex.condition);
          continue;
        }
        const database::FieldValue value = record.values[static_cast<size_t>(complex_columns[i])];
        keep = matches_complex_condition(value.raw, field_value_to_text(value), complex.condition);
      }
      if (keep && selection.element_list) {
        keep = id_column >= 0 &&
               selection.elements.count(record.values[static_cast<size_t>(id_column)].raw) > 0;
      }
      if (keep) candidates.push_back(row);
    }
    if (selection.sort) {
      const int32_t sort_column = column_index(fields, selection.sort->first);
      const bool descending = selection.sort->second;
      std::vector<std::string> keys(table->rows.size());
      for (uint32_t row : candidates) {
        keys[row] = table->rows[row].values[static_cast<size_t>(sort_column)].raw;
      }
      std::stable_sort(candidates.begin(), candidates.end(), [&](uint32_t a, uint32_t b) {
        return descending ? keys[b] < keys[a] : keys[a] < keys[b];
      });
    }
    int32_t code_column = -1;
    const std::vector<int32_t> positions = column_positions(fields, selection, &code_column);
    const SystemColumns system = find_system_columns(fields);
    const std::u16string search = to_lower(trim_whitespace(request.search_text));
    if (!search.empty()) {
      const std::vector<std::u16string> words = split_words(search);
      std::vector<std::pair<int, uint32_t>> ranked;
      for (uint32_t row : candidates) {
        const std::vector<std::u16string> texts = lowered_texts(table->rows[row], positions);
        const bool match = std::all_of(words.begin(), words.end(), [&](const std::u16string& w) {
          return std::any_of(texts.begin(), texts.end(), [&](const std::u16string& text) {
            return text.find(w) != std::u16string::npos;
          });
        });
        if (match) ranked.emplace_back(search_relevance(texts, code_column, search, words), row);
      }
      if (!selection.sort) {
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
      }
      candidates.clear();
      for (const auto& [relevance, row] : ranked) candidates.push_back(row);
    }
    const uint64_t total = candidates.size();
    if (anchor && id_column >= 0) {
      for (size_t i = 0; i < candidates.size(); ++i) {
        if (table->rows[candidates[i]].values[static_cast<size_t>(id_column)].raw == *anchor) {
          position = i;
          page.plan += u";anchor=selected-row";
          break;
        }
      }
    }
    if (position > total) throw std::runtime_error("data page cursor is out of range");
    page.position = position;
    page.total = total;

    uint64_t emitted = 0;
    const RowTexts texts{kind + u":DBF"};
    for (uint64_t i = position; i < total && (limit == 0 || emitted < limit); ++i, ++emitted) {
      page.rows.push_back(make_row(system, positions, selection, table->rows[candidates[i]],
                                   candidates[i], kind, request.metadata_identity, texts, nullptr));
    }
    if (position + emitted < total) {
      page.has_more = true;
      page.next_cursor = make_page_cursor(plan_key, static_cast<uint32_t>(position + emitted));
    }
    page.code = u"ok";
  } catch (const std::exception& error) {
    page.code = u"provider-error";
    page.message = catalog_widen(error.what());
  }
  return page;
}

DataPage DbfApplicationDataProvider::read_catalog_list_page(const JournalPageRequest& request) {
  std::shared_ptr<database::ReadCoordinationLock> lease;
  try {
    lease = database::acquire_read_coordination_lock(base_directory_);
  } catch (const std::exception& error) {
    return make_error_page(u"storage-busy", catalog_widen(error.what()));
  }
  JournalPageRequest copy = request;
  if (copy.metadata_identity.empty()) copy.metadata_identity = default_object_name_;
  const std::u16string* table = dictionary_map_.find_catalog_table(copy.metadata_identity);
  if (table == nullptr) {
    return make_error_page(u"provider-unavailable",
                           u"физическое хранилище объекта не подтверждено");
  }
  DataRequest data_request;
  data_request.kind = 0;
  data_request.object_id = copy.metadata_identity;
  data_request.fields = copy.fields;
  data_request.filter = copy.filter();
  data_request.and_conditions = copy.and_conditions;
  data_request.advanced_conditions = copy.advanced_conditions;
  data_request.periodic_date = copy.periodic_date;
  if (copy.sort_field) {
    data_request.order.push_back(OrderItem{*copy.sort_field, true, copy.sort_descending});
  }
  data_request.element_list = copy.element_list;
  data_request.element_list_given = copy.element_list_given();
  data_request.cursor = copy.cursor;
  data_request.limit = static_cast<int32_t>(copy.page_size());
  const DataPlan plan = check_access(data_request);
  if (const std::shared_ptr<IDataBackendHooks> hooks = backend_hooks()) {
    hooks->observe_read_plan(plan);
  }
  if (plan.code != u"ok") return make_error_page(plan.code, plan.message);
  DataPage page = select_catalog_list_page(*table, copy, u"catalog", plan.key, option_flag_,
                                           model_.get(), bindings_.get());
  if (page.code == u"ok") {
    present_list_rows(page, copy.fields, u"catalog", copy.metadata_identity, true);
  }
  return page;
}

}  // namespace pelmora77::data
