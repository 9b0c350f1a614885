// Small tests and searches that the provider's list, journal, account and write paths run over
// their in-memory records, each with one exact definition, and the small storage types they
// report with. None keeps state. Record types belong to the callers; each template names the
// members it reads.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/text/text.h"
#include "storage/dbf/dbf_table.h"
#include "storage/images/field_type_descriptor.h"

namespace pelmora77::data {

// True for empty or white-space bytes and for a number equal to zero ("0", " 0.00 ", "-0"); the
// numeric reading of an amount or flag column (is_blank_or_zero of dbf_field_text.h is the
// stricter text test, for which "0.00" is not zero).
bool is_blank_or_zero_number(std::string_view bytes);

// Patterns: any document (kind 1, type code 10) and any reference (kind 1, type code 1), with
// empty names.
bool is_any_document_type(const FieldTypeDescriptor& type);
bool is_any_reference_type(const FieldTypeDescriptor& type);

namespace own_document_storage {

// A refused document deletion, with its kebab-case code ("document-delete-referenced", ...).
class DocumentDeleteRejected : public std::runtime_error {
 public:
  DocumentDeleteRejected(std::string code_in, std::string message)
      : std::runtime_error(std::move(message)), code(std::move(code_in)) {}
  std::string code;
};

}  // namespace own_document_storage

// Every text of the range occurs in the list (true for an empty range).
template <typename Texts, typename List>
bool all_in_list(const Texts& texts, const List& list) {
  return std::all_of(std::begin(texts), std::end(texts), [&](const auto& text) {
    return std::find(std::begin(list), std::end(list), text) != std::end(list);
  });
}

// Some entry (members kind, name) has the kind "catalog" and exactly that name.
template <typename Entries, typename Name>
bool has_catalog_entry(const Entries& entries, const Name& name) {
  return std::any_of(std::begin(entries), std::end(entries), [&](const auto& entry) {
    return entry.kind == "catalog" && entry.name == name;
  });
}

// Some text, lower-cased, starts with the lower-cased query or has it right after a space; an
// empty query matches every text.
bool matches_word_prefix(const std::vector<std::u16string>& texts, std::u16string_view query);

// Some entry's member flag is set.
template <typename Entries>
bool any_flagged_entry(const Entries& entries) {
  return std::any_of(std::begin(entries), std::end(entries),
                     [](const auto& entry) { return static_cast<bool>(entry.flag); });
}

// Some entry not excluded by either flag (members excluded, skipped) matches: one with its own
// key set (member keys, a pointer or optional that may be empty) when the key is in it, any
// other when its field_name is not a field of the layout.
template <typename Entries, typename Key>
bool any_missing_field(const Entries& entries, const Key& key, const database::Table& layout) {
  return std::any_of(std::begin(entries), std::end(entries), [&](const auto& entry) {
    if (entry.excluded || entry.skipped) return false;
    if (entry.keys) return entry.keys->count(key) != 0;
    return !database::find_field_index(layout, entry.field_name).has_value();
  });
}

// Every selected record (members selected, type) has the any-document type and its value,
// resolved to a document kind, gives one and the same non-empty kind, left in `kind`.
// value_text(record) gives the record's value as field text (its typed value converted, else
// its text); resolve_kind(text) the canonical document kind or an empty text.
template <typename Records, typename ValueText, typename ResolveKind>
bool documents_resolve_to_one(const Records& records, ValueText&& value_text,
                              ResolveKind&& resolve_kind, std::u16string& kind) {
  for (const auto& record : records) {
    if (!record.selected) continue;
    if (!is_any_document_type(record.type)) return false;
    const std::u16string resolved = resolve_kind(value_text(record));
    if (resolved.empty()) return false;
    if (!kind.empty() && kind != resolved) return false;
    kind = resolved;
  }
  return true;
}

// The first entry with exactly that name (member name).
template <typename Entries, typename Name>
auto find_named_entry(const Entries& entries, const Name& name) {
  return std::find_if(std::begin(entries), std::end(entries),
                      [&](const auto& entry) { return entry.name == name; });
}

std::vector<FieldTypeDescriptor>::const_iterator find_any_reference_field(
    const std::vector<FieldTypeDescriptor>& types);

// The first entry (members code, name: wide texts) whose code, a space and name equal the
// target.
template <typename Entries>
auto find_code_and_name(const Entries& entries, std::u16string_view target) {
  return std::find_if(std::begin(entries), std::end(entries), [&](const auto& entry) {
    return target.size() == entry.code.size() + 1 + entry.name.size() &&
           target.substr(0, entry.code.size()) == entry.code && target[entry.code.size()] == u' ' &&
           target.substr(entry.code.size() + 1) == entry.name;
  });
}

// The first entry with the same 32-bit identity (member id).
template <typename Entries, typename Entry>
auto find_by_id(const Entries& entries, const Entry& wanted) {
  return std::find_if(std::begin(entries), std::end(entries),
                      [&](const auto& entry) { return entry.id == wanted.id; });
}

template <typename Entries, typename Entry>
bool no_entry_with_id(const Entries& entries, const Entry& wanted) {
  return find_by_id(entries, wanted) == std::end(entries);
}

// Removes, in order, the records whose parent_code differs from the code.
template <typename Record, typename Code>
void keep_children_of(std::vector<Record>& records, const Code& code) {
  std::erase_if(records, [&](const Record& record) { return !(record.parent_code == code); });
}

// One column of a row filter: the rows it admits; a column with `alternative` set starts a new
// group (OR), the others join the group before them (AND).
struct RowFilterColumn {
  std::unordered_set<uint32_t> rows;
  bool alternative = false;
};

// Removes, in order, the rows that pass no group of the columns; without columns every row
// stays.
void keep_matching_rows(std::vector<uint32_t>& rows, const std::vector<RowFilterColumn>& columns);

}  // namespace pelmora77::data
