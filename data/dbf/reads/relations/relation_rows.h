// The row work of the document relations read: where the fields it reads lie in 1SJOURN and in
// the header and lines tables, what a journal row tells of its candidates (found, posted,
// marked), which rows' relation cells are worth decoding, and the matching of decoded cells
// against the document.
//
// Promises: a row the equality index should not have given (deleted, or of another identity)
// throws "relation locator identity changed"; a journal row of another kind than its candidate
// throws RelationReferenceTypeMismatch; every other failure is a std::runtime_error with a fixed
// text ("relation field is unavailable", "invalid document line number", "invalid relation
// reference identity").
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/value/applied/v7_value.h"
#include "data/dbf/reads/relations/relation_fields.h"
#include "data/dbf/reads/relations/relation_source_passes.h"

namespace pelmora77::data {

// What the read tells of one candidate; one byte a flag.
struct DocumentRelationMatch {
  uint8_t resolved = 0;  // its journal row was read; the other flags mean something only then
  uint8_t related = 0;   // a relation field holds a reference equal to the document
  uint8_t posted = 0;
  uint8_t marked = 0;
};

// A journal row whose kind differs from the kind of its candidate reference.
class RelationReferenceTypeMismatch : public std::runtime_error {
 public:
  RelationReferenceTypeMismatch() : std::runtime_error("invalid document reference type") {}
};

struct DecodedRelationCell {
  std::u16string text;
  std::string raw;
  const RelationFieldDescriptor* field = nullptr;
};

// The decoded relation cells of one row and the candidates the row belongs to.
struct DecodedRelationRow {
  std::vector<DecodedRelationCell> cells;
  std::vector<size_t> candidates;
};

// What the row visitors of one read share.
struct RelationReadState {
  const std::vector<value::Reference>* candidates = nullptr;
  std::vector<DocumentRelationMatch>* matches = nullptr;
  // Candidate identity bytes -> indices of the candidates of eligible kinds that carry them.
  std::unordered_map<std::string, std::vector<size_t>> candidates_by_identity;
  value::Reference document;
  std::optional<std::string> needle;  // the document's 9 IDDOC bytes, when it has them
  std::unordered_set<std::string> journal_found;
  RelationReadCounters counters;
};

struct RelationJournalLayout {
  uint32_t iddoc = 0;
  uint32_t iddocdef = 0;
  uint32_t closed = 0;
  uint32_t ismark = 0;
  // Per eligible kind, the field indices of its journal relation columns (parallel to the
  // plan's journal_columns).
  std::map<std::u16string, std::vector<uint32_t>> kind_columns;
};

// Throws "relation field is unavailable" for a field the journal lacks.
RelationJournalLayout make_relation_journal_layout(
    const database::Table& journal, const std::map<std::u16string, RelationPlan>& plans);

struct RelationSourceLayout {
  uint32_t iddoc = 0;
  std::optional<uint32_t> lineno;  // lines tables
  std::vector<uint32_t> columns;   // parallel to the source's fields
};

RelationSourceLayout make_relation_source_layout(const RelationSource& source, bool lines);

// The journal pass's visitor: the row must be live and of a candidate identity; a repeated
// identity is ignored. Sets resolved, posted and marked and collects the kind's journal cells
// into `decoded` (by kind).
void visit_relation_journal_row(RelationReadState& state, const RelationJournalLayout& layout,
                                const std::map<std::u16string, RelationPlan>& plans,
                                const RelationRowView& row,
                                std::map<std::u16string, std::vector<DecodedRelationRow>>& decoded);
void apply_relation_journal_row(RelationReadState& state, const RelationJournalLayout& layout,
                                const std::map<std::u16string, RelationPlan>& plans,
                                const RelationRowView& row,
                                std::map<std::u16string, std::vector<DecodedRelationRow>>& decoded);

// One source pass of one kind.
struct RelationSourcePass {
  const std::u16string* kind = nullptr;
  const RelationSource* source = nullptr;
  RelationSourceLayout layout;
  bool lines = false;
  std::unordered_set<std::string> headers_found;
  std::vector<DecodedRelationRow> decoded;
};

void visit_relation_source_row(RelationReadState& state, RelationSourcePass& pass,
                               const RelationRowView& row);
void apply_relation_source_row(RelationReadState& state, RelationSourcePass& pass,
                               const RelationRowView& row);

// Decodes the row's relation cells (columns parallel to fields) unless no cell can hold the
// needle, and appends them with the candidates to `decoded`.
void collect_relation_cells(RelationReadState& state, const RelationRowView& row,
                            const std::vector<uint32_t>& columns,
                            const std::vector<RelationFieldDescriptor>& fields,
                            const std::vector<size_t>& candidates,
                            std::vector<DecodedRelationRow>& decoded);

// Sets `related` for the candidates of every row one of whose cells refers to the document.
void match_relation_cells(RelationReadState& state, const std::vector<DecodedRelationRow>& rows);

// The value a relation cell holds; throws "invalid relation reference identity" when it cannot
// be read as a value.
value::V7Value relation_cell_value(const DecodedRelationCell& cell);

}  // namespace pelmora77::data
