// The document header write and the catalog allocator row; see document_header_write.h. The
// steps run in a fixed order: kind code, stored date and number, header changes, date check,
// numbering scope, journal, period, number decision, DOCNO text, identity, journal row, header
// attributes, lines with their column totals.
#include "data/dbf/writes/documents/document_header_write.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

#include "core/text/cp1251.h"
#include "core/text/text.h"
#include "core/value/numbers/decimal.h"
#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/dbf/values/identity_text.h"
#include "data/dbf/writes/documents/document_dates.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/dbf_field_text.h"
#include "storage/dbf/ib_files.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {
namespace {

using own_document_storage::Image;

constexpr const char* kNoJournal = "   0";
constexpr const char* kNoonTime = "7579C0";

[[noreturn]] void fail_header(const std::string& message) { throw std::runtime_error(message); }

std::string narrow_ascii(const std::u16string& text) {
  std::string out;
  for (const char16_t c : text) out.push_back(static_cast<char>(c));
  return out;
}

std::string trim_spaces(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

const database::Field& field_of(Image& image, std::string_view name) {
  return image.schema.fields[image.field_index(name)];
}

std::string field_text(Image& image, uint32_t row, std::string_view name) {
  const std::vector<uint8_t> bytes = image.field_bytes(row, name, false);
  return std::string(bytes.begin(), bytes.end());
}

void put(Image& image, uint32_t row, std::string_view name, std::string_view bytes) {
  image.write_field(row, name, bytes);
}

// Through the field's own text form: dates as eight digits, numbers as the column's text.
void put_text(Image& image, uint32_t row, std::string_view name, const std::u16string& text) {
  image.write_field(row, name, encode_field_text(field_of(image, name), text));
}

// The field of that name (ASCII case ignored) is a numeric column.
bool is_numeric_column(const Image& image, const std::string& name) {
  const std::optional<uint32_t> index = database::find_field_index(image.schema, name);
  return index && image.schema.fields[*index].type == 'N';
}

std::string kind_code_of(const std::u16string& kind_id) {
  return base36_field_text(decode_base36_storage_number(narrow_ascii(decimal_to_base36(kind_id))),
                           4);
}

// Ten characters of the numbering identifier and eight of period; empty for a non-ASCII one.
std::string default_scope(const application::MetadataObject& kind) {
  const std::u16string& id = kind.numberer_id.empty() ? kind.id : kind.numberer_id;
  for (const char16_t c : id) {
    if (c > 0x7F) return {};
  }
  if (id.size() > 10) fail_header("storage value exceeds field width");
  return std::string(10 - id.size(), ' ') + narrow_ascii(id) + std::string(8, ' ');
}

std::string model_journal_code(const application::ApplicationModel* model,
                               const std::u16string& kind_id) {
  if (model == nullptr) return kNoJournal;
  for (const application::JournalDefinition& journal : model->journals) {
    if (journal.is_common || !journal.membership_resolved) continue;
    const auto& members = journal.member_document_ids;
    if (std::find(members.begin(), members.end(), kind_id) == members.end()) continue;
    return kind_code_of(journal.id);
  }
  return kNoJournal;
}

// The scope with the document date's period in place of the stored one.
std::string periodic_scope(const std::string& scope, const std::u16string& date) {
  if (scope.size() != 18) fail_header("invalid document numerator prefix width");
  const std::string pattern = trim_spaces(std::string_view(scope).substr(10));
  if (pattern.empty()) return scope;
  const bool digits =
      std::all_of(pattern.begin(), pattern.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits || (pattern.size() != 4 && pattern.size() != 6 && pattern.size() != 8)) {
    fail_header("document numerator period shape is unsupported");
  }
  std::string out = scope.substr(0, 10) + narrow_ascii(date.substr(0, pattern.size()));
  out.resize(18, ' ');
  return out;
}

std::string windows1251_of(const std::u16string& text) {
  if (text.empty()) return {};
  return utf8_to_windows1251(utf16_to_utf8(text));
}

std::string docno_text(Image& journal, const application::MetadataObject& kind,
                       const std::u16string& number) {
  const size_t physical = field_of(journal, "DOCNO").length;
  const size_t logical =
      kind.number_length > 0 ? static_cast<size_t>(kind.number_length) : physical;
  std::string bytes = windows1251_of(number);
  if (logical > physical || bytes.size() > logical) {
    fail_header("document number exceeds metadata width;logical=" + std::to_string(logical) +
                ";physical=" + std::to_string(physical) + ";bytes=" + std::to_string(bytes.size()) +
                ";characters=" + std::to_string(number.size()));
  }
  if (!kind.number_is_text) bytes.insert(0, logical - bytes.size(), ' ');
  bytes.resize(physical, ' ');
  return bytes;
}

std::string next_version_stamp(Image& journal, uint32_t row) {
  const std::string stored = field_text(journal, row, "VERSTAMP");
  const uint64_t previous = trim_spaces(stored).empty() ? 0 : decode_base36_storage_number(stored);
  return base36_field_text(previous + 1, stored.size());
}

Image& identity_allocator(DocumentWriteContext& context) {
  if (!context.identity_allocator) {
    const auto path =
        database::resolve_dbf_table_path(database::to_fs_path(context.base_directory), "1SUIDCTL");
    context.identity_allocator =
        own_document_storage::parse_dbf_record_layout(database::from_fs_path(path));
    if (context.commit_images) context.commit_images->push_back(context.identity_allocator.get());
  }
  return *context.identity_allocator;
}

std::optional<uint32_t> allocator_row(Image& allocator, std::string_view type_id) {
  for (uint32_t row = 0; row < allocator.row_count; ++row) {
    if (field_text(allocator, row, "TYPEID") == type_id) return row;
  }
  return std::nullopt;
}

std::string allocate_document_identity(DocumentWriteContext& context) {
  Image& allocator = identity_allocator(context);
  const std::optional<uint32_t> row = allocator_row(allocator, kNoJournal);
  if (!row) fail_header("document ID allocator is missing");
  const std::string max_id = field_text(allocator, *row, "MAXID");
  if (max_id.size() != 9) fail_header("database ID allocator width is invalid");
  const std::string suffix = max_id.substr(6);
  const uint64_t counter = highest_document_counter(
      *context.journal, suffix, decode_base36_storage_number(max_id.substr(0, 6)),
      context.journal_lookup);
  const std::string identity = base36_field_text(counter + 1, 6) + suffix;
  put(allocator, *row, "MAXID", identity);
  return identity;
}

std::string reserved_identity(const DocumentWriteRequest& request, const std::string& given) {
  const std::optional<std::string> parsed = parse_dbf_identity(request.reserved_identity);
  if (!parsed || parsed->size() != 9 || (!given.empty() && *parsed != given)) {
    fail_header("reserved document identity is invalid");
  }
  return *parsed;
}

struct ColumnTotal {
  std::string column;
  value::Decimal sum;
};

std::vector<ColumnTotal> column_totals(const DocumentWriteContext& context,
                                       const application::MetadataObject& kind, Image& header,
                                       Image& lines) {
  std::vector<ColumnTotal> totals;
  if (context.bindings == nullptr) return totals;
  for (const application::MetadataParameter& attribute : kind.attributes) {
    if (!attribute.table_part) continue;
    const BindingEntry* entry =
        context.bindings->find(2, kind.id, field::LogicalFieldRef::attribute_field(attribute.id));
    if (entry == nullptr || !entry->confirmed || entry->column.empty()) continue;
    const std::string column = narrow_ascii(entry->column);
    if (is_numeric_column(header, column) && is_numeric_column(lines, column)) {
      totals.push_back({column, value::Decimal{}});
    }
  }
  return totals;
}

// The document's line rows, ordered by line number (ties by row).
std::vector<uint32_t> existing_line_rows(Image& lines, const std::string& identity) {
  std::vector<std::pair<value::Decimal, uint32_t>> rows;
  for (const uint32_t row : lines.rows_with_field_value("IDDOC", identity)) {
    const std::string text = trim_spaces(field_text(lines, row, "LINENO"));
    value::Decimal number;
    if (!value::parse_decimal(text.data(), text.size(), number)) number = value::Decimal{};
    rows.emplace_back(std::move(number), row);
  }
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    const int order = value::decimal_compare(a.first, b.first);
    return order != 0 ? order < 0 : a.second < b.second;
  });
  std::vector<uint32_t> out;
  for (const auto& entry : rows) out.push_back(entry.second);
  return out;
}

void write_lines(DocumentWriteContext& context, const DocumentWriteRequest& request,
                 const application::MetadataObject& kind, Image& header, Image& lines,
                 const DocumentHeaderState& state) {
  std::vector<ColumnTotal> totals = column_totals(context, kind, header, lines);
  const std::vector<uint32_t> existing = existing_line_rows(lines, state.identity);
  for (size_t index = 0; index < request.lines.size(); ++index) {
    const uint32_t row = index < existing.size() ? existing[index] : lines.append_row();
    put(lines, row, "IDDOC", state.identity);
    put_text(lines, row, "LINENO", utf8_to_utf16(std::to_string(index + 1)));
    context.field_change_encoder(lines, row, request.lines[index], true, request.kind_id,
                                 state.journal_row.row, state.identity);
    for (ColumnTotal& total : totals) {
      const std::string text = trim_spaces(field_text(lines, row, total.column));
      value::Decimal amount;
      value::Decimal sum;
      if (!value::parse_decimal(text.data(), text.size(), amount) ||
          !value::decimal_add(total.sum, amount, sum)) {
        fail_header("invalid numeric table total");
      }
      total.sum = std::move(sum);
    }
  }
  for (size_t index = request.lines.size(); index < existing.size(); ++index) {
    lines.mark_row_deleted(existing[index]);
  }
  for (const ColumnTotal& total : totals) {
    put_text(header, state.header_row.row, total.column,
             utf8_to_utf16(value::format_decimal(total.sum)));
  }
}

}  // namespace

void write_document_header(DocumentWriteContext& context, const DocumentWriteRequest& request,
                           const application::MetadataObject& kind, Image& header, Image* lines,
                           DocumentHeaderState& state, const DocumentHeaderWriteOptions& options) {
  if (!context.field_change_encoder) fail_header("document field change encoder is missing");
  Image& journal = *context.journal;
  const bool create = request.mode == document_write_create;
  const std::string kind_code = kind_code_of(request.kind_id);

  std::string stored_date;
  std::u16string stored_number;
  if (!create) {
    if (!state.journal_row.set) fail_header("document journal row is not set");
    stored_date = field_text(journal, state.journal_row.row, "DATE");
    stored_number =
        text::decode_cp1251(trim_spaces(field_text(journal, state.journal_row.row, "DOCNO")));
    state.date = utf8_to_utf16(stored_date);
    state.number = stored_number;
  }

  std::optional<std::string> time;
  for (const FieldChange& change : request.header_changes) {
    if (change.targets_standard_field(8)) {
      state.date = change.value.kind == value::kind::date ? change.value.date : change.value.text;
    } else if (change.targets_standard_field(7)) {
      state.number =
          change.value.kind == value::kind::number ? change.value.number : change.value.text;
    } else if (change.targets_standard_field(9)) {
      time = encode_document_time(change.value);
      if (!time) fail_header("document time is invalid");
    }
  }
  state.number = trim_white_space(state.number);

  if (state.date.size() >= 10 && state.date[4] == u'-') {
    state.date = state.date.substr(0, 4) + state.date.substr(5, 2) + state.date.substr(8, 2);
  }
  if (state.date.size() != 8 ||
      next_calendar_day(state.date.substr(0, 4) + u"-" + state.date.substr(4, 2) + u"-" +
                        state.date.substr(6, 2))
          .empty()) {
    fail_header("document date is invalid");
  }

  std::string scope = default_scope(kind);
  std::string journal_code = kNoJournal;
  if (const auto row = first_live_journal_row_of_kind(journal, kind_code, context.journal_lookup)) {
    scope = field_text(journal, *row, "DNPREFIX");
    journal_code = field_text(journal, *row, "IDJOURNAL");
  }
  if (journal_code == kNoJournal) journal_code = model_journal_code(context.model, kind.id);
  scope = periodic_scope(scope, state.date);

  const bool scan =
      create || utf8_to_utf16(stored_date) != state.date || stored_number != state.number;
  if (scan) {
    const ScopeNumbers numbers =
        scan_scope_numbers(journal, scope, windows1251_of(state.number),
                           create ? std::string() : state.identity, context.journal_lookup);
    if (state.number.empty() || (create && numbers.duplicate)) {
      state.number = utf8_to_utf16(std::to_string(numbers.largest + 1));
    } else if (numbers.duplicate) {
      fail_header("document number already exists in numerator");
    }
  }
  const std::string docno = docno_text(journal, kind, state.number);

  if (create) {
    state.identity = options.use_reserved_identity ? reserved_identity(request, state.identity)
                                                   : allocate_document_identity(context);
    state.header_row = {header.append_row(), true};
    state.journal_row = {journal.append_row(), true};
    put(header, state.header_row.row, "IDDOC", state.identity);
    const uint32_t row = state.journal_row.row;
    put(journal, row, "IDDOC", state.identity);
    put(journal, row, "IDDOCDEF", kind_code);
    put(journal, row, "IDJOURNAL", journal_code);
    put(journal, row, "TIME", time.value_or(kNoonTime));
    put(journal, row, "ACTCNT", "     0");
    put(journal, row, "ISMARK", " ");
  }
  if (create || options.update_journal_row) {
    const uint32_t row = state.journal_row.row;
    put(journal, row, "DNPREFIX", scope);
    put(journal, row, "DOCNO", docno);
    put_text(journal, row, "DATE", state.date);
    if (time && !create) put(journal, row, "TIME", *time);
    put(journal, row, "VERSTAMP", next_version_stamp(journal, row));
  }

  const bool lines_written = lines != nullptr && options.write_lines;
  if (!state.header_row.set && (options.update_journal_row || lines_written)) {
    const std::optional<uint32_t> row = header.find_first_row("IDDOC", state.identity);
    if (!row) fail_header("document header row is missing");
    state.header_row = {*row, true};
  }
  if (options.update_journal_row) {
    context.field_change_encoder(header, state.header_row.row, request.header_changes, false,
                                 request.kind_id, state.journal_row.row, state.identity);
  }
  if (lines_written) {
    write_lines(context, request, kind, header, *lines, state);
  }
}

uint32_t ensure_catalog_id_allocator_row(Image& allocator, const std::string& type_id,
                                         Image& catalog) {
  if (const std::optional<uint32_t> row = allocator_row(allocator, type_id)) return *row;
  if (catalog.row_count > 0) fail_header("catalog ID allocator is missing for populated catalog");
  const std::optional<uint32_t> base = allocator_row(allocator, kNoJournal);
  if (!base) fail_header("database ID allocator is missing");
  const std::string max_id = field_text(allocator, *base, "MAXID");
  if (max_id.size() != 9) fail_header("database ID allocator width is invalid");
  const uint32_t row = allocator.append_row();
  put(allocator, row, "TYPEID", type_id);
  put(allocator, row, "MAXID", "     0" + max_id.substr(6));
  return row;
}

}  // namespace pelmora77::data
