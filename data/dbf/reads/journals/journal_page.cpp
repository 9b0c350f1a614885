// The journal page engine: request checks, the plan over 1SJOURN, the seek paths through the
// chronology tags, the accept step with membership and filters, and the page's rows and cells.
#include "data/dbf/reads/journals/journal_page.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <exception>
#include <map>
#include <set>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

#include "core/text/text.h"
#include "data/dbf/bindings/logical_field_routes.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/reads/lists/complex_filters.h"
#include "data/dbf/reads/lists/list_schemas.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/dbf/values/field_value_text.h"
#include "data/dbf/values/identity_text.h"
#include "metadata/model/application_model.h"
#include "platform/file.h"
#include "platform/os_file.h"
#include "storage/cdx/cdx_reader.h"
#include "storage/dbf/dbf_field_text.h"
#include "storage/dbf/dbf_table.h"
#include "storage/dbf/row_selection.h"
#include "storage/images/cdx_key_layout.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {

namespace {

constexpr uint32_t kBatchLimit = 256;
constexpr uint32_t kUnlimited = 0xFFFFFFFFu;

// A refusal that ends the read with a code and message of its own.
struct Refusal {
  std::u16string code;
  std::u16string message;
};

[[noreturn]] void refuse(std::u16string code, std::u16string message) {
  throw Refusal{std::move(code), std::move(message)};
}

std::u16string widen(const char* text) {
  std::u16string wide;
  for (const char* c = text; *c != '\0'; ++c) wide.push_back(static_cast<unsigned char>(*c));
  return wide;
}

std::u16string lower(std::u16string text) {
  for (char16_t& c : text) {
    if ((c >= u'A' && c <= u'Z') || (c >= u'А' && c <= u'Я'))
      c = static_cast<char16_t>(c + 32);
    else if (c == u'Ё')
      c = u'ё';
  }
  return text;
}

std::string narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

std::string_view trim_view(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::string trim_spaces(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap_year(year) ? 29 : kDays[month - 1];
}

struct Day {
  int year = 0;
  int month = 0;
  int day = 0;
};

std::optional<Day> parse_day(const std::u16string& text) {
  const std::string t = narrow(trim_whitespace(text));
  auto digits = [&](size_t at, size_t count) -> std::optional<int> {
    if (at + count > t.size()) return std::nullopt;
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
      if (t[i] < '0' || t[i] > '9') return std::nullopt;
      value = value * 10 + (t[i] - '0');
    }
    return value;
  };
  std::optional<int> year, month, day;
  if (t.size() >= 10 && t[4] == '-' && t[7] == '-') {
    year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
  } else if (t.size() >= 10 && t[2] == '.' && t[5] == '.') {
    day = digits(0, 2), month = digits(3, 2), year = digits(6, 4);
  } else if (t.size() == 8) {
    year = digits(0, 4), month = digits(4, 2), day = digits(6, 2);
  }
  if (!year || !month || !day || *year < 1 || *month < 1 || *month > 12 || *day < 1 ||
      *day > days_in_month(*year, *month)) {
    return std::nullopt;
  }
  return Day{*year, *month, *day};
}

std::string dtos(const Day& day) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", day.year, day.month, day.day);
  return text;
}

// A file's size, last write time and identity as one read saw them; not readable when the file
// could not be measured.
struct FileStamp {
  uint64_t size = 0;
  int64_t time = 0;
  platform::FileId id;
  bool readable = false;

  bool operator==(const FileStamp&) const = default;
};

FileStamp stamp_of(const std::filesystem::path& path) {
  FileStamp stamp;
  const std::optional<platform::FileInfo> info = platform::file_info(path.u16string(), &stamp.id);
  if (!info) return FileStamp{};
  stamp.size = info->size;
  stamp.time = info->write_time;
  stamp.readable = true;
  return stamp;
}

}  // namespace

// Blocks of 1SJOURN are kept in this size, at most kMemoBlocks of them (16 MiB).
constexpr uint64_t kMemoBlock = 64 * 1024;
constexpr size_t kMemoBlocks = 256;
// A document table's memo of confirmed identities is started afresh beyond this many.
constexpr size_t kMemoIdentities = 65536;

struct JournalReadMemo {
  struct Block {
    std::shared_ptr<const std::vector<char>> bytes;
    uint64_t used = 0;
  };
  struct DocumentTable {
    FileStamp dbf;
    FileStamp cdx;
    database::Table layout;
    std::unordered_set<std::string> present;  // IDDOC values its identity index confirmed
  };

  std::filesystem::path path;
  FileStamp dbf;
  FileStamp cdx;
  database::Table layout;
  bool tags_read = false;
  std::vector<database::CdxTagMetadata> tags;
  std::unordered_map<uint64_t, Block> blocks;  // by block number
  uint64_t clock = 0;
  std::map<std::u16string, DocumentTable> documents;  // by header table path
};

namespace {

// The opened 1SJOURN: its layout, where each field lies in a record, and where this read takes
// records from: the blocks of the provider's memo while the file is unchanged, else positioned
// reads into buffers that live as long as the read.
struct JournalTable {
  std::filesystem::path path;
  std::filesystem::path cdx;
  database::Table layout;
  std::vector<size_t> offsets;  // of each field, the deletion byte being at 0
  FileStamp dbf_stamp;
  FileStamp cdx_stamp;
  JournalReadMemo* memo = nullptr;  // the provider's, when the read has one
  std::deque<std::string> buffers;  // what rows point into besides the memo's blocks
  std::vector<std::shared_ptr<const std::vector<char>>> pins;  // memo blocks this read uses
  platform::ReadOnlyFile file;                                 // opened at the first read

  int32_t field(const std::string& name) const {
    const std::optional<uint32_t> index = database::find_field_index(layout, name);
    return index ? static_cast<int32_t>(*index) : -1;
  }
};

// One loaded 1SJOURN record: its 0-based row and its bytes (record length long), which live in
// the read's table (its buffers or pinned blocks).
struct JournalRow {
  uint32_t index = 0;
  const char* record = nullptr;
};

std::string_view field_bytes(const JournalTable& table, const JournalRow& row, int32_t field) {
  if (field < 0 || row.record == nullptr) return {};
  const size_t at = table.offsets[static_cast<size_t>(field)];
  const size_t length = table.layout.fields[static_cast<size_t>(field)].length;
  if (at + length > table.layout.record_length) return {};
  return std::string_view(row.record + at, length);
}

std::u16string field_text(const JournalTable& table, const JournalRow& row, int32_t field) {
  const std::string_view bytes = field_bytes(table, row, field);
  if (bytes.empty()) return {};
  // Character and date fields of printable ASCII decode to their trimmed bytes (a date as
  // YYYY-MM-DD) without the general decoder's copies; everything else takes the decoder.
  const char type = table.layout.fields[static_cast<size_t>(field)].type;
  if ((type == 'C' || type == 'D') &&
      std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) {
    const std::string_view trimmed = trim_view(bytes);
    if (type == 'C' || trimmed.empty()) return std::u16string(trimmed.begin(), trimmed.end());
    if (trimmed.size() == 8) {
      std::u16string date(10, u'-');
      std::copy(trimmed.begin(), trimmed.begin() + 4, date.begin());
      std::copy(trimmed.begin() + 4, trimmed.begin() + 6, date.begin() + 5);
      std::copy(trimmed.begin() + 6, trimmed.end(), date.begin() + 8);
      return date;
    }
  }
  return field_value_to_text(
      database::decode_field(table.layout.fields[static_cast<size_t>(field)],
                             reinterpret_cast<const uint8_t*>(bytes.data())));
}

// A predicate on the stored bytes of a 1SJOURN field.
struct Predicate {
  int32_t field = -1;
  enum Kind { raw_equal, raw_at_least, raw_at_most, text_equal } kind = raw_equal;
  std::string bytes;    // raw comparisons
  std::u16string text;  // text_equal: trimmed
};

bool predicate_holds(const JournalTable& table, const JournalRow& row, const Predicate& p) {
  const std::string_view stored = field_bytes(table, row, p.field);
  switch (p.kind) {
    case Predicate::raw_equal:
      return stored == p.bytes;
    case Predicate::raw_at_least:
      return stored.compare(p.bytes) >= 0;
    case Predicate::raw_at_most:
      return stored.compare(p.bytes) <= 0;
    case Predicate::text_equal:
      return trim_whitespace(field_text(table, row, p.field)) == p.text;
  }
  return false;
}

// A requested column: a 1SJOURN field, a document header attribute, text, or nothing.
struct ColumnRoute {
  field::LogicalFieldRef field;
  int32_t journal_field = -1;
  std::string document_field;  // the header table's column of a document attribute
  bool not_stored = false;
  bool unresolved = false;
};

// An active complex condition with its stored field and where it is read.
struct ConditionEntry {
  AdvancedCondition condition;
  std::string field;
  int32_t journal_field = -1;  // source journal when >= 0, else the document tables
};

// Everything a read decided before its seek.
struct Plan {
  JournalTable table;
  std::vector<ColumnRoute> columns;
  std::vector<Predicate> predicates;
  std::vector<ConditionEntry> conditions;
  bool document_conditions = false;
  std::optional<std::string> fixed_kind;  // IDDOCDEF bytes, right-aligned
  bool reducible = true;
  int32_t sort_field = -1;
  bool descending = false;
  std::set<std::u16string> members;       // decimal kinds of an explicit member list
  std::vector<std::string> member_codes;  // the same as upper-case base-36 text
  bool explicit_members = false;
  std::set<std::string> wanted_kinds;  // candidate kinds as IDDOCDEF text, trimmed
  std::optional<std::string> lower_key;
  std::optional<std::string> upper_key;
  bool both_bounds = false;
  std::u16string search;
  std::u16string key;
  int32_t iddoc = -1;
  int32_t iddocdef = -1;
  int32_t date = -1;
  int32_t time = -1;
  int32_t ismark = -1;
  int32_t closed = -1;
};

std::string kind_field_text(const std::u16string& decimal, size_t width) {
  const std::u16string base36 = decimal_to_base36(decimal);
  if (base36.empty()) return {};
  const std::string text = narrow(base36);
  if (text.size() > width) return {};
  return std::string(width - text.size(), ' ') + text;
}

std::u16string decimal_kind(std::string_view iddocdef) {
  return base36_identity_to_decimal(utf8_to_utf16(std::string(iddocdef)));
}

bool decimal_digits(const std::u16string& text) {
  if (text.empty() || text.size() > 20) return false;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
  }
  try {
    (void)std::stoull(narrow(text));
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

const application::MetadataObject* find_document(const application::ApplicationModel* model,
                                                 const std::u16string& id) {
  if (model == nullptr) return nullptr;
  for (const application::MetadataObject& object : model->objects) {
    if (object.kind == u"document" && object.id == id) return &object;
  }
  return nullptr;
}

void prepare_columns(Plan& plan, const JournalPageRequest& request,
                     const application::ApplicationModel* model, const BindingRegistry* bindings) {
  for (const field::LogicalFieldRef& field : request.fields) {
    ColumnRoute column;
    column.field = field;
    if (field.kind == field::form::text) {
      column.not_stored = true;
      plan.columns.push_back(column);
      continue;
    }
    LogicalFieldRoute route;
    std::u16string error;
    if (!resolve_logical_field_route(plan.table.layout.fields, field, object_kind::journal,
                                     request.metadata_identity, model, bindings, &route, &error)) {
      column.unresolved = true;
    } else if (route.not_stored || route.column.empty()) {
      column.not_stored = true;
    } else {
      column.journal_field = plan.table.field(narrow(route.column));
      if (column.journal_field < 0) column.document_field = narrow(route.column);
    }
    plan.columns.push_back(column);
  }
}

void prepare_conditions(Plan& plan, const JournalPageRequest& request,
                        const DataDictionaryMap& dictionary,
                        const application::ApplicationModel* model,
                        const BindingRegistry* bindings) {
  const size_t kind_width = plan.table.layout.fields[static_cast<size_t>(plan.iddocdef)].length;
  std::vector<FilterCondition> conditions;
  conditions.push_back(request.filter());
  conditions.insert(conditions.end(), request.and_conditions.begin(), request.and_conditions.end());
  for (const FilterCondition& condition : conditions) {
    if (!condition.has_field) continue;
    if (condition.field.kind == field::form::standard && condition.field.number == 10) {
      const std::u16string kind = trim_whitespace(complex_condition_text(condition.value));
      if (!decimal_digits(kind)) {
        refuse(u"provider-unavailable",
               u"metadata id вида документа не является подтвержденным десятичным "
               u"id;field=IDDOCDEF;selector=" +
                   kind);
      }
      const std::string stored = kind_field_text(kind, kind_width);
      if (condition.comparison != 0) plan.reducible = false;
      if (plan.fixed_kind && *plan.fixed_kind != stored) plan.reducible = false;
      if (plan.reducible) plan.fixed_kind = stored;
      plan.predicates.push_back({plan.iddocdef, Predicate::raw_equal, stored, {}});
      continue;
    }
    plan.reducible = false;
    LogicalFieldRoute route;
    std::u16string error;
    int32_t field = -1;
    if (resolve_logical_field_route(plan.table.layout.fields, condition.field, object_kind::journal,
                                    request.metadata_identity, model, bindings, &route, &error) &&
        !route.not_stored && !route.column.empty()) {
      field = plan.table.field(narrow(route.column));
    }
    if (field < 0 || condition.comparison != 0) {
      refuse(u"logical-field-unresolved", u"логическое поле фильтра журнала не разрешено");
    }
    Predicate predicate;
    predicate.field = field;
    predicate.kind = Predicate::text_equal;
    predicate.text = trim_whitespace(complex_condition_text(condition.value));
    if (std::optional<std::string> identity = parse_dbf_identity(predicate.text)) {
      predicate.kind = Predicate::raw_equal;
      predicate.bytes = *identity;
    }
    plan.predicates.push_back(std::move(predicate));
  }
  for (const AdvancedCondition& condition : request.advanced_conditions) {
    if (!condition.active) continue;
    if (!condition.field.is_consistent()) {
      refuse(u"logical-field-unresolved", u"поле сложного фильтра журнала не разрешено");
    }
    ConditionEntry entry{condition, {}, -1};
    LogicalFieldRoute route;
    std::u16string error;
    const bool journal_route =
        resolve_logical_field_route(plan.table.layout.fields, condition.field, object_kind::journal,
                                    request.metadata_identity, model, bindings, &route, &error);
    if (journal_route && !route.not_stored && !route.column.empty() &&
        plan.table.field(narrow(route.column)) >= 0) {
      entry.field = narrow(route.column);
      entry.journal_field = plan.table.field(entry.field);
    } else if (request.journal_membership && !request.journal_mode) {
      const std::u16string* header = dictionary.find_document_table(request.metadata_identity);
      LogicalFieldRoute document_route;
      if (header != nullptr &&
          resolve_logical_field_route(
              database::read_table(database::to_fs_path(*header), false).fields, condition.field,
              object_kind::document_header, request.metadata_identity, model, bindings,
              &document_route, &error) &&
          !document_route.not_stored && !document_route.column.empty()) {
        entry.field = narrow(document_route.column);
      }
    } else if (request.journal_mode && condition.field.kind == field::form::attribute &&
               journal_route && !route.column.empty()) {
      entry.field = narrow(route.column);
    }
    if (entry.field.empty()) {
      refuse(u"logical-field-unresolved", u"поле сложного фильтра журнала/документа не разрешено");
    }
    if (entry.journal_field < 0) plan.document_conditions = true;
    plan.conditions.push_back(std::move(entry));
  }
}

bool journal_member(const Plan& plan, const JournalTable& table, const JournalRow& row) {
  if (!plan.explicit_members) return true;
  const std::string_view stored = field_bytes(table, row, plan.iddocdef);
  const std::string_view kind = trim_view(stored);
  // Canonical base-36 text (no leading zero) compares as stored; anything else is decoded.
  const bool canonical =
      !kind.empty() && kind.front() != '0' && std::all_of(kind.begin(), kind.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
      });
  if (canonical) {
    return std::find(plan.member_codes.begin(), plan.member_codes.end(), kind) !=
           plan.member_codes.end();
  }
  return plan.members.count(decimal_kind(stored)) > 0;
}

bool predicates_hold(const Plan& plan, const JournalRow& row) {
  for (const Predicate& predicate : plan.predicates) {
    if (!predicate_holds(plan.table, row, predicate)) return false;
  }
  return true;
}

std::string chronology_key(const Plan& plan, const JournalRow& row) {
  std::string key(field_bytes(plan.table, row, plan.date));
  key += field_bytes(plan.table, row, plan.time);
  key += field_bytes(plan.table, row, plan.iddoc);
  return key;
}

uint64_t whole_records(const JournalTable& table, uint64_t size) {
  const uint64_t length = table.layout.record_length;
  return size <= table.layout.header_length ? 0 : (size - table.layout.header_length) / length;
}

void open_source(JournalTable& table) {
  if (table.file.is_open()) return;
  if (!table.file.open(table.path.u16string()))
    throw std::runtime_error("cannot open DBF row source");
}

// The memo's block of the file, read on a miss; the read pins every block it uses, so a block
// that makes room for another stays valid until the read ends.
const std::vector<char>& memo_block(JournalTable& table, uint64_t number) {
  JournalReadMemo& memo = *table.memo;
  const auto found = memo.blocks.find(number);
  if (found != memo.blocks.end()) {
    found->second.used = ++memo.clock;
    if (table.pins.empty() || table.pins.back() != found->second.bytes)
      table.pins.push_back(found->second.bytes);
    return *found->second.bytes;
  }
  open_source(table);
  const uint64_t at = number * kMemoBlock;
  const uint64_t size = table.dbf_stamp.size;
  auto bytes = std::make_shared<std::vector<char>>(
      static_cast<size_t>(std::min<uint64_t>(kMemoBlock, size > at ? size - at : 0)));
  const std::optional<size_t> got = table.file.read_at(at, bytes->data(), bytes->size());
  if (!got || *got < bytes->size()) throw std::runtime_error("cannot read DBF projected row");
  if (memo.blocks.size() >= kMemoBlocks) {
    auto oldest = memo.blocks.begin();
    for (auto it = memo.blocks.begin(); it != memo.blocks.end(); ++it) {
      if (it->second.used < oldest->second.used) oldest = it;
    }
    memo.blocks.erase(oldest);
  }
  table.pins.push_back(bytes);
  memo.blocks[number] = {bytes, ++memo.clock};
  return *bytes;
}

// The bytes of one record through the memo's blocks; a record across two blocks is copied into
// the read's buffers.
const char* memo_record(JournalTable& table, uint32_t row) {
  const uint64_t length = table.layout.record_length;
  const uint64_t at = table.layout.header_length + uint64_t{row} * length;
  const uint64_t number = at / kMemoBlock;
  const std::vector<char>& block = memo_block(table, number);
  const uint64_t inside = at - number * kMemoBlock;
  if (inside + length <= block.size()) return block.data() + inside;
  std::string& joined = table.buffers.emplace_back(block.data() + inside, block.size() - inside);
  const std::vector<char>& next = memo_block(table, number + 1);
  joined.append(next.data(), static_cast<size_t>(length - joined.size()));
  return joined.data();
}

// Reads the given rows with every field: in the given order when `keep_order`, else in
// physical order once each. Deleted records are left out. With the provider's memo the records
// come from its blocks; without one, records that lie close together are read with one
// positioned read of the span between them, so a chronological batch of records scattered
// through the file costs a few reads, not one read per record.
std::vector<JournalRow> read_rows(JournalTable& table, const std::vector<uint32_t>& indexes,
                                  bool keep_order, uint64_t* scanned) {
  constexpr uint64_t kGap = 8192;          // largest gap read through instead of skipped
  constexpr uint64_t kSpan = 1024 * 1024;  // largest single read
  const uint64_t length = table.layout.record_length;
  if (length == 0) throw std::runtime_error("invalid DBF row visitor");
  std::vector<uint32_t> sorted;
  const std::vector<uint32_t>* order = &indexes;
  if (!keep_order || table.memo == nullptr) {
    sorted = indexes;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (!keep_order) order = &sorted;
  }
  std::vector<JournalRow> rows;
  rows.reserve(indexes.size());
  if (table.memo != nullptr) {
    const uint64_t usable = whole_records(table, table.dbf_stamp.size);
    for (uint32_t index : *order) {
      if (index >= usable) throw std::runtime_error("DBF physical row outside source");
      const char* record = memo_record(table, index);
      if (scanned != nullptr) ++*scanned;
      if (record[0] != '*') rows.push_back({index, record});
    }
    return rows;
  }
  open_source(table);
  const std::optional<uint64_t> size = table.file.size();
  const uint64_t usable = size ? whole_records(table, *size) : 0;
  for (size_t i = 0; i < sorted.size();) {
    const uint32_t first = sorted[i];
    if (first >= usable) throw std::runtime_error("DBF physical row outside source");
    size_t j = i;
    while (j + 1 < sorted.size() && sorted[j + 1] < usable &&
           (uint64_t{sorted[j + 1]} - sorted[j]) * length <= kGap &&
           (uint64_t{sorted[j + 1]} - first + 1) * length <= kSpan) {
      ++j;
    }
    std::string& buffer = table.buffers.emplace_back();
    buffer.resize((uint64_t{sorted[j]} - first + 1) * length);
    const std::optional<size_t> got = table.file.read_at(
        table.layout.header_length + uint64_t{first} * length, buffer.data(), buffer.size());
    if (!got || *got < buffer.size()) throw std::runtime_error("cannot read DBF projected row");
    for (size_t k = i; k <= j; ++k) {
      const char* record = buffer.data() + (uint64_t{sorted[k]} - first) * length;
      if (scanned != nullptr) ++*scanned;
      if (record[0] == '*') continue;
      rows.push_back({sorted[k], record});
    }
    i = j + 1;
  }
  if (!keep_order) return rows;
  // The rows are in physical order; deliver them in the asked order.
  std::vector<JournalRow> ordered;
  ordered.reserve(rows.size());
  for (uint32_t index : indexes) {
    const auto found =
        std::lower_bound(rows.begin(), rows.end(), index,
                         [](const JournalRow& row, uint32_t wanted) { return row.index < wanted; });
    if (found != rows.end() && found->index == index) ordered.push_back(*found);
  }
  return ordered;
}

uint32_t row_of(uint32_t record_number, const char* failure) {
  if (record_number == 0) throw std::runtime_error(failure);
  return record_number - 1;
}

struct FileSignature {
  uint64_t dbf_size = 0;
  uint64_t cdx_size = 0;
  int64_t dbf_time = 0;
  int64_t cdx_time = 0;
  bool readable = false;
};

FileSignature file_signature(const JournalTable& table) {
  FileSignature signature;
  if (!table.dbf_stamp.readable || !table.cdx_stamp.readable) return signature;
  signature = {table.dbf_stamp.size, table.cdx_stamp.size, table.dbf_stamp.time,
               table.cdx_stamp.time, true};
  return signature;
}

bool signature_matches(const JournalWindowEntry& entry, const FileSignature& signature) {
  return entry.valid && signature.readable && entry.dbf_size == signature.dbf_size &&
         entry.cdx_size == signature.cdx_size && entry.dbf_write_time == signature.dbf_time &&
         entry.cdx_write_time == signature.cdx_time;
}

// The tags of the journal's CDX; none when the file is missing or unreadable, so that the reads
// take their refusals and fallbacks instead of failing.
std::vector<database::CdxTagMetadata> journal_tags(const JournalTable& table) {
  if (table.memo != nullptr && table.memo->tags_read) return table.memo->tags;
  std::vector<database::CdxTagMetadata> tags;
  try {
    tags = database::read_cdx_tags(table.cdx);
  } catch (const std::exception&) {
    return {};
  }
  if (table.memo != nullptr) {
    table.memo->tags = tags;
    table.memo->tags_read = true;
  }
  return tags;
}

// The index tag a chronology read uses, with the kind prefix of its keys.
struct ChronologyTag {
  std::string name;
  std::string prefix;
  bool doctype = false;
};

std::optional<ChronologyTag> chronology_tag(const Plan& plan, bool candidate_length) {
  const std::vector<database::CdxTagMetadata> tags = journal_tags(plan.table);
  if (plan.fixed_kind) {
    if (trim_spaces(*plan.fixed_kind).empty()) return std::nullopt;
    const uint32_t width = plan.table.layout.fields[static_cast<size_t>(plan.iddocdef)].length;
    const auto tag =
        find_journal_index_tag(tags,
                               candidate_length ? JournalIndexTag::document_kind_with_length
                                                : JournalIndexTag::document_kind,
                               width);
    if (tag == tags.end()) return std::nullopt;
    return ChronologyTag{tag->name, *plan.fixed_kind, true};
  }
  const auto tag = find_journal_index_tag(tags, JournalIndexTag::date_order);
  if (tag == tags.end()) return std::nullopt;
  return ChronologyTag{tag->name, {}, false};
}

database::CdxKey as_key(const std::string& text) {
  return database::CdxKey(text.begin(), text.end());
}

std::u16string window_key(const Plan& plan, const JournalPageRequest& request) {
  std::u16string key = request.metadata_identity + u"|" + request.period_from + u"|" +
                       request.period_to + u"|bounded|" +
                       (request.journal ? request.journal->name : std::u16string()) + u"|" +
                       utf8_to_utf16(plan.fixed_kind.value_or(std::string()));
  for (const std::u16string& member : plan.members) key += u"|" + member;
  key += plan.explicit_members ? u"|members" : u"|all";
  key += plan.descending ? u"|desc" : u"|asc";
  return key;
}

// The result of a seek: rows in chronological (or requested) order when `ordered`.
struct Loaded {
  std::vector<JournalRow> rows;
  bool ordered = false;       // final order, no sort needed
  bool final_window = false;  // the rows are the page, position and total set
  uint64_t total = 0;
  bool estimate = false;
  bool has_more = false;
};

uint64_t header_record_count(const JournalTable& table) { return table.layout.record_count; }

// The bounded window: the chronology tag scanned in batches from the period's lower (or upper)
// end; only the page and one more row are collected.
bool bounded_window(DataPage& page, Plan& plan, const JournalPageRequest& request,
                    const ChronologyTag& tag, JournalWindowCache* cache, uint64_t position,
                    uint32_t page_size, Loaded& loaded, uint64_t* scanned) {
  JournalWindowEntry scratch;
  JournalWindowEntry& entry =
      cache != nullptr ? cache->entries[window_key(plan, request)] : scratch;
  const FileSignature signature = file_signature(plan.table);
  const bool match = signature_matches(entry, signature);
  if (request.tail_check()) {
    if (match) {
      page.code = u"ok";
      page.position = position;
      page.total = entry.total;
      page.total_is_estimate = entry.total_is_estimate;
      page.plan += u";bounded-revision-hit";
    } else {
      page.code = u"tail-index-reordered";
      page.message = u"Изменена ревизия журнала; требуется обновление текущего окна.";
      page.total = header_record_count(plan.table);
      page.total_is_estimate = true;
    }
    return true;
  }
  const std::string lower = tag.prefix + *plan.lower_key;
  std::string upper = tag.prefix + *plan.upper_key;
  const uint32_t batch = std::min(page_size + 1, kBatchLimit);
  uint64_t counter = 0;
  std::vector<JournalRow> collected;
  bool has_more = false;
  database::scan_cdx_range(
      plan.table.cdx, tag.name, as_key(lower), as_key(upper), batch,
      [&](const database::CdxRecordBatch& records) {
        std::vector<uint32_t> indexes;
        for (uint32_t number : records)
          indexes.push_back(row_of(number, "invalid journal CDX row"));
        for (JournalRow& row : read_rows(plan.table, indexes, true, scanned)) {
          if (!predicates_hold(plan, row) || !journal_member(plan, plan.table, row)) continue;
          if (counter >= position) {
            if (collected.size() == page_size) {
              has_more = true;
              return false;
            }
            collected.push_back(std::move(row));
          }
          ++counter;
        }
        return true;
      },
      plan.descending);
  loaded.rows = std::move(collected);
  loaded.ordered = true;
  loaded.final_window = true;
  loaded.has_more = has_more;
  if (!has_more) {
    loaded.total = counter;
    loaded.estimate = false;
  } else if (match && !entry.total_is_estimate) {
    loaded.total = entry.total;
  } else {
    loaded.total = std::max<uint64_t>(header_record_count(plan.table), counter);
    loaded.estimate = true;
  }
  entry.dbf_size = signature.dbf_size;
  entry.cdx_size = signature.cdx_size;
  entry.dbf_write_time = signature.dbf_time;
  entry.cdx_write_time = signature.cdx_time;
  entry.total = loaded.total;
  entry.total_is_estimate = loaded.estimate;
  entry.valid = signature.readable;
  page.plan += u";seek=cdx-bounded-window;total=";
  page.plan += loaded.estimate ? u"header-estimate" : u"exact";
  return false;
}

// Every record number of a tag's key range, in key order.
std::vector<uint32_t> scan_range(const Plan& plan, const ChronologyTag& tag,
                                 const std::optional<std::string>& lower,
                                 const std::optional<std::string>& upper, const char* failure,
                                 bool descending) {
  std::vector<uint32_t> rows;
  const std::string low =
      tag.prefix + lower.value_or(std::string(tag.prefix.empty() ? 1 : 0, '\0'));
  std::string high;
  if (upper) {
    high = tag.prefix + *upper;
  } else if (!tag.prefix.empty()) {
    high = tag.prefix;
    high.push_back('\xFF');
  }
  database::scan_cdx_range(
      plan.table.cdx, tag.name, as_key(low), as_key(high), kBatchLimit,
      [&](const database::CdxRecordBatch& records) {
        for (uint32_t number : records) rows.push_back(row_of(number, failure));
      },
      descending);
  return rows;
}

}  // namespace

std::optional<std::string> journal_period_day(const std::u16string& text) {
  const std::optional<Day> day = parse_day(text);
  if (!day) return std::nullopt;
  return dtos(*day);
}

std::optional<std::string> journal_upper_period_key(const std::u16string& end_text) {
  std::optional<Day> day = parse_day(end_text);
  if (!day) return std::nullopt;
  if (++day->day > days_in_month(day->year, day->month)) {
    day->day = 1;
    if (++day->month > 12) {
      day->month = 1;
      if (++day->year > 9999) return std::nullopt;
    }
  }
  return dtos(*day);
}

namespace {

// Keeps the rows whose documents satisfy the complex conditions; the header tables are read only
// for the documents of these rows.
void apply_conditions(DataPage& page, const Plan& plan, const JournalPageRequest& request,
                      const DataDictionaryMap& dictionary,
                      const application::ApplicationModel* model, std::vector<JournalRow>& rows) {
  if (plan.conditions.empty()) return;
  std::vector<JournalRow> kept;
  std::vector<bool> pass(rows.size(), true);
  for (size_t i = 0; i < rows.size(); ++i) {
    for (const ConditionEntry& entry : plan.conditions) {
      if (entry.journal_field < 0) continue;
      if (!matches_complex_condition(field_bytes(plan.table, rows[i], entry.journal_field),
                                     field_text(plan.table, rows[i], entry.journal_field),
                                     entry.condition)) {
        pass[i] = false;
      }
    }
  }
  if (plan.document_conditions) {
    std::vector<std::u16string> kinds;
    if (request.journal_membership && !request.journal_mode) {
      kinds.push_back(request.metadata_identity);
    } else if (plan.explicit_members) {
      kinds.assign(plan.members.begin(), plan.members.end());
    } else if (model != nullptr) {
      for (const application::MetadataObject& object : model->objects) {
        if (object.kind == u"document") kinds.push_back(object.id);
      }
    }
    std::set<std::string> documents;
    for (size_t i = 0; i < rows.size(); ++i) {
      if (pass[i]) documents.insert(std::string(field_bytes(plan.table, rows[i], plan.iddoc)));
    }
    const std::vector<std::string> ids(documents.begin(), documents.end());
    uint64_t tables = 0;
    uint64_t batches = 0;
    for (const ConditionEntry& entry : plan.conditions) {
      if (entry.journal_field >= 0) continue;
      bool taken = false;
      std::set<std::string> satisfied;
      for (const std::u16string& kind : kinds) {
        const std::u16string* path = dictionary.find_document_table(kind);
        if (path == nullptr) continue;
        const std::filesystem::path header = database::to_fs_path(*path);
        const database::Table layout = database::read_table(header, false);
        const std::optional<uint32_t> field = database::find_field_index(layout, entry.field);
        if (!field || !database::find_field_index(layout, "IDDOC")) continue;
        taken = true;
        if (ids.empty()) continue;
        ++tables;
        const database::EqualityIndexResult found =
            database::read_equality_index(header, layout, "IDDOC", ids, false);
        ++batches;
        const database::TableSelection selected =
            database::read_table_with_stats(header, {"IDDOC", entry.field}, found.rows, false, 0);
        for (const database::Row& row : selected.table.rows) {
          const database::FieldValue value = row.values[1];
          if (matches_complex_condition(value.raw, field_value_to_text(value), entry.condition)) {
            satisfied.insert(row.values[0].raw);
          }
        }
      }
      if (!taken) {
        refuse(u"logical-field-unresolved",
               u"Колонка отбора не связана с хранимым реквизитом документов");
      }
      for (size_t i = 0; i < rows.size(); ++i) {
        if (pass[i] &&
            satisfied.count(std::string(field_bytes(plan.table, rows[i], plan.iddoc))) == 0) {
          pass[i] = false;
        }
      }
    }
    page.plan += u";filter-tables=" + decimal_text(static_cast<int64_t>(tables)) +
                 u";filter-batches=" + decimal_text(static_cast<int64_t>(batches));
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    if (pass[i]) kept.push_back(std::move(rows[i]));
  }
  rows = std::move(kept);
}

// The accept step: predicates, membership, candidate kinds, search text, complex conditions and
// the order.
void accept_rows(DataPage& page, const Plan& plan, const JournalPageRequest& request,
                 const DataDictionaryMap& dictionary, const application::ApplicationModel* model,
                 Loaded& loaded) {
  std::vector<JournalRow> kept;
  const std::u16string search = lower(trim_whitespace(plan.search));
  std::vector<std::u16string> words;
  for (size_t at = 0; at < search.size();) {
    const size_t end = search.find(u' ', at);
    const std::u16string word = search.substr(at, end == std::u16string::npos ? end : end - at);
    if (!word.empty()) words.push_back(word);
    if (end == std::u16string::npos) break;
    at = end + 1;
  }
  for (JournalRow& row : loaded.rows) {
    if (!predicates_hold(plan, row) || !journal_member(plan, plan.table, row)) continue;
    if (!plan.wanted_kinds.empty() &&
        plan.wanted_kinds.count(trim_spaces(field_bytes(plan.table, row, plan.iddocdef))) == 0) {
      continue;
    }
    if (!words.empty()) {
      std::vector<std::u16string> texts;
      for (const ColumnRoute& column : plan.columns) {
        if (column.journal_field >= 0)
          texts.push_back(lower(field_text(plan.table, row, column.journal_field)));
      }
      const bool all = std::all_of(words.begin(), words.end(), [&](const std::u16string& word) {
        return std::any_of(texts.begin(), texts.end(), [&](const std::u16string& text) {
          return text.find(word) != std::u16string::npos;
        });
      });
      if (!all) continue;
    }
    kept.push_back(std::move(row));
  }
  apply_conditions(page, plan, request, dictionary, model, kept);
  if (!loaded.ordered) {
    std::vector<std::pair<std::string, size_t>> keys;
    keys.reserve(kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
      keys.emplace_back(plan.sort_field >= 0
                            ? std::string(field_bytes(plan.table, kept[i], plan.sort_field)) +
                                  chronology_key(plan, kept[i])
                            : chronology_key(plan, kept[i]),
                        i);
    }
    std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
      return plan.descending ? b.first < a.first : a.first < b.first;
    });
    std::vector<JournalRow> sorted;
    sorted.reserve(kept.size());
    for (const auto& [key, at] : keys) sorted.push_back(std::move(kept[at]));
    kept = std::move(sorted);
  }
  loaded.rows = std::move(kept);
}

// The filter window: the chronology tag scanned in batches, each batch read again through the
// engine with every condition, until the page and one more row are found.
void filter_window(DataPage& page, Plan& plan, const JournalPageRequest& request,
                   const DataDictionaryMap& dictionary, const std::u16string& journal_path,
                   const DataPlan& data_plan, bool confirmed,
                   const application::ApplicationModel* model, const BindingRegistry* bindings,
                   uint64_t position, std::optional<std::string> anchor, uint32_t page_size) {
  if (request.tail_check()) {
    page.code = u"tail-index-reordered";
    page.total = header_record_count(plan.table);
    page.total_is_estimate = true;
    return;
  }
  const std::vector<database::CdxTagMetadata> tags = journal_tags(plan.table);
  const auto tag = find_journal_index_tag(tags, JournalIndexTag::date_order);
  if (tag == tags.end()) {
    page.code = u"journal-index-unavailable";
    page.message = u"Индекс хронологии журнала недоступен";
    return;
  }
  const uint32_t batch = std::min(page_size + 1, kBatchLimit);
  uint64_t batches = 0;
  uint64_t index_rows = 0;
  uint64_t peak = 0;
  uint64_t accepted = 0;
  bool anchor_found = false;
  std::vector<DataRow> collected;
  bool has_more = false;
  bool failed = false;
  JournalPageRequest inner = request;
  inner.cursor.clear();
  inner.start_position = 0;
  inner.anchor_identity.clear();
  inner.set_switch(JournalPageRequest::kAnchor, false);
  inner.window_mode = false;
  const bool whole = database::scan_cdx_range(
      plan.table.cdx, tag->name, as_key(*plan.lower_key), as_key(*plan.upper_key), batch,
      [&](const database::CdxRecordBatch& records) {
        ++batches;
        index_rows += records.size();
        peak = std::max<uint64_t>(peak, records.size());
        std::vector<uint32_t> indexes;
        for (uint32_t number : records)
          indexes.push_back(row_of(number, "invalid journal CDX row"));
        inner.set_page_size(static_cast<uint32_t>(records.size()));
        DataPage part;
        read_journal_rows(part, dictionary, journal_path, inner, data_plan, confirmed, model,
                          bindings, nullptr, nullptr, &indexes);
        if (part.code != u"ok") {
          page.code = part.code;
          page.message = part.message;
          failed = true;
          return false;
        }
        // The batch comes back in the request's order, as the scan delivers it.
        for (DataRow& row : part.rows) {
          if (anchor && !anchor_found) {
            if (parse_dbf_identity(row.identity) != anchor) {
              if (collected.size() < uint64_t{page_size} + 1) collected.push_back(std::move(row));
              ++accepted;
              continue;
            }
            anchor_found = true;
            position = accepted;
            collected.clear();
          }
          if (accepted >= position) {
            if (collected.size() == page_size) {
              has_more = true;
              return false;
            }
            collected.push_back(std::move(row));
          }
          ++accepted;
        }
        return true;
      },
      plan.descending);
  if (failed) return;
  if (whole && position > accepted) throw std::runtime_error("journal cursor is out of range");
  if (anchor && !anchor_found) {
    position = 0;
    if (collected.size() > page_size) {
      has_more = true;
      collected.resize(page_size);
    }
  }
  page.code = u"ok";
  page.position = position;
  page.has_more = has_more;
  page.rows = std::move(collected);
  if (has_more && !whole) {
    page.total = std::max<uint64_t>(header_record_count(plan.table), accepted);
    page.total_is_estimate = true;
  } else {
    page.total = accepted;
  }
  if (has_more)
    page.next_cursor =
        make_page_cursor(plan.key, static_cast<uint32_t>(position + page.rows.size()));
  page.plan += u";seek=cdx-filter-window;batches=" + decimal_text(static_cast<int64_t>(batches)) +
               u";index-rows=" + decimal_text(static_cast<int64_t>(index_rows)) +
               u";peak-candidate-rows=" + decimal_text(static_cast<int64_t>(peak)) +
               u";output-rows=" + decimal_text(static_cast<int64_t>(page.rows.size()));
}

// The page rows of the loaded rows: identity, key, flags and cells, with the documents' header
// rows looked up once per kind.
void build_rows(DataPage& page, const Plan& plan, const JournalPageRequest& request,
                const DataDictionaryMap& dictionary, const application::ApplicationModel* model,
                const std::vector<const JournalRow*>& rows, uint64_t* head_reads,
                uint64_t* presence_only, uint64_t* payload_rows) {
  std::vector<std::string> document_fields;
  for (const ColumnRoute& column : plan.columns) {
    if (!column.document_field.empty()) document_fields.push_back(column.document_field);
  }
  // kind -> (IDDOC -> header values by document field); kinds whose lookup failed are absent
  std::map<std::u16string, std::map<std::string, std::map<std::string, database::FieldValue>>>
      headers;
  std::map<std::u16string, std::set<std::string>> absent_fields;
  // Page positions by kind, and whether each row's header row was found.
  std::map<std::u16string, std::vector<size_t>> by_kind;
  std::vector<uint8_t> present(rows.size(), 0);
  // The decimal kind of each row; a page holds few kinds, each decoded once.
  std::map<std::string, std::u16string, std::less<>> kinds;
  std::vector<const std::u16string*> row_kinds;
  row_kinds.reserve(rows.size());
  for (size_t at = 0; at < rows.size(); ++at) {
    const std::string_view stored = field_bytes(plan.table, *rows[at], plan.iddocdef);
    auto kind = kinds.find(stored);
    if (kind == kinds.end()) kind = kinds.emplace(std::string(stored), decimal_kind(stored)).first;
    row_kinds.push_back(&kind->second);
    by_kind[kind->second].push_back(at);
  }
  for (const auto& [kind, positions] : by_kind) {
    const std::u16string* path = dictionary.find_document_table(kind);
    if (path == nullptr) continue;
    try {
      const std::filesystem::path header = database::to_fs_path(*path);
      // With the provider's memo the header's layout and the identities its index confirmed
      // are kept while the table file is unchanged.
      JournalReadMemo::DocumentTable* known = nullptr;
      database::Table fresh;
      const database::Table* layout = &fresh;
      if (plan.table.memo != nullptr) {
        const FileStamp stamp = stamp_of(header);
        if (stamp.readable) {
          JournalReadMemo::DocumentTable& entry = plan.table.memo->documents[*path];
          if (entry.dbf != stamp || !entry.dbf.readable) {
            entry = JournalReadMemo::DocumentTable{};
            entry.layout = database::read_table(header, false);
            entry.dbf = stamp;
          }
          known = &entry;
          layout = &entry.layout;
        }
      }
      if (known == nullptr) fresh = database::read_table(header, false);
      ++*head_reads;
      auto& found = headers[kind];
      if (document_fields.empty()) {
        std::vector<std::string> ids;
        std::vector<size_t> asked;
        for (size_t at : positions) {
          const std::string_view iddoc = field_bytes(plan.table, *rows[at], plan.iddoc);
          if (known != nullptr && known->present.count(std::string(iddoc)) > 0) {
            present[at] = 1;
            continue;
          }
          ids.emplace_back(iddoc);
          asked.push_back(at);
        }
        if (!ids.empty()) {
          const database::EqualityIndexResult presence =
              database::read_equality_index(header, *layout, "IDDOC", ids, true);
          if (presence.found.size() != ids.size())
            throw std::logic_error("document identity presence is incomplete");
          if (known != nullptr && known->present.size() + ids.size() > kMemoIdentities)
            known->present.clear();
          for (size_t i = 0; i < ids.size(); ++i) {
            if (!presence.found[i]) continue;
            present[asked[i]] = 1;
            if (known != nullptr) known->present.insert(ids[i]);
          }
        }
        ++*presence_only;
        continue;
      }
      std::vector<std::string> ids;
      for (size_t at : positions) ids.emplace_back(field_bytes(plan.table, *rows[at], plan.iddoc));
      std::vector<std::string> projection{"IDDOC"};
      for (const std::string& name : document_fields) {
        if (database::find_field_index(*layout, name))
          projection.push_back(name);
        else
          absent_fields[kind].insert(name);
      }
      const database::EqualityIndexResult matches =
          database::read_equality_index(header, *layout, "IDDOC", ids, false);
      const database::TableSelection selected =
          database::read_table_with_stats(header, projection, matches.rows, false, 0);
      for (const database::Row& row : selected.table.rows) {
        ++*payload_rows;
        auto& values = found[row.values[0].raw];
        for (size_t f = 1; f < projection.size(); ++f) values[projection[f]] = row.values[f];
      }
      for (size_t at : positions) {
        if (found.count(std::string(field_bytes(plan.table, *rows[at], plan.iddoc))) > 0)
          present[at] = 1;
      }
    } catch (const std::logic_error&) {
      throw;
    } catch (const std::exception&) {
      headers.erase(kind);
      for (size_t at : positions) present[at] = 0;
    }
  }
  page.rows.reserve(page.rows.size() + rows.size());
  std::map<std::u16string, std::u16string> kind_names;
  static const std::u16string kSource = u"journal:1SJOURN.IDDOC";
  for (size_t at = 0; at < rows.size(); ++at) {
    const JournalRow& row = *rows[at];
    const std::string_view iddoc = field_bytes(plan.table, row, plan.iddoc);
    const std::u16string& kind = *row_kinds[at];
    DataRow out;
    out.identity = make_dbf_identity(std::string(iddoc));
    out.second_identity = out.identity;
    out.record_number = row.index + 1;
    out.source = kSource;
    out.source_kind = 1;
    const auto kind_headers = headers.find(kind);
    const std::map<std::string, database::FieldValue>* header_values = nullptr;
    if (kind_headers != headers.end() && present[at] != 0 && !document_fields.empty()) {
      const auto found = kind_headers->second.find(std::string(iddoc));
      if (found != kind_headers->second.end()) header_values = &found->second;
    }
    if (present[at] != 0) {
      out.key = ObjectKey{u"document", kind, out.identity, {}};
    } else {
      out.key = ObjectKey{u"journal", request.metadata_identity, out.identity, {}};
      if (kind_headers != headers.end()) out.status = u"document-header-missing";
    }
    out.deletion_mark =
        plan.ismark >= 0 && trim_spaces(field_bytes(plan.table, row, plan.ismark)) == "*";
    if (plan.closed >= 0) {
      // CLOSED is a number: its digits, read straight from the stored bytes.
      uint64_t flags = 0;
      for (char c : trim_spaces(field_bytes(plan.table, row, plan.closed))) {
        if (c < '0' || c > '9') break;
        flags = flags * 10 + static_cast<uint64_t>(c - '0');
      }
      out.posted = (flags & 1) != 0;
      out.closed_flag = (flags & 4) != 0;
    }
    // Cells hold typed values whose copies and moves are dear: made in place.
    out.cells.resize(plan.columns.size());
    for (size_t c = 0; c < plan.columns.size(); ++c) {
      const ColumnRoute& column = plan.columns[c];
      FieldValue& cell = out.cells[c];
      if (column.not_stored) {
      } else if (column.unresolved) {
        cell.display = u"Отсутствует";
      } else if (!column.document_field.empty()) {
        if (absent_fields[kind].count(column.document_field) > 0) {
          cell.display = u"Отсутствует";
        } else if (header_values != nullptr) {
          const auto value = header_values->find(column.document_field);
          if (value != header_values->end()) {
            cell.display = field_value_to_text(value->second);
            cell.stored = cell.display;
            cell.raw = value->second.raw;
          }
        }
      } else {
        const std::string_view bytes = field_bytes(plan.table, row, column.journal_field);
        cell.raw = std::string(bytes);
        cell.stored = field_text(plan.table, row, column.journal_field);
        cell.display = cell.stored;
        if (column.field.kind == field::form::standard && column.field.number == 10) {
          auto name = kind_names.find(kind);
          if (name == kind_names.end()) {
            const application::MetadataObject* document = find_document(model, kind);
            name = kind_names
                       .emplace(kind,
                                document != nullptr ? document->name : u"<вид документа не найден>")
                       .first;
          }
          cell.display = name->second;
          // The kind column stands for the row's document: presented as a reference to it
          // under the kind's name.
          cell.is_reference = true;
          cell.identity = out.identity;
        } else if (column.field.kind == field::form::standard && column.field.number == 9) {
          cell.display = format_time_of_day(cell.stored);
        }
      }
    }
    page.rows.push_back(std::move(out));
  }
}

// The fields a query-interval seek tests before it cuts the page: the identity, kind and flag
// fields, the predicates', the sort field, the journal fields of advanced conditions and, with a
// search text, every field of the page's columns.
size_t guard_field_count(const Plan& plan) {
  std::set<int32_t> fields{plan.iddoc, plan.iddocdef, plan.ismark, plan.closed, plan.sort_field};
  for (const Predicate& predicate : plan.predicates) fields.insert(predicate.field);
  for (const ConditionEntry& entry : plan.conditions) fields.insert(entry.journal_field);
  if (!trim_whitespace(plan.search).empty()) {
    for (const ColumnRoute& column : plan.columns) fields.insert(column.journal_field);
  }
  fields.erase(-1);
  return fields.size();
}

int64_t elapsed_ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               since)
      .count();
}

void run(DataPage& page, const DataDictionaryMap& dictionary, const std::u16string& journal_path,
         const JournalPageRequest& request, const DataPlan& data_plan, bool confirmed,
         const application::ApplicationModel* model, const BindingRegistry* bindings,
         JournalWindowCache* cache, const std::vector<std::u16string>* candidate_kinds,
         const std::vector<uint32_t>* record_numbers) {
  const auto started = std::chrono::steady_clock::now();
  Plan plan;
  if (candidate_kinds != nullptr) {
    const bool identity_only = request.fields.size() == 1 &&
                               request.fields.front().kind == field::form::standard &&
                               request.fields.front().number == 13;
    if (request.journal_mode || request.journal_membership || !request.identity_request ||
        !identity_only) {
      refuse(u"document-candidate-scope-invalid", {});
    }
    for (const std::u16string& kind : *candidate_kinds) {
      plan.wanted_kinds.insert(narrow(decimal_to_base36(kind)));
    }
  }
  if (request.journal_mode && (!request.journal || !request.journal->membership_resolved)) {
    refuse(u"journal-membership-unresolved",
           u"Состав выбранного журнала не разрешён по Main MetaData Stream.");
  }
  plan.table.path = database::to_fs_path(journal_path);
  plan.table.cdx = plan.table.path;
  plan.table.cdx.replace_extension(".CDX");
  plan.table.dbf_stamp = stamp_of(plan.table.path);
  plan.table.cdx_stamp = stamp_of(plan.table.cdx);
  if (cache != nullptr && plan.table.dbf_stamp.readable) {
    // The decoded header, the tags and the record blocks stay while neither file moved.
    if (!cache->memo) cache->memo = std::make_shared<JournalReadMemo>();
    JournalReadMemo& memo = *cache->memo;
    if (memo.path != plan.table.path || memo.dbf != plan.table.dbf_stamp) {
      memo.path.clear();
      memo.blocks.clear();
      memo.tags_read = false;
      memo.documents.clear();
      memo.layout = database::read_table(plan.table.path, false);
      memo.path = plan.table.path;
      memo.dbf = plan.table.dbf_stamp;
    }
    if (memo.cdx != plan.table.cdx_stamp) {
      memo.cdx = plan.table.cdx_stamp;
      memo.tags_read = false;
    }
    plan.table.memo = &memo;
    plan.table.layout = memo.layout;
  } else {
    plan.table.layout = database::read_table(plan.table.path, false);
  }
  size_t offset = 1;
  for (const database::Field& field : plan.table.layout.fields) {
    plan.table.offsets.push_back(offset);
    offset += field.length;
  }
  page.plan = build_data_map_token(plan.table.layout.fields, u"journal", request.metadata_identity,
                                   confirmed, request.fields);
  if (request.journal_mode) {
    const application::JournalDefinition& journal = *request.journal;
    plan.explicit_members = !journal.includes_all_documents;
    if (plan.explicit_members) {
      plan.members.insert(journal.member_document_ids.begin(), journal.member_document_ids.end());
      for (const std::u16string& member : plan.members) {
        const std::u16string code = decimal_to_base36(member);
        if (!code.empty()) plan.member_codes.push_back(narrow(code));
      }
    }
    page.plan += u";md-journal=" + journal.name + u";membership=" +
                 (plan.explicit_members ? u"explicit" : u"all") + u";member-types=" +
                 decimal_text(static_cast<int64_t>(journal.member_document_ids.size()));
  }
  plan.iddoc = plan.table.field("IDDOC");
  plan.iddocdef = plan.table.field("IDDOCDEF");
  if (plan.iddoc < 0 || plan.iddocdef < 0) {
    refuse(u"provider-unavailable", u"1SJOURN не содержит подтвержденные IDDOC/IDDOCDEF");
  }
  plan.date = plan.table.field("DATE");
  plan.time = plan.table.field("TIME");
  plan.ismark = plan.table.field("ISMARK");
  plan.closed = plan.table.field("CLOSED");
  prepare_columns(plan, request, model, bindings);
  prepare_conditions(plan, request, dictionary, model, bindings);
  const bool filter_active = request.filter().has_field;
  if (request.journal_membership && !request.journal_mode && !filter_active &&
      !request.metadata_identity.empty()) {
    if (!decimal_digits(request.metadata_identity)) {
      refuse(u"provider-unavailable",
             u"metadata id вида документа не является подтвержденным десятичным id");
    }
    const std::string stored =
        kind_field_text(request.metadata_identity,
                        plan.table.layout.fields[static_cast<size_t>(plan.iddocdef)].length);
    if (stored.empty())
      refuse(u"provider-unavailable", u"поле вида документа в журнале не подтверждено");
    if (plan.fixed_kind && *plan.fixed_kind != stored) plan.reducible = false;
    if (plan.reducible) plan.fixed_kind = stored;
    plan.predicates.push_back({plan.iddocdef, Predicate::raw_equal, stored, {}});
  }
  if (!plan.reducible) plan.fixed_kind.reset();
  if (!request.period_from.empty()) {
    const std::optional<std::string> day = journal_period_day(request.period_from);
    if (plan.date < 0 || !day)
      refuse(u"provider-unavailable", u"поле периода журнала не подтверждено");
    plan.predicates.push_back({plan.date, Predicate::raw_at_least, *day, {}});
    plan.lower_key = *day;
  }
  if (!request.period_to.empty()) {
    const std::optional<std::string> day = journal_period_day(request.period_to);
    if (plan.date < 0 || !day)
      refuse(u"provider-unavailable", u"поле периода журнала не подтверждено");
    plan.predicates.push_back({plan.date, Predicate::raw_at_most, *day, {}});
    plan.upper_key = journal_upper_period_key(request.period_to);
  }
  plan.both_bounds = plan.lower_key.has_value() && plan.upper_key.has_value();
  plan.descending = request.sort_descending;
  if (request.sort_field) {
    LogicalFieldRoute route;
    std::u16string error;
    if (!resolve_logical_field_route(plan.table.layout.fields, *request.sort_field,
                                     object_kind::journal, request.metadata_identity, model,
                                     bindings, &route, &error) ||
        route.not_stored || route.column.empty() || plan.table.field(narrow(route.column)) < 0) {
      refuse(u"logical-field-unresolved", u"логическое поле сортировки журнала не разрешено");
    }
    plan.sort_field = plan.table.field(narrow(route.column));
  }
  plan.search = request.search_text;
  plan.key = data_plan.key;
  if (request.window_mode) plan.key += plan.descending ? u"|window-desc" : u"|window-asc";
  uint64_t position = request.start_position ? *request.start_position
                                             : parse_page_cursor(request.cursor, plan.key);
  std::optional<std::string> anchor;
  if (request.cursor.empty() && !request.start_position && request.anchor()) {
    anchor = parse_dbf_identity(request.anchor_identity);
  }
  const uint32_t page_limit = request.page_size() == 0 ? kUnlimited : request.page_size();
  const auto opened = std::chrono::steady_clock::now();

  // The seek.
  uint64_t scanned = 0;
  Loaded loaded;
  bool loaded_any = false;
  const bool advanced = !plan.conditions.empty();
  const bool windowed = candidate_kinds == nullptr && record_numbers == nullptr &&
                        request.window_mode && request.page_size() != 0 && !request.sort_field &&
                        plan.both_bounds;
  const bool chronology = record_numbers == nullptr && trim_whitespace(plan.search).empty() &&
                          !request.sort_field && plan.reducible && !advanced && !anchor &&
                          (request.journal_mode || request.journal_membership) && plan.both_bounds;
  if (record_numbers != nullptr) {
    loaded.rows = read_rows(plan.table, *record_numbers, false, &scanned);
    loaded_any = true;
  }
  std::optional<ChronologyTag> tag;
  if (!loaded_any && chronology) {
    try {
      tag = chronology_tag(plan, false);
    } catch (const std::exception&) {
      tag.reset();
    }
  }
  if (!loaded_any && windowed && !(chronology && tag)) {
    filter_window(page, plan, request, dictionary, journal_path, data_plan, confirmed, model,
                  bindings, position, anchor, request.page_size());
    return;
  }
  if (!loaded_any && chronology && tag) {
    try {
      if (windowed) {
        if (bounded_window(page, plan, request, *tag, cache, position, request.page_size(), loaded,
                           &scanned)) {
          return;  // a tail check answered from the window
        }
      } else {
        // The chronological order of the whole period straight from the tag.
        std::vector<uint32_t> order = scan_range(plan, *tag, plan.lower_key, plan.upper_key,
                                                 "invalid journal CDX row", plan.descending);
        if (request.tail_check()) {
          JournalWindowEntry scratch;
          std::u16string key = window_key(plan, request) + u"|order";
          JournalWindowEntry& entry = cache != nullptr ? cache->entries[key] : scratch;
          const FileSignature signature = file_signature(plan.table);
          if (signature_matches(entry, signature) && entry.saved_order == order) {
            page.code = u"ok";
            page.position = position;
            page.total = entry.saved_count;
            page.plan += u";tail-cache-hit";
            return;
          }
          // The saved order still holds when every new row sorts after its last one.
          const bool prefix =
              entry.valid && order.size() >= entry.saved_order.size() &&
              std::equal(entry.saved_order.begin(), entry.saved_order.end(), order.begin());
          if (!prefix) {
            page.code = u"tail-index-reordered";
            page.message =
                u"Новые физические DBF-записи вставлены в сохранённый индексный порядок.";
            page.total = order.size();
            return;
          }
        }
        if (cache != nullptr) {
          JournalWindowEntry& entry = cache->entries[window_key(plan, request) + u"|order"];
          const FileSignature signature = file_signature(plan.table);
          entry.saved_order = order;
          entry.saved_count = order.size();
          entry.physical_record_count = static_cast<uint32_t>(header_record_count(plan.table));
          entry.dbf_size = signature.dbf_size;
          entry.cdx_size = signature.cdx_size;
          entry.dbf_write_time = signature.dbf_time;
          entry.cdx_write_time = signature.cdx_time;
          entry.valid = signature.readable;
        }
        if (!plan.explicit_members && position > order.size()) {
          throw std::runtime_error("journal CDX cursor is out of range");
        }
        if (!plan.explicit_members) {
          // Only the page's records are read; the range's size is the total.
          const uint64_t end = std::min<uint64_t>(order.size(), position + uint64_t{page_limit});
          std::vector<uint32_t> slice(order.begin() + static_cast<std::ptrdiff_t>(position),
                                      order.begin() + static_cast<std::ptrdiff_t>(end));
          loaded.rows = read_rows(plan.table, slice, true, &scanned);
          loaded.final_window = true;
          loaded.total = order.size();
          loaded.has_more = end < order.size();
        } else {
          loaded.rows = read_rows(plan.table, order, true, &scanned);
        }
        loaded.ordered = true;
        page.plan += plan.explicit_members
                         ? u";seek=cdx-acdatetim-interval"
                         : (tag->doctype ? u";seek=cdx-doctype" : u";seek=cdx-acdatetim");
        page.plan += u";seek-total=" + decimal_text(static_cast<int64_t>(order.size()));
      }
      loaded_any = true;
    } catch (const Refusal&) {
      throw;
    } catch (const std::exception&) {
      loaded = Loaded{};
    }
  }
  if (!loaded_any && windowed) {
    refuse(u"journal-index-unavailable",
           u"Индекс хронологии журнала недоступен; полная загрузка не выполнялась");
  }
  if (!loaded_any && request.tail_check()) {
    refuse(
        u"tail-index-unavailable",
        u"Для хвостовой проверки журнала не найден подтвержденный CDX; полный перечит запрещен.");
  }
  if (!loaded_any && candidate_kinds != nullptr) {
    try {
      const std::vector<database::CdxTagMetadata> tags = journal_tags(plan.table);
      const auto found = find_journal_index_tag(tags, JournalIndexTag::date_order);
      if (found != tags.end()) {
        loaded.rows =
            read_rows(plan.table,
                      scan_range(plan, ChronologyTag{found->name, {}, false}, plan.lower_key,
                                 plan.upper_key, "invalid journal CDX row", false),
                      false, &scanned);
        loaded_any = true;
        page.plan += u";seek=cdx-acdatetim-candidates";
      }
    } catch (const std::exception&) {
      loaded = Loaded{};
      page.plan += u";candidate-index-fallback=1";
    }
  }
  if (!loaded_any && plan.reducible && plan.fixed_kind &&
      (request.period_from.empty() || plan.lower_key) &&
      (request.period_to.empty() || plan.upper_key)) {
    try {
      if (const std::optional<ChronologyTag> kind_tag = chronology_tag(plan, true)) {
        loaded.rows = read_rows(plan.table,
                                scan_range(plan, *kind_tag, plan.lower_key, plan.upper_key,
                                           "invalid document CDX row", false),
                                false, &scanned);
        loaded_any = true;
        // An identity-only read without further conditions needs one pass over the records.
        const bool identity_only = request.identity_request && request.journal_membership &&
                                   !request.journal_mode && request.fields.size() == 1 &&
                                   request.fields.front().kind == field::form::standard &&
                                   request.fields.front().number == 13;
        if (identity_only && !advanced && trim_whitespace(plan.search).empty()) {
          page.plan += u";identity-projection=single-pass";
        }
        page.plan += u";seek=cdx-doctype-candidates";
      }
    } catch (const std::exception&) {
      loaded = Loaded{};
    }
  }
  if (!loaded_any && candidate_kinds == nullptr && plan.both_bounds) {
    try {
      const std::vector<database::CdxTagMetadata> tags = journal_tags(plan.table);
      const auto found = find_journal_index_tag(tags, JournalIndexTag::date_order);
      if (found != tags.end()) {
        loaded.rows =
            read_rows(plan.table,
                      scan_range(plan, ChronologyTag{found->name, {}, false}, plan.lower_key,
                                 plan.upper_key, "invalid journal CDX row", false),
                      false, &scanned);
        loaded_any = true;
        page.plan += u";seek=cdx-query-interval;guard-fields=" +
                     decimal_text(static_cast<int64_t>(guard_field_count(plan)));
      }
    } catch (const std::exception&) {
      loaded = Loaded{};
    }
  }
  if (!loaded_any) {
    const uint32_t count = plan.table.layout.record_count;
    std::vector<uint32_t> all(count);
    for (uint32_t i = 0; i < count; ++i) all[i] = i;
    // A file shorter than its header's count ends the read at its last whole record.
    const uint64_t size = platform::file_info(plan.table.path.u16string())->size;
    const uint64_t whole = size <= plan.table.layout.header_length
                               ? 0
                               : (size - plan.table.layout.header_length) /
                                     std::max<uint16_t>(plan.table.layout.record_length, 1);
    if (whole < all.size()) all.resize(whole);
    loaded.rows = read_rows(plan.table, all, false, &scanned);
  }
  const uint64_t loaded_rows = loaded.rows.size();
  const auto selected = std::chrono::steady_clock::now();
  if (!loaded.final_window) accept_rows(page, plan, request, dictionary, model, loaded);
  if (candidate_kinds != nullptr && plan.iddocdef < 0) {
    throw std::runtime_error("journal candidate type field is unavailable");
  }

  // Anchor and tail check, then the page.
  const uint64_t total = loaded.final_window ? loaded.total : loaded.rows.size();
  if (anchor && !loaded.final_window) {
    for (size_t i = 0; i < loaded.rows.size(); ++i) {
      if (field_bytes(plan.table, loaded.rows[i], plan.iddoc) == *anchor) {
        position = i;
        page.plan += u";anchor=selected-row";
        break;
      }
    }
  }
  if (request.tail_check() && plan.descending && total != position) {
    page.code = u"tail-index-reordered";
    page.total = total;
    return;
  }
  if (!loaded.final_window && position > total) {
    throw std::runtime_error("journal cursor is out of range");
  }
  std::vector<const JournalRow*> page_rows;
  uint64_t examined = loaded.final_window ? position : position;
  const size_t first = loaded.final_window ? 0 : static_cast<size_t>(position);
  for (size_t i = first; i < loaded.rows.size() && page_rows.size() < page_limit; ++i) {
    ++examined;
    const JournalRow& row = loaded.rows[i];
    if (trim_spaces(field_bytes(plan.table, row, plan.iddoc)).empty()) continue;
    page_rows.push_back(&row);
  }
  uint64_t head_reads = 0;
  uint64_t presence_only = 0;
  uint64_t payload_rows = 0;
  if (!request.tail_check()) {
    build_rows(page, plan, request, dictionary, model, page_rows, &head_reads, &presence_only,
               &payload_rows);
  }
  page.code = u"ok";
  page.position = position;
  page.total = total;
  page.total_is_estimate = loaded.final_window && loaded.estimate;
  page.has_more = loaded.final_window ? loaded.has_more : examined < total;
  if (page.has_more) page.next_cursor = make_page_cursor(plan.key, static_cast<uint32_t>(examined));
  page.plan +=
      u";journal-timing;snapshot-ms=" +
      decimal_text(
          std::chrono::duration_cast<std::chrono::milliseconds>(opened - started).count()) +
      u";selection-ms=" +
      decimal_text(
          std::chrono::duration_cast<std::chrono::milliseconds>(selected - opened).count()) +
      u";rows-ms=" + decimal_text(elapsed_ms(selected)) + u";head-point-reads=" +
      decimal_text(static_cast<int64_t>(head_reads)) + u";head-presence-sources=" +
      decimal_text(static_cast<int64_t>(presence_only)) + u";head-payload-rows=" +
      decimal_text(static_cast<int64_t>(payload_rows)) + u";projected-fields=" +
      decimal_text(static_cast<int64_t>(plan.table.layout.fields.size())) + u";scanned-rows=" +
      decimal_text(static_cast<int64_t>(scanned)) + u";accepted-rows=" +
      decimal_text(static_cast<int64_t>(loaded_rows));
}

}  // namespace

void read_journal_rows(DataPage& page, const DataDictionaryMap& dictionary,
                       const std::u16string& journal_path, const JournalPageRequest& request,
                       const DataPlan& plan, bool dictionary_confirmed,
                       const application::ApplicationModel* model, const BindingRegistry* bindings,
                       JournalWindowCache* cache,
                       const std::vector<std::u16string>* candidate_kinds,
                       const std::vector<uint32_t>* record_numbers) {
  page.rows.clear();
  page.code.clear();
  page.message.clear();
  try {
    run(page, dictionary, journal_path, request, plan, dictionary_confirmed, model, bindings, cache,
        candidate_kinds, record_numbers);
  } catch (const Refusal& refusal) {
    page.rows.clear();
    page.code = refusal.code;
    page.message = refusal.message;
  } catch (const std::exception& error) {
    page.rows.clear();
    page.has_more = false;
    page.next_cursor.clear();
    page.code = u"provider-error";
    page.message = widen(error.what());
  }
}

}  // namespace pelmora77::data
