// The provider's presentations: typed values and presented texts for the cells of a list page
// (one batch through the reference presentation cache per page), and the single-value
// presentation of provider operation 26.
#include <array>
#include <optional>
#include <unordered_map>

#include "core/value/applied/value_reference.h"
#include "core/value/runtime/context_reference.h"
#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/presentation/account_presentation_seam.h"
#include "data/dbf/presentation/batch_presentation.h"
#include "data/dbf/presentation/column_value_type.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/provider/provider_lookups.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/dbf/values/field_value_text.h"
#include "data/dbf/values/identity_text.h"
#include "data/dbf/values/text_helpers.h"
#include "metadata/model/application_model.h"

namespace pelmora77::data {

namespace {

void present_as(value::V7Value& value, const std::u16string& text, bool presented) {
  value.presentation.primary = text;
  value.presentation.secondary = text;
  value.presentation.tertiary = text;
  value.presentation.resolved = presented;
}

const std::u16string& raw_text_of(const FieldValue& cell, std::u16string& scratch) {
  if (!cell.stored.empty()) return cell.stored;
  if (!cell.raw.empty()) {
    scratch = from_utf8(cell.raw);
    return scratch;
  }
  return cell.display;
}

std::u16string alternate_name(const application::ApplicationModel& model,
                              const ColumnValueType& type) {
  if (type.object_kind != u"catalog" && type.object_kind != u"document") return {};
  const application::MetadataObject* object = model.find_object(type.object_kind, type.metadata);
  return object == nullptr ? std::u16string() : object->name;
}

// Back to a default value; a value that already is one (a fresh cell's) costs no stores.
void clear_value(value::V7Value& value) {
  const value::Reference& reference = value.reference;
  const bool fresh = value.kind == value::kind::none && !value.has_reference &&
                     reference.is_default() && value.presentation == value::Presentation{} &&
                     value.text.empty() && value.number.empty() && value.date.empty() &&
                     !value.boolean && value.object_identity.empty();
  if (!fresh) value = value::V7Value{};
}

bool is_standard(const field::LogicalFieldRef& column, int32_t number) {
  return column.kind == field::form::standard && column.number == number;
}

// The column's type after the overrides of list cells: undecided object references, any
// enumeration, account bindings and the standard fields.
ColumnValueType column_type(const application::ApplicationModel& model,
                            const BindingRegistry* bindings,
                            const application::MetadataParameter* attribute,
                            const field::LogicalFieldRef* column, const FieldValue& cell,
                            const std::u16string& raw_text, const std::u16string& list_kind,
                            const std::u16string& list_object) {
  ColumnValueType type = describe_column_value_type(model, attribute);
  if (attribute != nullptr) {
    const std::u16string code = normalize_name_key(attribute->type_code);
    if (code == u"o" &&
        (cell.raw.size() == 13 || (cell.raw.size() == 9 && is_blank_identity_text(raw_text)))) {
      type = ColumnValueType{};
      type.any_object = true;
      type.generic_kind = 10;
    }
    const std::u16string trimmed = trim_white_space(raw_text);
    if (attribute->reference_kind.empty() && attribute->reference_target.empty() &&
        cell.raw.size() == 9 &&
        (code == u"e" || code == u"перечисление" || code == u"enumeration") &&
        (trimmed.empty() || trimmed == u"0")) {
      type = ColumnValueType{12, u"enumeration", u"*", true, false, 0};
    }
  }
  if (column == nullptr) return type;
  if (column->kind == field::form::attribute && bindings != nullptr) {
    const BindingEntry* entry =
        bindings->find(list_kind == u"catalog" ? 0 : 1, list_object, *column);
    if (entry != nullptr) {
      const std::u16string first = normalize_name_key(entry->type_detail_1);
      const std::u16string second = normalize_name_key(entry->type_text);
      if (first == u"счет" || first == u"account" || second == u"счет" || second == u"account") {
        const application::ChartOfAccountsDefinition* chart = model.find_chart_of_accounts(
            entry->type_detail_2.empty() ? entry->type_detail_1 : entry->type_detail_2);
        if (chart != nullptr && !chart->id.empty()) {
          type = ColumnValueType{13, u"account", chart->id, true, false, 0};
        }
      }
    }
  }
  if (column->kind == field::form::standard) {
    const application::MetadataObject* object = model.find_object(u"catalog", list_object);
    switch (column->number) {
      case 3:
        if (object != nullptr && !object->id.empty()) {
          type = ColumnValueType{8, u"catalog", object->id, true, false, 0};
        }
        break;
      case 4:
        if (object != nullptr && object->owner_kind == u"catalog" && !object->owner_name.empty()) {
          type = ColumnValueType{8, u"catalog", object->owner_name, true, false, 0};
        }
        break;
      case 8:
        type.value_kind = value::kind::date;
        break;
      case 11:
        type.value_kind = value::kind::boolean;
        break;
      case 12:
        type.value_kind = value::kind::number;
        break;
      default:
        break;
    }
  }
  return type;
}

// The catalog and document references a page's fixed columns have built, by column and stored
// bytes: rows that share a parent or an owner build its reference once.
class ReferenceMemo {
 public:
  explicit ReferenceMemo(size_t columns) : built_(columns) {}

  const value::V7Value* find(size_t column, bool fixed, const ColumnValueType& type,
                             const std::string& raw) const {
    if (!applies(column, fixed, type, raw)) return nullptr;
    const auto found = built_[column].find(raw);
    return found == built_[column].end() ? nullptr : &found->second;
  }
  void remember(size_t column, bool fixed, const ColumnValueType& type, const std::string& raw,
                const value::V7Value& value) {
    if (applies(column, fixed, type, raw)) built_[column].emplace(raw, value);
  }

 private:
  bool applies(size_t column, bool fixed, const ColumnValueType& type,
               const std::string& raw) const {
    return fixed && column < built_.size() && !raw.empty() &&
           (type.object_kind == u"catalog" || type.object_kind == u"document");
  }

  std::vector<std::unordered_map<std::string, value::V7Value>> built_;
};

}  // namespace

void DbfApplicationDataProvider::present_list_rows(
    DataPage& page, const std::vector<field::LogicalFieldRef>& columns,
    const std::u16string& list_kind, const std::u16string& list_object, bool resolve) {
  if (!model_) {
    for (DataRow& row : page.rows) {
      for (size_t i = 0; i < row.cells.size() && i < columns.size(); ++i) {
        FieldValue& cell = row.cells[i];
        if (is_standard(columns[i], 11)) {
          const bool posted =
              text_flags_include(cell.stored.empty() ? cell.display : cell.stored, 1);
          cell.value = value::V7Value{};
          cell.value.kind = value::kind::boolean;
          cell.value.boolean = posted;
          present_as(cell.value, posted ? u"Истина" : u"Ложь", true);
          cell.display = cell.value.presentation.primary;
          cell.is_reference = false;
        } else if (is_standard(columns[i], 10) && cell.is_reference) {
          const std::optional<value::Reference> reference = make_context_reference(
              value::kind::document_reference, u"document", cell.identity,
              cell.stored.empty() ? cell.display : cell.stored, cell.identity, {});
          if (!reference) continue;
          cell.value = value::V7Value{};
          cell.value.kind = value::kind::document_reference;
          cell.value.has_reference = true;
          cell.value.reference = *reference;
          present_as(cell.value, cell.display, !cell.display.empty());
        }
      }
    }
    return;
  }
  const application::ApplicationModel& model = *model_;
  std::vector<value::V7Value> collected;
  std::vector<FieldValue*> cells;
  std::unordered_map<std::u16string, std::optional<value::V7Value>> accounts;
  // One attribute and one type per column, cells of a column differing only where the overrides
  // look at the cell's own bytes.
  std::vector<const application::MetadataParameter*> attributes(columns.size(), nullptr);
  // The type of a column whose overrides never look at the cell, found once per page.
  std::vector<std::optional<ColumnValueType>> column_types(columns.size());
  std::vector<std::u16string> alternate_names(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    attributes[i] = find_attribute_by_id(model, list_kind, list_object, columns[i]);
    const application::MetadataParameter* attribute = attributes[i];
    const std::u16string code =
        attribute == nullptr ? std::u16string() : normalize_name_key(attribute->type_code);
    if (code != u"o" && code != u"e" && code != u"перечисление" && code != u"enumeration") {
      column_types[i] = column_type(model, bindings_.get(), attribute, &columns[i], FieldValue{},
                                    std::u16string(), list_kind, list_object);
      alternate_names[i] = alternate_name(model, *column_types[i]);
    }
  }
  const size_t cell_count =
      page.rows.empty() ? 0 : page.rows.size() * page.rows.front().cells.size();
  collected.reserve(cell_count);
  cells.reserve(cell_count);
  std::u16string scratch;
  std::u16string last_date;  // the last date value presented, and its text
  std::u16string last_date_text;
  uint32_t presented_here = 0;
  ReferenceMemo reference_memo(columns.size());
  for (DataRow& row : page.rows) {
    for (size_t i = 0; i < row.cells.size(); ++i) {
      FieldValue& cell = row.cells[i];
      const std::u16string& raw_text = raw_text_of(cell, scratch);
      const application::MetadataParameter* attribute =
          i < columns.size() ? attributes[i] : nullptr;
      if (attribute == nullptr && cell.is_reference && cell.display != raw_text) {
        clear_value(cell.value);
        cell.value.kind = value::kind::document_reference;
        cell.value.has_reference = true;
        present_as(cell.value, cell.display, true);
        std::optional<value::Reference> reference =
            make_context_reference(value::kind::document_reference, u"document", cell.identity,
                                   raw_text, cell.identity, {});
        if (reference) {
          cell.value.reference = std::move(*reference);
        } else {
          present_as(cell.value, kInvalidReferenceText, true);
        }
        continue;
      }
      const field::LogicalFieldRef* column = i < columns.size() ? &columns[i] : nullptr;
      const bool fixed = i < columns.size() && column_types[i].has_value();
      std::optional<ColumnValueType> own_type;
      if (!fixed) {
        own_type = column_type(model, bindings_.get(), attribute, column, cell, raw_text, list_kind,
                               list_object);
      }
      const ColumnValueType& type = fixed ? *column_types[i] : *own_type;
      if (!type.any_object && !type.concrete && !value::is_reference_kind(type.value_kind)) {
        // A plain value needs neither the cache nor the resolver: it is built and presented in
        // the cell, as the batch would present it, and only counted among the batch's rows.
        value::V7Value& plain = cell.value;
        clear_value(plain);
        plain.kind = type.value_kind;
        switch (type.value_kind) {
          case value::kind::date: {
            const std::u16string trimmed = trim_white_space(raw_text);
            plain.date = trimmed.empty()        ? u"0001-01-01 00:00:00"
                         : trimmed.size() == 10 ? trimmed + u" 00:00:00"
                                                : trimmed;
            break;
          }
          case value::kind::number:
            plain.number = raw_text;
            break;
          case value::kind::boolean:
            plain.boolean = text_flags_include(raw_text, 1);
            break;
          default:
            plain.text = column != nullptr && is_standard(*column, 9) ? cell.display : cell.stored;
            break;
        }
        if (plain.kind == value::kind::date && !last_date.empty() && plain.date == last_date) {
          // Rows of a page sorted by date repeat it: the text presented for the row above.
          plain.presentation.primary = last_date_text;
          plain.presentation.secondary = last_date_text;
          plain.presentation.tertiary = last_date_text;
          plain.presentation.resolved = true;
        } else {
          present_scalar_value(plain);
          if (plain.kind == value::kind::date) {
            last_date = plain.date;
            last_date_text = plain.presentation.primary;
          }
        }
        if (cell.display != plain.presentation.primary) cell.display = plain.presentation.primary;
        cell.is_reference = false;
        ++presented_here;
        continue;
      }
      value::V7Value result;
      result.kind = type.value_kind;
      if (type.any_object) {
        std::optional<value::V7Value> decoded;
        if (!cell.raw.empty()) {
          decoded =
              type.generic_kind == 0
                  ? decode_typed_field(cell.raw.data(), cell.raw.size())
                  : decode_reference_field(cell.raw.data(), cell.raw.size(), type.generic_kind);
        } else {
          decoded = value_from_typed_text(raw_text, type.generic_kind);
        }
        if (decoded) {
          result = *decoded;
          if ((result.kind == value::kind::catalog_reference ||
               result.kind == value::kind::document_reference) &&
              result.has_reference) {
            const application::MetadataObject* object =
                model.find_object(result.reference.object_kind, result.reference.metadata);
            if (object != nullptr) result.reference.type_detail = object->name;
          }
        }
      } else if (!type.concrete) {
        switch (type.value_kind) {
          case value::kind::date: {
            const std::u16string trimmed = trim_white_space(raw_text);
            result.date = trimmed.empty()        ? u"0001-01-01 00:00:00"
                          : trimmed.size() == 10 ? trimmed + u" 00:00:00"
                                                 : trimmed;
            break;
          }
          case value::kind::number:
            result.number = raw_text;
            break;
          case value::kind::boolean:
            result.boolean = text_flags_include(raw_text, 1);
            break;
          default:
            result.text = column != nullptr && is_standard(*column, 9) ? cell.display : cell.stored;
            break;
        }
      } else if (const value::V7Value* built = reference_memo.find(i, fixed, type, cell.raw)) {
        // The same stored reference in the same column of an earlier row.
        result = *built;
      } else {
        result.has_reference = true;
        const std::u16string trimmed = trim_white_space(raw_text);
        bool empty = type.value_kind == value::kind::enumeration
                         ? trimmed.empty() || trimmed == u"0"
                         : is_blank_identity_text(raw_text);
        if (type.value_kind == value::kind::enumeration && empty) {
          if (std::optional<value::Reference> reference =
                  value::make_enumeration_reference(type.metadata, {})) {
            result.reference = std::move(*reference);
          }
        } else {
          std::u16string identity;
          if (!empty) {
            const bool hex = type.object_kind == u"catalog" || type.object_kind == u"document" ||
                             type.value_kind == value::kind::composite_reference;
            identity = hex && !cell.raw.empty() ? make_dbf_identity(cell.raw) : raw_text;
          }
          if (std::optional<value::Reference> reference = make_context_reference(
                  type.value_kind, type.object_kind, type.metadata, identity,
                  type.value_kind == value::kind::document_reference ? type.metadata
                                                                     : std::u16string(),
                  fixed ? alternate_names[i] : alternate_name(model, type))) {
            result.reference = std::move(*reference);
          }
        }
        reference_memo.remember(i, fixed, type, cell.raw, result);
        if (type.value_kind == value::kind::account_reference && !result.reference.empty &&
            !result.reference.storage.empty()) {
          const std::u16string key = result.reference.storage;
          auto found = accounts.find(key);
          if (found == accounts.end()) {
            const std::string bytes = cell.raw.empty() ? to_utf8(key) : cell.raw;
            found =
                accounts
                    .emplace(key, decode_account_for_presentation(base_directory_, result, bytes))
                    .first;
          }
          if (found->second && found->second->holds_well_formed_reference()) {
            result = *found->second;
          } else {
            result = value::V7Value{};
          }
        }
      }
      // A plain value needs neither the cache nor the resolver: it is presented here, as the
      // batch would present it, and only counted among the batch's rows.
      if (!value::is_reference_kind(result.kind) && !result.has_reference) {
        present_scalar_value(result);
        cell.value = std::move(result);
        if (cell.display != cell.value.presentation.primary) {
          cell.display = cell.value.presentation.primary;
        }
        cell.is_reference = false;
        ++presented_here;
        continue;
      }
      collected.push_back(std::move(result));
      cells.push_back(&cell);
    }
  }

  PresentationContext context;
  context.enabled = resolve;
  if (resolve) {
    context.session_token = session_token();
    PresentationSource source{model_.get(), &dictionary_map_, base_directory_};
    context.resolver = [source](const std::vector<presentation::PresentationReference>& refs) {
      return resolve_presentation_batch(source, refs);
    };
  }
  PresentationBatch batch;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    batch = presentation_cache_.resolve_batch(std::move(collected), context);
  }
  for (size_t i = 0; i < cells.size() && i < batch.values.size(); ++i) {
    FieldValue& cell = *cells[i];
    cell.value = std::move(batch.values[i]);
    value::V7Value& result = cell.value;
    if (result.kind == value::kind::enumeration) {
      std::u16string text = !cell.stored.empty() ? cell.stored : from_utf8(cell.raw);
      if (text.empty()) text = cell.display;
      text = trim_white_space(text);
      std::u16string value_name;
      bool known = true;
      if (!text.empty() && text != u"0") {
        const application::EnumerationDefinition* enumeration =
            model.find_enumeration(result.reference.metadata);
        const application::EnumerationValue* found =
            enumeration == nullptr ? nullptr
                                   : application::find_enumeration_value(*enumeration, text);
        if (found == nullptr) {
          known = false;
        } else {
          value_name = found->name;
        }
      }
      if (!known) {
        result = value::V7Value{};
      } else if (std::optional<value::Reference> reference =
                     value::make_enumeration_reference(result.reference.metadata, value_name)) {
        result.reference = std::move(*reference);
      }
    }
    cell.display = result.presentation.primary;
    cell.is_reference = result.has_reference;
    if (!result.has_reference) continue;
    const value::Reference& reference = result.reference;
    if (reference.empty) {
      cell.identity.clear();
    } else if (result.kind == value::kind::catalog_reference ||
               result.kind == value::kind::document_reference) {
      cell.identity =
          reference.storage.rfind(u"dbf-id:", 0) == 0
              ? reference.storage
              : make_dbf_identity(cell.raw.empty() ? to_utf8(reference.storage) : cell.raw);
    } else if (result.kind == value::kind::enumeration) {
      cell.identity = cell.stored;
    } else {
      cell.identity = reference.storage;
    }
    // A reference already in that form would be rebuilt as it is.
    const bool same_form = reference.storage == cell.identity &&
                           reference.identity_mode == value::identity_mode::storage &&
                           reference.logical.empty() && reference.numeric_id == 0 &&
                           reference.id_suffix == std::array<uint8_t, 3>{};
    if (!reference.empty && !same_form &&
        (result.kind == value::kind::catalog_reference ||
         result.kind == value::kind::document_reference)) {
      if (std::optional<value::Reference> rebuilt =
              make_context_reference(result.kind, reference.object_kind, reference.metadata,
                                     cell.identity, reference.type_scope, reference.type_detail)) {
        result.reference = std::move(*rebuilt);
      }
    }
  }
  batch.statistics.rows += presented_here;
  const std::u16string statistics = format_presentation_statistics(batch.statistics);
  page.plan = page.plan.empty() ? statistics : page.plan + u";" + statistics;
}

std::optional<value::V7Value> DbfApplicationDataProvider::resolve_presentations(
    value::V7Value value) {
  if (!value::is_reference_kind(value.kind) || !value.has_reference ||
      !value::reference_is_well_formed(value.kind, value.reference)) {
    return std::nullopt;
  }
  if (value.reference.empty) return value;
  if (value.kind == value::kind::account_reference) {
    const std::optional<value::V7Value> decoded =
        decode_account_for_presentation(base_directory_, value, to_utf8(value.reference.storage));
    if (!decoded || decoded->reference.metadata != value.reference.metadata) return std::nullopt;
    value = *decoded;
  }
  if (value.kind >= value::kind::catalog_reference && value.kind <= value::kind::document_object &&
      value.reference.identity_mode == value::identity_mode::storage &&
      value.reference.storage.rfind(u"dbf-id:", 0) == 0) {
    const std::optional<std::string> bytes = parse_dbf_identity(value.reference.storage);
    if (!bytes) return std::nullopt;
    value.reference.storage = make_dbf_identity(*bytes);
    value.presentation = value::Presentation{};
  }
  PresentationContext context;
  context.session_token = session_token();
  if (model_) {
    PresentationSource source{model_.get(), &dictionary_map_, base_directory_};
    context.resolver = [source](const std::vector<presentation::PresentationReference>& refs) {
      return resolve_presentation_batch(source, refs);
    };
  }
  std::pair<value::V7Value, PresentationStatistics> presented;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    presented = presentation_cache_.resolve_value(value, context);
  }
  if (!presented.first.presentation.resolved ||
      !presentation_text_is_usable(presented.first.presentation.primary, value.reference)) {
    return std::nullopt;
  }
  value.presentation = presented.first.presentation;
  return value;
}

}  // namespace pelmora77::data
