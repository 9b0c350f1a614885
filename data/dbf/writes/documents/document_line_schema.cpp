// The native preparation of a document write (see the header).
#include "data/dbf/writes/documents/document_line_schema.h"

#include <optional>

#include "core/text/text.h"
#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/helpers/provider_shared_helpers.h"
#include "data/dbf/provider/provider_lookups.h"
#include "metadata/model/application_model.h"
#include "storage/images/data_dictionary_map.h"

namespace pelmora77::data {
namespace {

// Registry kind codes of a document's header and table-part entries.
constexpr int32_t kHeaderRegistryKind = 1;
constexpr int32_t kLineRegistryKind = 2;

void set_detail(std::u16string& detail, const std::u16string& text) {
  if (detail.empty()) detail = text;
}

std::u16string caption_of(const application::ApplicationModel& model,
                          const std::u16string& document_identity,
                          const field::LogicalFieldRef& field) {
  if (field.kind == field::form::standard) {
    return u"#" + utf8_to_utf16(std::to_string(field.number));
  }
  if (const application::MetadataParameter* attribute =
          find_attribute_by_id(model, u"document", document_identity, field)) {
    if (!attribute->name.empty()) return attribute->name;
  }
  return field.kind == field::form::attribute ? field.name : field.presentation;
}

// A member that the native side loads from the row: a confirmed column of the line table.
bool loadable(const BindingEntry& entry) {
  return entry.confirmed && (entry.storage_kind == storage_kind::attribute_column ||
                             entry.storage_kind == storage_kind::standard_column);
}

bool all_decimal_digits(const std::u16string& text) {
  if (text.empty()) return false;
  for (const char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

MutationLineSchemaMember member_of(const BindingEntry& entry) {
  MutationLineSchemaMember member;
  member.field = entry.field;
  member.native_name = entry.column;
  member.loadable = loadable(entry);
  return member;
}

}  // namespace

void prepare_document_field_changes(std::vector<FieldChange>& changes, int32_t binding,
                                    const std::u16string& document_identity,
                                    const application::ApplicationModel& model,
                                    const BindingRegistry* bindings, const DataDictionaryMap& map) {
  const bool line = binding == kLineBinding;
  for (FieldChange& change : changes) {
    change.native_name.clear();
    change.native_reference_kind = 0;
    change.native_reference_texts = {};
    const BindingEntry* entry = bindings == nullptr
                                    ? nullptr
                                    : bindings->find(line ? kLineRegistryKind : kHeaderRegistryKind,
                                                     document_identity, change.field);
    if (entry != nullptr) {
      change.native_name = entry->column;
    } else if (const application::MetadataParameter* attribute =
                   find_attribute_by_id(model, u"document", document_identity, change.field)) {
      if (attribute->table_part == line) change.native_name = attribute->name;
    }
    if (const std::optional<ReferenceKeyTexts> key =
            resolve_reference_key(change.value, model, map)) {
      change.native_reference_kind = key->kind;
      change.native_reference_texts = {key->object_name, key->key, key->date, {}};
    }
  }
}

bool validate_document_line_schema(DocumentMutationRequest* request,
                                   const application::ApplicationModel& model,
                                   const BindingRegistry* bindings, const DataDictionaryMap& map,
                                   std::u16string& detail) {
  if (request == nullptr) {
    set_detail(detail, u"request-missing");
    return false;
  }
  const std::u16string& identity = request->key.metadata_identity;
  prepare_document_field_changes(request->header_changes, kHeaderBinding, identity, model, bindings,
                                 map);
  if (request->kind == mutation_kind::create) {
    for (const FieldChange& change : request->header_changes) {
      if (change.targets_standard_field(8)) {
        request->native_date =
            change.value.kind == value::kind::date ? change.value.date : change.value.scalar_text();
      } else if (change.targets_standard_field(7) && (change.value.kind == value::kind::scalar ||
                                                      change.value.kind == value::kind::string ||
                                                      change.value.kind == value::kind::number)) {
        request->native_number =
            change.value.kind == value::kind::number ? change.value.number : change.value.text;
      }
    }
  }
  std::vector<FieldChange> header;
  for (FieldChange& change : request->header_changes) {
    if (change.field.kind != field::form::attribute) continue;  // number and date travel apart
    const application::MetadataParameter* attribute =
        find_attribute_by_id(model, u"document", identity, change.field);
    if (attribute != nullptr && attribute->table_part) continue;
    if (change.native_name.empty()) {
      set_detail(detail,
                 u"header-native-member-unresolved:" + caption_of(model, identity, change.field));
      return false;
    }
    header.push_back(std::move(change));
  }
  request->header_changes = std::move(header);
  for (DocumentLineChanges& line : request->line_changes) {
    prepare_document_field_changes(line.changes, kLineBinding, identity, model, bindings, map);
  }

  request->line_schema.clear();
  request->line_table.clear();
  request->line_schema_complete = false;
  const application::MetadataObject* document = model.find_object(u"document", identity);
  bool model_members = false;
  if (document != nullptr) {
    for (const application::MetadataParameter& attribute : document->attributes) {
      if (!attribute.table_part) continue;
      model_members = true;
      const BindingEntry* entry =
          bindings == nullptr || !all_decimal_digits(attribute.id)
              ? nullptr
              : bindings->find(kLineRegistryKind, identity,
                               field::LogicalFieldRef::attribute_field(attribute.id));
      if (entry == nullptr) {
        set_detail(detail, u"metadata-line-member-unresolved");
        return false;
      }
      request->line_schema.push_back(member_of(*entry));
    }
  }
  if (!model_members && bindings != nullptr) {
    for (const BindingEntry* entry : bindings->owner_entries(kLineRegistryKind, identity)) {
      if (entry == nullptr || !entry->field.is_consistent()) {
        set_detail(detail, u"registry-line-member-unresolved");
        return false;
      }
      request->line_schema.push_back(member_of(*entry));
    }
  }
  if (!request->line_changes.empty() && request->line_schema.empty()) {
    set_detail(detail, u"line-schema-empty");
    return false;
  }
  const auto line_table = map.document_line_tables.find(identity);
  if (bindings == nullptr || line_table == map.document_line_tables.end() ||
      line_table->second.empty()) {
    set_detail(detail, u"binding-generation-unavailable");
    return false;
  }
  request->line_table = line_table->second;
  size_t loadable_members = 0;
  for (const MutationLineSchemaMember& member : request->line_schema) {
    if (member.loadable) ++loadable_members;
  }
  for (DocumentLineChanges& line : request->line_changes) {
    std::vector<FieldChange> kept;
    std::vector<const MutationLineSchemaMember*> matched;
    for (FieldChange& change : line.changes) {
      const MutationLineSchemaMember* member = nullptr;
      for (const MutationLineSchemaMember& candidate : request->line_schema) {
        if (candidate.field == change.field) {
          member = &candidate;
          break;
        }
      }
      if (member == nullptr) {
        if (change.targets_standard_field(12) || change.targets_standard_field(13)) continue;
        set_detail(detail,
                   u"line-field-outside-schema:" + caption_of(model, identity, change.field));
        return false;
      }
      if (!member->loadable) continue;
      kept.push_back(std::move(change));
      matched.push_back(member);
    }
    if (kept.size() != loadable_members) {
      set_detail(detail, u"line-loadable-count-mismatch");
      return false;
    }
    std::vector<const MutationLineSchemaMember*> seen;
    for (size_t at = 0; at < kept.size(); ++at) {
      if (matched[at]->native_name != kept[at].native_name) {
        set_detail(detail, u"line-native-member-mismatch");
        return false;
      }
      for (const MutationLineSchemaMember* other : seen) {
        if (other == matched[at]) {
          set_detail(detail, u"line-member-duplicate-or-nonloadable");
          return false;
        }
      }
      seen.push_back(matched[at]);
    }
    for (const MutationLineSchemaMember& member : request->line_schema) {
      bool found = !member.loadable;
      for (const MutationLineSchemaMember* other : seen) found = found || other == &member;
      if (!found) {
        set_detail(detail, u"line-loadable-member-missing");
        return false;
      }
    }
    line.changes = std::move(kept);
  }
  request->line_schema_complete = true;
  return true;
}

}  // namespace pelmora77::data
