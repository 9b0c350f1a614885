// The provider's memo of which logical fields the header and lines tables of each document kind
// hold, so that a relations read does not describe the same tables again on every call. An
// entry is keyed by the owner word ("document" for a header table, "document-lines" for a lines
// table) and the kind's identity, and stays valid while the table's layout signature is
// unchanged. The memo holds at most 256 entries and is emptied when an insertion finds it full.
//
// Not synchronised: the provider guards it with its own mutex.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "data/dbf/bindings/table_logical_fields.h"
#include "storage/dbf/dbf_field.h"

namespace pelmora77::data {

// For each field in order: its name, a zero byte, its type letter, its width as 2 bytes little-
// endian and its decimal count as 1 byte.
std::string dbf_layout_signature(const std::vector<database::Field>& layout);

class RelationLayoutCache {
 public:
  static constexpr size_t capacity = 256;

  // The entries stored for the key under this very signature; null otherwise.
  const std::vector<TableLogicalField>* find(const std::u16string& owner_word,
                                             const std::u16string& kind_identity,
                                             const std::string& signature) const;
  // Stores (or replaces) the entries of the key; empties the memo first when it is full.
  void store(const std::u16string& owner_word, const std::u16string& kind_identity,
             std::string signature, std::vector<TableLogicalField> fields);
  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::string signature;
    std::vector<TableLogicalField> fields;
  };
  std::map<std::pair<std::u16string, std::u16string>, Entry> entries_;
};

}  // namespace pelmora77::data
