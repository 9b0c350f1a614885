// Provider lookups (see the header).
#include "data/dbf/provider/provider_lookups.h"

#include <algorithm>

#include "core/value/applied/value_reference.h"
#include "core/value/runtime/context_reference.h"
#include "data/dbf/bindings/table_logical_fields.h"
#include "data/dbf/values/dbf_identity.h"
#include "metadata/model/application_model.h"
#include "metadata/model/metadata_universe.h"

namespace pelmora77::data {

namespace {

const application::AccountDefinition* find_account(
    const application::ChartOfAccountsDefinition& chart, const std::u16string& text) {
  for (const application::AccountDefinition& account : chart.accounts) {
    if (account.id == text || account.account_code == text) return &account;
  }
  return nullptr;
}

std::optional<value::V7Value> reference_value(int32_t kind, std::optional<value::Reference> ref) {
  if (!ref) return std::nullopt;
  value::V7Value result;
  result.kind = kind;
  result.has_reference = true;
  result.reference = std::move(*ref);
  return result;
}

std::u16string first_identity(const std::vector<std::u16string>& identities) {
  return identities.empty() ? std::u16string() : trim_white_space(identities.front());
}

}  // namespace

const application::MetadataParameter* find_attribute_by_id(
    const application::ApplicationModel& model, const std::u16string& kind_word,
    const std::u16string& object_identity, const field::LogicalFieldRef& field) {
  if (field.kind != field::form::attribute) return nullptr;
  return find_column_attribute(model, kind_word, object_identity, field.name);
}

std::u16string object_name_by_id(const application::ApplicationModel& model,
                                 const std::u16string& kind_word,
                                 const std::u16string& object_identity) {
  if (kind_word != u"catalog" && kind_word != u"document") return {};
  const application::MetadataObject* object = model.find_object(kind_word, object_identity);
  return object == nullptr ? std::u16string() : object->name;
}

std::optional<value::V7Value> make_typed_reference(const metadata::MetadataUniverse* universe,
                                                   const std::u16string& type_name,
                                                   const std::vector<std::u16string>& identities) {
  if (universe == nullptr || type_name.empty()) return std::nullopt;
  const std::u16string identity = first_identity(identities);
  if (const auto* chart = universe->resolve_chart_of_accounts(type_name.data(), type_name.size())) {
    const application::AccountDefinition* account = find_account(*chart, identity);
    if (account == nullptr) return std::nullopt;
    return reference_value(value::kind::account_reference,
                           make_context_reference(value::kind::account_reference, u"account",
                                                  chart->id, account->id, {}, {}));
  }
  const application::MetadataObject* catalog = universe->find_catalog(type_name);
  const application::MetadataObject* document = universe->find_document(type_name);
  const application::EnumerationDefinition* enumeration = universe->find_enumeration(type_name);
  if ((catalog != nullptr) + (document != nullptr) + (enumeration != nullptr) != 1) {
    return std::nullopt;
  }
  if (enumeration != nullptr) {
    std::u16string value_name;
    if (!identity.empty() && identity != u"0") {
      const application::EnumerationValue* found =
          application::find_enumeration_value(*enumeration, identity);
      if (found == nullptr) return std::nullopt;
      value_name = found->id;
    }
    return reference_value(value::kind::enumeration,
                           value::make_enumeration_reference(enumeration->id, value_name));
  }
  if (!identity.empty() && !parse_dbf_identity(identity)) return std::nullopt;
  const bool is_document = document != nullptr;
  const application::MetadataObject& object = is_document ? *document : *catalog;
  const int32_t kind =
      is_document ? value::kind::document_reference : value::kind::catalog_reference;
  return reference_value(
      kind, make_context_reference(kind, is_document ? u"document" : u"catalog", object.id,
                                   identity, is_document ? object.id : std::u16string(), {}));
}

void set_list_target(ListReadTarget& target, int32_t kind_code, const std::u16string& kind_word,
                     const std::u16string& identity) {
  target.kind_code = kind_code;
  target.kind_word = kind_word;
  target.identity = identity;
  target.set = true;
}

bool set_account_list_target(ListReadTarget& target, const application::ApplicationModel& model,
                             const std::u16string& chart_name) {
  const application::ChartOfAccountsDefinition* chart = model.find_chart_of_accounts(chart_name);
  if (chart == nullptr || chart->id.empty()) return false;
  set_list_target(target, kAccountListKindCode, u"account", chart->id);
  return true;
}

bool is_blank_text(const std::u16string& text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) {
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
  });
}

std::optional<bool> image_contains_bytes(const TableImageProbe& image, const uint8_t* bytes,
                                         size_t length) {
  if (!image.loaded || image.rows == nullptr || bytes == nullptr || length == 0) {
    return std::nullopt;
  }
  const uint8_t* end = image.rows + image.row_width * image.row_count;
  return std::search(image.rows, end, bytes, bytes + length) != end;
}

}  // namespace pelmora77::data
