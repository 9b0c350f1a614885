// The questions a document write asks the document journal (1SJOURN) before it numbers a
// document or hands out an identity: the first live row of a document kind, whether a number
// is taken in a numbering scope and the largest numeric number there, and the highest identity
// counter with the base's suffix.
//
// Each question has two answers that must agree: a visit of every row in row order, and one
// through the journal's index tags (IDDOCDEF first, DNPREFIX+DOCNO, IDDOC) that reads only the
// few rows near the answer; the rows changed or appended in the image are always read
// directly. Without a usable tag the rows are visited. Failures are std::runtime_error with the
// texts of the image, the index reader and the base-36 reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pelmora77::data {

namespace own_document_storage {
struct Image;
}

enum class JournalLookup {
  row_scan,              // every row, in row order
  index_when_available,  // the index tags where they exist, else the row scan
};

// The first row in row order that is not deleted and whose IDDOCDEF holds the kind's bytes.
std::optional<uint32_t> first_live_journal_row_of_kind(own_document_storage::Image& journal,
                                                       const std::string& kind_id,
                                                       JournalLookup lookup);

struct ScopeNumbers {
  bool duplicate = false;  // a live row of the scope holds the number
  uint64_t largest = 0;    // the largest all-digit number of the scope, 0 when none
};

// Live rows whose DNPREFIX holds the scope's 18 bytes, except the rows of own_identity when it
// is not empty: whether one holds the number (DOCNO trimmed of spaces equals its bytes) and the
// largest number among those whose trimmed DOCNO is all digits and fits 64 bits.
ScopeNumbers scan_scope_numbers(own_document_storage::Image& journal, const std::string& scope,
                                const std::string& number, const std::string& own_identity,
                                JournalLookup lookup);

// The largest of `start` and the base-36 counters (first 6 characters) of every journal row,
// deleted ones included, whose 9-character IDDOC ends with the suffix. Throws "invalid base36
// storage identity" for such a counter that is not base 36.
uint64_t highest_document_counter(own_document_storage::Image& journal, const std::string& suffix,
                                  uint64_t start, JournalLookup lookup);

// The largest value of a text of the width that is spaces, 1 or more digits and spaces and that
// sorts at or below `bound` byte by byte; none when no such text does. The index answer stops
// its downward walk once this is no larger than what it has found.
std::optional<uint64_t> largest_number_sorting_at_or_below(const std::string& bound);

}  // namespace pelmora77::data
