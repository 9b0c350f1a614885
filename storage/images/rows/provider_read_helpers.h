// Small single-pass helpers of the provider's reads: the raw text of a field of a decoded table
// row, the key bytes of a journal row for the journal's chronological tags, whether a path names
// an entry directly inside the base folder, and the row numbers of (key, row) pairs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/dbf/dbf_table.h"

namespace pelmora77::data {

// A row of a table read by the table reader, with the fields its values follow.
struct DecodedRow {
  const std::vector<database::Field>* fields = nullptr;
  const database::Row* row = nullptr;

  // The stored bytes of the named field (ASCII case ignored); empty when there is no such field.
  std::string text_of(std::string_view field_name) const;
};

enum class JournalKeyKind { chronological, by_document_kind };

// The key of a journal row for the tag "DTOS(DATE)+TIME+IDDOC" (chronological) or
// "IDDOCDEF+DTOS(DATE)+TIME+IDDOC" (by_document_kind): DATE trimmed must be eight characters
// with lower <= DATE < upper, TIME and IDDOC not blank. By document kind, a row whose IDDOCDEF
// is blank or equals `kind` gives no key. No key is an empty text.
std::string journal_chronology_entry(const DecodedRow& row, std::string_view lower_date,
                                     std::string_view upper_date, JournalKeyKind key_kind,
                                     std::string_view kind = {});

// A path resolved against the base folder: an absolute path stays as it is, any other is joined
// to the base; the result is made lexically normal.
std::filesystem::path resolve_under_base(const std::filesystem::path& base,
                                         const std::filesystem::path& path);
// True when the resolved path names an entry directly inside the base folder.
bool is_path_under_base(const std::filesystem::path& base, const std::filesystem::path& path);
// Appends the resolved path to the list.
void collect_resolved_path(const std::filesystem::path& base, const std::filesystem::path& path,
                           std::vector<std::filesystem::path>& list);

// The row numbers of the pairs, in order.
std::vector<uint32_t> collect_row_numbers(
    const std::vector<std::pair<std::string, uint32_t>>& pairs);

}  // namespace pelmora77::data
