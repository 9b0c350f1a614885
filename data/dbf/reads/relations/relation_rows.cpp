// Row work of the relations read (see the header).
#include "data/dbf/reads/relations/relation_rows.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "core/value/applied/value_reference.h"
#include "core/value/runtime/context_reference.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/dbf/values/field_value_text.h"
#include "data/dbf/values/identity_text.h"
#include "storage/dbf/dbf_field.h"
#include "storage/dbf/dbf_field_text.h"

namespace pelmora77::data {

namespace {

uint32_t required_field(const database::Table& table, const std::u16string& name) {
  const int32_t index = find_dbf_field(table.fields, name);
  if (index < 0) throw std::runtime_error("relation field is unavailable");
  return static_cast<uint32_t>(index);
}

std::vector<uint32_t> column_indices(const database::Table& table,
                                     const std::vector<RelationFieldDescriptor>& fields) {
  std::vector<uint32_t> columns;
  columns.reserve(fields.size());
  for (const RelationFieldDescriptor& field : fields) {
    columns.push_back(required_field(table, field.column));
  }
  return columns;
}

std::string field_key(const RelationRowView& row, uint32_t field) {
  const RawFieldBytes bytes = raw_field_bytes(row, field);
  return std::string(reinterpret_cast<const char*>(bytes.data), bytes.width);
}

database::FieldValue field_value(const RelationRowView& row, uint32_t field) {
  const RawFieldBytes bytes = raw_field_bytes(row, field);
  return database::decode_field((*row.fields)[field], bytes.data);
}

// The candidates of the row's IDDOC; the row must be live and carry a candidate identity, since
// the equality index gave it for one.
const std::vector<size_t>& located_candidates(const RelationReadState& state,
                                              const RelationRowView& row, uint32_t iddoc) {
  const auto found = state.candidates_by_identity.find(field_key(row, iddoc));
  if (row.record[0] == '*' || found == state.candidates_by_identity.end()) {
    throw std::runtime_error("relation locator identity changed");
  }
  return found->second;
}

bool is_mark_text(const std::u16string& text) {
  return text == u"true" || text == u"1" || text == u"T" || text == u"*";
}

// A line number: optional leading blanks, an optional minus and digits, trailing blanks; at
// least 1.
bool is_valid_line_number(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  uint64_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<uint64_t>(c - '0');
    if (number > (uint64_t{INT64_MAX} - digit) / 10) return false;
    number = number * 10 + digit;
  }
  return !negative && number >= 1;
}

bool could_hold_needle(const RawFieldBytes& cell, const std::string& needle) {
  if (cell.width != 9 && cell.width != 13 && cell.width != 23) return true;
  const std::string_view bytes(reinterpret_cast<const char*>(cell.data), cell.width);
  return bytes.find(needle) != std::string_view::npos;
}

bool is_blank_identity(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char c) { return c == ' ' || c == '0' || c == '\0'; });
}

// A 9-byte cell of a reference to one document kind holds only the identity.
std::optional<value::V7Value> fixed_kind_document(const DecodedRelationCell& cell) {
  std::optional<value::Reference> reference = make_context_reference(
      value::kind::document_reference, u"document", cell.field->document_kind,
      make_dbf_identity(cell.raw), cell.field->document_kind, {});
  if (!reference) return std::nullopt;
  value::V7Value result;
  result.kind = value::kind::document_reference;
  result.has_reference = true;
  result.reference = std::move(*reference);
  return result;
}

}  // namespace

RelationJournalLayout make_relation_journal_layout(
    const database::Table& journal, const std::map<std::u16string, RelationPlan>& plans) {
  RelationJournalLayout layout;
  layout.iddoc = required_field(journal, u"IDDOC");
  layout.iddocdef = required_field(journal, u"IDDOCDEF");
  layout.closed = required_field(journal, u"CLOSED");
  layout.ismark = required_field(journal, u"ISMARK");
  for (const auto& [kind, plan] : plans) {
    if (plan.eligible) layout.kind_columns[kind] = column_indices(journal, plan.journal_columns);
  }
  return layout;
}

RelationSourceLayout make_relation_source_layout(const RelationSource& source, bool lines) {
  RelationSourceLayout layout;
  layout.iddoc = required_field(source.table, u"IDDOC");
  if (lines) layout.lineno = required_field(source.table, u"LINENO");
  layout.columns = column_indices(source.table, source.fields);
  return layout;
}

void visit_relation_journal_row(
    RelationReadState& state, const RelationJournalLayout& layout,
    const std::map<std::u16string, RelationPlan>& plans, const RelationRowView& row,
    std::map<std::u16string, std::vector<DecodedRelationRow>>& decoded) {
  ++state.counters.rows_visited;
  located_candidates(state, row, layout.iddoc);
  apply_relation_journal_row(state, layout, plans, row, decoded);
}

void apply_relation_journal_row(
    RelationReadState& state, const RelationJournalLayout& layout,
    const std::map<std::u16string, RelationPlan>& plans, const RelationRowView& row,
    std::map<std::u16string, std::vector<DecodedRelationRow>>& decoded) {
  std::string identity = field_key(row, layout.iddoc);
  if (!state.journal_found.insert(identity).second) return;
  const std::vector<size_t>& indices = state.candidates_by_identity.at(identity);
  const std::string kind_bytes = field_key(row, layout.iddocdef);
  const std::u16string kind =
      base36_identity_to_decimal(std::u16string(kind_bytes.begin(), kind_bytes.end()));
  for (size_t index : indices) {
    if ((*state.candidates)[index].metadata != kind) throw RelationReferenceTypeMismatch();
  }
  const bool posted = text_flags_include(field_value_to_text(field_value(row, layout.closed)), 1);
  const bool marked = is_mark_text(decode_field_text(field_value(row, layout.ismark)).text);
  for (size_t index : indices) {
    DocumentRelationMatch& match = (*state.matches)[index];
    match.resolved = 1;
    match.posted = posted ? 1 : 0;
    match.marked = marked ? 1 : 0;
  }
  const auto plan = plans.find(kind);
  const auto columns = layout.kind_columns.find(kind);
  if (plan == plans.end() || columns == layout.kind_columns.end() || columns->second.empty()) {
    return;
  }
  collect_relation_cells(state, row, columns->second, plan->second.journal_columns, indices,
                         decoded[kind]);
}

void visit_relation_source_row(RelationReadState& state, RelationSourcePass& pass,
                               const RelationRowView& row) {
  ++state.counters.rows_visited;
  located_candidates(state, row, pass.layout.iddoc);
  apply_relation_source_row(state, pass, row);
}

void apply_relation_source_row(RelationReadState& state, RelationSourcePass& pass,
                               const RelationRowView& row) {
  std::string identity = field_key(row, pass.layout.iddoc);
  const std::vector<size_t>& indices = state.candidates_by_identity.at(identity);
  if ((*state.candidates)[indices.front()].metadata != *pass.kind) return;
  if (!pass.lines && !pass.headers_found.insert(std::move(identity)).second) return;
  if (pass.lines && !is_valid_line_number(field_key(row, *pass.layout.lineno))) {
    throw std::runtime_error("invalid document line number");
  }
  collect_relation_cells(state, row, pass.layout.columns, pass.source->fields, indices,
                         pass.decoded);
}

void collect_relation_cells(RelationReadState& state, const RelationRowView& row,
                            const std::vector<uint32_t>& columns,
                            const std::vector<RelationFieldDescriptor>& fields,
                            const std::vector<size_t>& candidates,
                            std::vector<DecodedRelationRow>& decoded) {
  if (state.needle) {
    const bool worth_decoding = std::any_of(columns.begin(), columns.end(), [&](uint32_t column) {
      return could_hold_needle(raw_field_bytes(row, column), *state.needle);
    });
    if (!worth_decoding) return;
  }
  DecodedRelationRow out;
  out.cells.reserve(columns.size());
  for (size_t i = 0; i < columns.size() && i < fields.size(); ++i) {
    const DecodedFieldText text = decode_field_text(field_value(row, columns[i]));
    out.cells.push_back(DecodedRelationCell{text.text, text.raw, &fields[i]});
    ++state.counters.relation_cells;
  }
  out.candidates = candidates;
  decoded.push_back(std::move(out));
}

value::V7Value relation_cell_value(const DecodedRelationCell& cell) {
  const int32_t requested =
      cell.field != nullptr && cell.field->value_kind == value::kind::catalog_reference
          ? value::kind::catalog_reference
          : value::kind::document_reference;
  std::optional<value::V7Value> result;
  if (cell.raw.size() == 9 && requested == value::kind::document_reference &&
      !cell.field->document_kind.empty() && !is_blank_identity(cell.raw)) {
    result = fixed_kind_document(cell);
  } else {
    result = decode_reference_field(cell.raw.data(), cell.raw.size(), requested);
    if (!result && !cell.text.empty()) result = value_from_typed_text(cell.text, requested);
  }
  if (!result) throw std::runtime_error("invalid relation reference identity");
  return std::move(*result);
}

void match_relation_cells(RelationReadState& state, const std::vector<DecodedRelationRow>& rows) {
  for (const DecodedRelationRow& row : rows) {
    for (const DecodedRelationCell& cell : row.cells) {
      const value::V7Value value = relation_cell_value(cell);
      if (value.kind != value::kind::document_reference || !value.has_reference ||
          value.reference.empty || !value.holds_well_formed_reference() ||
          !value::references_equal(value.reference, state.document)) {
        continue;
      }
      for (size_t index : row.candidates) (*state.matches)[index].related = 1;
      break;
    }
  }
}

}  // namespace pelmora77::data
