// Document rows of the card: the routed line members, table name matching, bounded arguments and
// the pending new line.
#include "forms/module/card_document_rows.h"

#include <optional>
#include <set>
#include <string>

#include "core/text/text.h"
#include "core/value/applied/value_date_number.h"
#include "core/value/bridge/value_bridge.h"
#include "forms/module/card_module_runtime.h"
#include "metadata/model/name_keys.h"
#include "runtime/module/value_conversions.h"

namespace pelmora77::forms {

namespace {

const std::set<std::string>& line_member_names() {
  static const std::set<std::string> names = [] {
    const char* const words[] = {"ВыбратьСтроки",
                                 "selectlines",
                                 "ПолучитьСтроку",
                                 "getline",
                                 "ПолучитьСтрокуПоНомеру",
                                 "getlinebynum",
                                 "КоличествоСтрок",
                                 "linescnt",
                                 "НомерСтроки",
                                 "linenum",
                                 "НоваяСтрока",
                                 "newline",
                                 "УдалитьСтроку",
                                 "deleteline",
                                 "УдалитьСтроки",
                                 "deletelines",
                                 "ВыгрузитьТабличнуюЧасть",
                                 "unloadtable",
                                 "ЗагрузитьТабличнуюЧасть",
                                 "loadtable",
                                 "Итог",
                                 "total",
                                 "СортироватьСтроки",
                                 "sortlines"};
    std::set<std::string> folded;
    for (const char* word : words) folded.insert(text::utf8_copy_or_empty(word));
    return folded;
  }();
  return names;
}

// The empty value a new line's column starts with: of the type text the card's column map gives
// the column, else of the attribute's declared type (a number 0, an empty text, an empty date,
// an empty reference of the named catalog, document or enumeration).
module::RuntimeValue empty_column_value(const ApplicationCardContext& card,
                                        const application::MetadataParameter& attribute) {
  std::optional<value::V7Value> empty;
  const auto typed = card.column_types.find(attribute.id);
  if (typed != card.column_types.end()) {
    empty = module::empty_value_of_type(
        module::RuntimeValue::from_text(utf16_to_utf8(typed->second)), card.universe);
  } else {
    module::DeclaredType declared;
    declared.type_name = attribute.type_code;
    declared.type_text = attribute.type_code;
    declared.reference_kind = attribute.reference_kind;
    declared.reference_object = attribute.reference_target;
    empty = module::empty_value_of_declared_type(declared, card.universe);
  }
  module::RuntimeValue value;
  if (!empty || !value::retain_v7_value(*empty, &value)) return module::RuntimeValue();
  return value;
}

}  // namespace

bool is_document_line_member(std::string_view name) {
  return line_member_names().count(text::utf8_copy_or_empty(name)) != 0;
}

bool is_card_document_table_request(CardModuleRuntime& runtime,
                                    const module::RuntimeRequest& request) {
  if (runtime.card().kind_word != "document" || request.kind != module::request_kind::global_name)
    return false;
  if (is_document_line_member(request.name)) return true;
  if (runtime.resolve_card_field_binding(request.name).bound()) return true;
  const std::u16string wide = utf8_to_utf16(request.name);
  for (const auto& [name, alternative] : runtime.card().table_controls) {
    if (form::same_identifier(wide, name) || form::same_identifier(wide, alternative)) return true;
  }
  return false;
}

bool same_table_name(std::u16string_view given, std::u16string_view actual) {
  const bool underscore = given.find(u'_') != std::u16string_view::npos ||
                          actual.find(u'_') != std::u16string_view::npos;
  if (!underscore) return form::same_identifier(given, actual);
  return utf16_to_utf8(given) == utf16_to_utf8(actual);
}

bool read_bounded_integer_argument(const module::RuntimeValue& value, int64_t upper, int64_t& out) {
  int64_t number = 0;
  if (value.kind() == module::runtime_kind::integer) {
    number = value.integer();
  } else {
    value::V7Value restored;
    value::Decimal decimal;
    if (!value::restore_v7_value(value, &restored) || !value::read_number_value(restored, decimal))
      return false;
    const std::u16string digits = restored.number;
    if (digits.empty() || digits.front() == u'-') return false;
    for (const char16_t c : digits) {
      if (c < u'0' || c > u'9') return false;  // a fraction or an exponent is not whole
      const int64_t digit = c - u'0';
      if (number > (INT64_MAX - digit) / 10) return false;
      number = number * 10 + digit;
    }
  }
  if (number < 0 || number > upper) return false;
  out = number;
  return true;
}

CardLine* ensure_pending_document_line(CardModuleRuntime& runtime) {
  ApplicationCardContext& card = runtime.card();
  if (card.pending_line_present && card.selected_line_identity == card.pending_line.identity)
    return &card.pending_line;
  if (CardLine* current = card.current_line()) return current;
  const application::MetadataObject* document =
      card.universe ? card_metadata_object(card) : nullptr;
  if (!document) return nullptr;
  CardLine line;
  line.identity = "ui-pending-line:" + std::to_string(++runtime.pending_line_counter);
  line.metadata_name = card.metadata_name;
  for (const application::MetadataParameter& attribute : document->attributes) {
    if (!attribute.table_part) continue;
    line.fields.push_back({field::LogicalFieldRef::attribute_field(attribute.id),
                           empty_column_value(card, attribute)});
  }
  card.pending_line = std::move(line);
  card.pending_line_present = true;
  card.selected_line_identity = card.pending_line.identity;
  runtime.current_row_index = 0;
  runtime.current_row_valid = false;
  return &card.pending_line;
}

}  // namespace pelmora77::forms
