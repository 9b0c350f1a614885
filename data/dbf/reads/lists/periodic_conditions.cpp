// Periodic attribute conditions of catalog lists read through the constant source (see the
// header).
#include "data/dbf/reads/lists/periodic_conditions.h"

#include <filesystem>

#include "core/text/text.h"
#include "core/value/runtime/context_reference.h"
#include "data/constants/constant_reads.h"
#include "data/constants/constant_value_source.h"
#include "data/dbf/bindings/table_logical_fields.h"
#include "data/dbf/reads/lists/complex_filters.h"
#include "data/dbf/values/dbf_identity.h"
#include "metadata/model/application_model.h"

namespace pelmora77::data {

const application::MetadataParameter* periodic_condition_attribute(
    const application::ApplicationModel* model, const std::u16string& catalog,
    const field::LogicalFieldRef& field) {
  if (model == nullptr || field.kind != field::form::attribute) return nullptr;
  const application::MetadataParameter* attribute =
      find_column_attribute(*model, u"catalog", catalog, field.name);
  return attribute != nullptr && attribute->periodic ? attribute : nullptr;
}

PeriodicConditionReader::PeriodicConditionReader(const std::u16string& table_path,
                                                 const application::ApplicationModel& model,
                                                 const std::u16string& catalog, std::u16string date)
    : source_(std::make_unique<constant::DbfConstantValueSource>(
          std::filesystem::path(table_path).parent_path().u16string())),
      date_(std::move(date)) {
  const application::MetadataObject* object = model.find_object(u"catalog", catalog);
  catalog_id_ = object != nullptr ? object->id : catalog;
}

PeriodicConditionReader::~PeriodicConditionReader() = default;

bool PeriodicConditionReader::matches(const application::MetadataParameter& attribute,
                                      const std::string& element_id,
                                      const AdvancedCondition& condition) {
  const std::optional<value::Reference> owner =
      make_context_reference(value::kind::catalog_reference, u"catalog", catalog_id_,
                             make_dbf_identity(element_id), {}, {});
  if (!owner) return false;
  const constant::ConvertedConstantValue read =
      constant::read_constant_value(*source_, attribute, *owner, date_, std::nullopt);
  if (!read.ok) return false;
  const value::V7Value& value = read.value;
  std::string raw;
  if (value.has_reference) {
    raw = value.reference.empty ? std::string("     0   ")
                                : parse_dbf_identity(value.reference.storage).value_or("");
  } else {
    raw = module::utf16_to_utf8(value::v7value_text(value));
  }
  return matches_complex_condition(raw, value::v7value_text(value), condition);
}

}  // namespace pelmora77::data
