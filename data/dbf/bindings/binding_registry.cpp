// Builds the binding registry from the model and the data dictionary: attributes of every
// object (and the common document attributes of documents), then constants, then enumerations,
// and hashes the result into the registry's fingerprint.
#include "data/dbf/bindings/binding_registry.h"

#include <cstdio>

#include "core/text/fnv_hash.h"
#include "core/text/text.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/session/dictionary_reader.h"
#include "metadata/model/application_model.h"

namespace pelmora77::data {

namespace {

enum class AttributeList { own, common_document };

struct BuildState {
  const std::vector<DictionaryTable>& tables;
  bool blob_routes = false;
  bool journal_searched = false;
  const DictionaryTable* journal = nullptr;
};

// Per object: the dictionary table found for each kind code.
struct ObjectTables {
  std::map<int32_t, const DictionaryTable*> found;
};

bool blob_table_complete(const std::vector<DictionaryTable>& tables) {
  for (const DictionaryTable& table : tables) {
    if (table.kind != table_kind::system || to_upper_wide(table.name) != u"1SBLOB") continue;
    for (const char16_t* name : {u"FIELDID", u"OBJID", u"BLOCKNO", u"BLOCK"}) {
      if (find_dd_field(table, name, nullptr) == nullptr) return false;
    }
    return true;
  }
  return false;
}

bool is_unlimited_string_type(const std::u16string& type_text) {
  const std::u16string key = normalize_name_key(type_text);
  return key == u"строка" || key == u"string" || key == u"s";
}

const DictionaryTable* object_table(BuildState& state, ObjectTables& cache, int32_t kind_code,
                                    const application::MetadataObject& object) {
  const auto found = cache.found.find(kind_code);
  if (found != cache.found.end()) return found->second;
  const DictionaryTable* table = find_dd_table(state.tables, kind_code, object.id, &object.name);
  cache.found[kind_code] = table;
  return table;
}

const DictionaryTable* journal_table(BuildState& state) {
  if (!state.journal_searched) {
    state.journal = find_dd_table(state.tables, object_kind::journal, {}, nullptr);
    state.journal_searched = true;
  }
  return state.journal;
}

void add_attribute_binding(BindingRegistry& registry, BuildState& state, ObjectTables& cache,
                           const application::MetadataObject& object,
                           const application::MetadataParameter& attribute, AttributeList list) {
  if (!text::is_all_digits(attribute.id)) return;
  BindingEntry entry;
  const bool document = name_key_equals(object.kind, u"document");
  entry.object_kind_code =
      document ? (attribute.table_part ? object_kind::document_lines : object_kind::document_header)
               : object_kind::catalog;
  entry.owner_code = entry.object_kind_code;
  entry.identity = object.id;
  entry.field = field::LogicalFieldRef::attribute_field(attribute.id);
  entry.type_text = attribute.type_code;
  entry.type_detail_1 = attribute.reference_kind;
  entry.type_detail_2 = attribute.reference_target;
  entry.name = attribute.name;
  entry.length = attribute.length;
  entry.precision = attribute.precision;
  const std::u16string* description = nullptr;
  if (attribute.standard_field != 0) {
    entry.column = standard_field_column(attribute.standard_field, entry.object_kind_code);
    entry.storage_kind = storage_kind::standard_column;
    entry.standard_column = true;
  } else {
    entry.column = u"SP" + attribute.id;
    entry.storage_kind = storage_kind::attribute_column;
    description = &attribute.name;
  }
  const DictionaryField* field = nullptr;
  if (const DictionaryTable* table = object_table(state, cache, entry.object_kind_code, object)) {
    field = find_dd_field(*table, entry.column, description);
  }
  if (field == nullptr && list == AttributeList::common_document) {
    if (const DictionaryTable* journal = journal_table(state)) {
      field = find_dd_field(*journal, entry.column, description);
    }
  }
  if (field != nullptr) {
    entry.column = field->name;
    entry.confirmed = true;
  } else if ((entry.object_kind_code == object_kind::catalog ||
              entry.object_kind_code == object_kind::document_header) &&
             !attribute.periodic && !attribute.table_part && attribute.length == 0 &&
             is_unlimited_string_type(attribute.type_code) && state.blob_routes) {
    entry.storage_kind = storage_kind::outside_row;
    entry.confirmed = true;
    entry.route_label = u"1sblob-unlimited-string";
  } else {
    entry.route_label = u"dd-field-unconfirmed";
  }
  registry.add(std::move(entry));
}

void hash_text(uint64_t& hash, const std::u16string& text) {
  for (char16_t unit : text) {
    hash = fnv1a64_byte(hash, static_cast<uint8_t>(unit & 0xFF));
    hash = fnv1a64_byte(hash, static_cast<uint8_t>(unit >> 8));
  }
  hash = fnv1a64_byte(hash, 0xFF);
}

}  // namespace

void BindingRegistry::add(BindingEntry entry) {
  if (!entry.field.is_consistent()) return;
  std::u16string key = make_binding_key(entry.object_kind_code, entry.identity, entry.field);
  if (key_index_.count(key) != 0) return;
  const size_t index = entries_.size();
  key_index_.emplace(std::move(key), index);
  owner_index_[{entry.object_kind_code, entry.identity}].push_back(index);
  entries_.push_back(std::move(entry));
}

const BindingEntry* BindingRegistry::find(int32_t object_kind_code, const std::u16string& identity,
                                          const field::LogicalFieldRef& field) const {
  const auto found = key_index_.find(make_binding_key(object_kind_code, identity, field));
  return found == key_index_.end() ? nullptr : &entries_[found->second];
}

std::vector<const BindingEntry*> BindingRegistry::owner_entries(
    int32_t object_kind_code, const std::u16string& identity) const {
  std::vector<const BindingEntry*> result;
  const auto found = owner_index_.find({object_kind_code, identity});
  if (found == owner_index_.end()) return result;
  for (size_t index : found->second) result.push_back(&entries_[index]);
  return result;
}

const std::vector<size_t>& BindingRegistry::entries_of(int32_t object_kind_code,
                                                       const std::u16string& identity) const {
  static const std::vector<size_t> none;
  const auto found = owner_index_.find({object_kind_code, identity});
  return found == owner_index_.end() ? none : found->second;
}

void BindingRegistry::compute_fingerprint() {
  uint64_t hash = kFnvOffsetBasis64;
  for (const BindingEntry& entry : entries_) {
    hash_text(hash, make_binding_key(entry.object_kind_code, entry.identity, entry.field));
    hash_text(hash, decimal_text(entry.owner_code));
    hash_text(hash, decimal_text(entry.storage_kind));
    hash_text(hash, entry.column);
    hash_text(hash, entry.type_text);
    hash_text(hash, entry.type_detail_1);
    hash_text(hash, entry.type_detail_2);
    hash_text(hash, entry.name);
    hash_text(hash, decimal_text(entry.length));
    hash_text(hash, decimal_text(entry.precision));
    hash_text(hash, entry.route_label);
    hash_text(hash, entry.confirmed ? u"1" : u"0");
    hash_text(hash, entry.standard_column ? u"1" : u"0");
  }
  char digits[17];
  std::snprintf(digits, sizeof digits, "%llX", static_cast<unsigned long long>(hash));
  fingerprint_.assign(digits, digits + std::char_traits<char>::length(digits));
}

BindingRegistry build_binding_routes(const application::ApplicationModel& model,
                                     const std::vector<DictionaryTable>& tables) {
  BindingRegistry registry;
  BuildState state{tables};
  state.blob_routes = blob_table_complete(tables);
  for (const application::MetadataObject& object : model.objects) {
    ObjectTables cache;
    for (const application::MetadataParameter& attribute : object.attributes) {
      add_attribute_binding(registry, state, cache, object, attribute, AttributeList::own);
    }
    if (object.kind != u"document") continue;
    for (const application::MetadataParameter& attribute : model.common_attributes) {
      add_attribute_binding(registry, state, cache, object, attribute,
                            AttributeList::common_document);
    }
  }
  for (const application::ConstantDefinition& constant : model.constants) {
    if (!text::is_all_digits(constant.id)) continue;
    BindingEntry entry;
    entry.object_kind_code = binding_kind::constant;
    entry.owner_code = 3;
    entry.identity = constant.id;
    entry.field = field::LogicalFieldRef::attribute_field(constant.id);
    entry.storage_kind = storage_kind::constant_route;
    entry.type_text = constant.type_code;
    entry.type_detail_1 = constant.reference_kind;
    entry.type_detail_2 = constant.reference_target;
    entry.length = constant.length;
    entry.precision = constant.precision;
    entry.confirmed = true;
    entry.route_label = constant.periodic ? u"periodic-constant-route" : u"constant-route";
    registry.add(std::move(entry));
  }
  for (const application::EnumerationDefinition& enumeration : model.enumerations) {
    if (!text::is_all_digits(enumeration.id)) continue;
    BindingEntry entry;
    entry.object_kind_code = binding_kind::enumeration;
    entry.owner_code = 4;
    entry.identity = enumeration.id;
    entry.field = field::LogicalFieldRef::attribute_field(enumeration.id);
    entry.storage_kind = storage_kind::enumeration_route;
    entry.confirmed = true;
    entry.route_label = u"metadata-enumeration-route";
    registry.add(std::move(entry));
  }
  registry.compute_fingerprint();
  return registry;
}

}  // namespace pelmora77::data
