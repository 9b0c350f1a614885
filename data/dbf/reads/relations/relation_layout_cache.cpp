// The plan-layout memo of the relations read (see the header).
#include "data/dbf/reads/relations/relation_layout_cache.h"

namespace pelmora77::data {

std::string dbf_layout_signature(const std::vector<database::Field>& layout) {
  std::string signature;
  for (const database::Field& field : layout) {
    signature += field.name;
    signature.push_back('\0');
    signature.push_back(field.type);
    signature.push_back(static_cast<char>(field.length & 0xFF));
    signature.push_back(static_cast<char>(field.length >> 8));
    signature.push_back(static_cast<char>(field.decimals));
  }
  return signature;
}

const std::vector<TableLogicalField>* RelationLayoutCache::find(
    const std::u16string& owner_word, const std::u16string& kind_identity,
    const std::string& signature) const {
  const auto found = entries_.find({owner_word, kind_identity});
  if (found == entries_.end() || found->second.signature != signature) return nullptr;
  return &found->second.fields;
}

void RelationLayoutCache::store(const std::u16string& owner_word,
                                const std::u16string& kind_identity, std::string signature,
                                std::vector<TableLogicalField> fields) {
  if (entries_.size() >= capacity) entries_.clear();
  entries_[{owner_word, kind_identity}] = Entry{std::move(signature), std::move(fields)};
}

}  // namespace pelmora77::data
