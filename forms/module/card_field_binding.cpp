// Card field binding: the header and table column name sets of the card's object and the cached
// binding of a name to the object's field.
#include <optional>

#include "core/profiling/phase_span.h"
#include "core/text/text.h"
#include "forms/module/card_module_runtime.h"
#include "metadata/model/metadata_universe.h"
#include "metadata/model/name_keys.h"
#include "runtime/module/module_source_scan.h"

namespace pelmora77::forms {

namespace {

std::string folded_utf8(std::u16string_view name) {
  return text::utf8_copy_or_empty(utf16_to_utf8(name));
}

// The standard names of the object kinds that have them.
std::vector<std::u16string_view> standard_header_names(std::string_view kind) {
  if (kind == "catalog") return {u"Код", u"Наименование"};
  if (kind == "document") return {u"Номер", u"НомерДок", u"Дата", u"ДатаДок", u"ВремяДок"};
  return {};
}

// The standard field a name of the form stands for (the form description's own names).
std::optional<field::LogicalFieldRef> standard_field_of_name(std::string_view kind,
                                                             const std::string& folded) {
  const std::u16string wide = utf8_to_utf16(folded);
  int32_t role = form::standard_field_role(wide);
  if (kind == "document" && folded == text::utf8_copy_or_empty("Номер"))
    role = form::standard_role_number;
  if (kind == "document" && folded == text::utf8_copy_or_empty("Дата"))
    role = form::standard_role_date;
  if (role == form::standard_role_none) return std::nullopt;
  return field::LogicalFieldRef::standard_field(role);
}

// The one attribute whose code name folds to `folded`; `ambiguous` when two with different
// reference names do.
const application::MetadataParameter* unique_attribute(
    const std::vector<application::MetadataParameter>& attributes, const std::string& folded,
    bool& ambiguous) {
  const application::MetadataParameter* found = nullptr;
  for (const application::MetadataParameter& attribute : attributes) {
    if (folded_utf8(attribute.name) != folded) continue;
    if (found && found->id != attribute.id) {
      ambiguous = true;
      return nullptr;
    }
    found = &attribute;
  }
  return found;
}

// The attribute record behind a field (the object's attributes, then the common document ones).
std::optional<application::MetadataParameter> attribute_of_field(
    const ApplicationCardContext& card, const field::LogicalFieldRef& field) {
  if (field.kind != field::form::attribute) return std::nullopt;
  if (const application::MetadataObject* object = card_metadata_object(card)) {
    for (const application::MetadataParameter& attribute : object->attributes) {
      if (attribute.id == field.name) return attribute;
    }
  }
  if (card.kind_word == "document" && card.universe) {
    if (const auto* common = card.universe->common_document_attributes()) {
      for (const application::MetadataParameter& attribute : *common) {
        if (attribute.id == field.name) return attribute;
      }
    }
  }
  return std::nullopt;
}

}  // namespace

const application::MetadataObject* card_metadata_object(const ApplicationCardContext& card) {
  if (card.universe) {
    if (card.kind_word == "document") return card.universe->find_document(card.metadata_name);
    if (card.kind_word == "catalog") return card.universe->find_catalog(card.metadata_name);
  }
  if (card.model) return card.model->find_object(utf8_to_utf16(card.kind_word), card.metadata_name);
  return nullptr;
}

void CardModuleRuntime::rebuild_field_binding_names() {
  member_kind_misses_with_row_.clear();
  member_kind_misses_without_row_.clear();
  module_variable_names_.clear();
  for (const std::string& name : module::collect_module_variables(card_->form_module_text))
    module_variable_names_.insert(text::utf8_copy_or_empty(name));
  for (const std::u16string_view name : standard_header_names(card_->kind_word)) {
    std::string folded = folded_utf8(name);
    if (!folded.empty()) header_names_.insert(std::move(folded));
  }
  const application::MetadataObject* object = card_metadata_object(*card_);
  if (!object) return;
  for (const application::MetadataParameter& attribute : object->attributes) {
    std::string folded = folded_utf8(attribute.name);
    if (folded.empty()) continue;
    (attribute.table_part ? table_column_names_ : header_names_).insert(std::move(folded));
  }
}

const card_field_binding& CardModuleRuntime::resolve_card_field_binding(std::string_view name) {
  const std::string folded = text::utf8_copy_or_empty(name);
  const auto cached = binding_cache_.find(folded);
  if (cached != binding_cache_.end()) return cached->second;
  profiling::PhaseSpan miss("card.field-binding-miss");

  card_field_binding binding;
  bool ambiguous = false;
  const bool document = card_->kind_word == "document";
  if (card_->universe || card_->model) {
    const application::MetadataObject* object = card_metadata_object(*card_);
    const application::MetadataParameter* attribute =
        object ? unique_attribute(object->attributes, folded, ambiguous) : nullptr;
    if (!attribute && !ambiguous && document && card_->universe) {
      if (const auto* common = card_->universe->common_document_attributes())
        attribute = unique_attribute(*common, folded, ambiguous);
    }
    if (attribute) {
      binding.field = field::LogicalFieldRef::attribute_field(attribute->id);
      binding.attribute = *attribute;
    }
  }
  const bool time_of_day = document && !binding.field &&
                           folded == text::utf8_copy_or_empty("Время") &&
                           !header_names_.count(folded) && !table_column_names_.count(folded);
  if (!ambiguous && !time_of_day && !binding.field) {
    binding.field = standard_field_of_name(card_->kind_word, folded);
    if (binding.field) binding.attribute = attribute_of_field(*card_, *binding.field);
  }
  return binding_cache_.emplace(folded, std::move(binding)).first->second;
}

}  // namespace pelmora77::forms
