// Captions and reference keys of decoded document fields, and the code field lookup.
#include "data/dbf/reads/document_field_annotation.h"

#include "core/text/text.h"
#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/helpers/provider_shared_helpers.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/provider/provider_lookups.h"
#include "metadata/model/application_model.h"

namespace pelmora77::data {
namespace {

std::u16string caption_of(const DecodedDocumentField& decoded, DocumentPart part,
                          const std::u16string& document_kind,
                          const DbfApplicationDataProvider& provider) {
  const int32_t kind_code = static_cast<int32_t>(part) + 1;
  if (provider.bindings()) {
    if (const BindingEntry* entry =
            provider.bindings()->find(kind_code, document_kind, decoded.field)) {
      return entry->name;
    }
  }
  if (!provider.model()) return {};
  const application::MetadataParameter* attribute =
      find_attribute_by_id(*provider.model(), u"document", document_kind, decoded.field);
  if (attribute == nullptr || attribute->table_part != (part == DocumentPart::lines)) return {};
  return attribute->name;
}

std::u16string lowered(const std::u16string& text) {
  return value::to_lower_case(text.data(), text.size());
}

}  // namespace

void annotate_document_fields(std::vector<DecodedDocumentField>& fields, DocumentPart part,
                              const std::u16string& document_kind,
                              const DbfApplicationDataProvider& provider) {
  for (DecodedDocumentField& decoded : fields) {
    decoded.caption.clear();
    decoded.key_kind = 0;
    decoded.key_object_name.clear();
    decoded.key_text.clear();
    decoded.key_date.clear();
    decoded.caption = caption_of(decoded, part, document_kind, provider);
    if (!provider.model()) continue;
    const std::optional<ReferenceKeyTexts> key =
        resolve_reference_key(decoded.value, *provider.model(), provider.dictionary_map());
    if (!key) continue;
    decoded.key_kind = key->kind;
    decoded.key_object_name = key->object_name;
    decoded.key_text = key->key;
    decoded.key_date = key->date;
  }
}

const DecodedDocumentField* find_row_by_code_text(const std::vector<DecodedDocumentField>& fields,
                                                  const std::u16string& text) {
  const std::u16string wanted = lowered(text);
  for (const DecodedDocumentField& decoded : fields) {
    const field::LogicalFieldRef& field = decoded.field;
    if (field.kind != field::form::standard || field.number != 1 || !field.is_consistent()) {
      continue;
    }
    if (lowered(trim_whitespace(decoded.text)) == wanted) return &decoded;
  }
  return nullptr;
}

}  // namespace pelmora77::data
