// The non-template record predicates of the provider.
#include "storage/images/provider_record_predicates.h"

#include "core/value/numbers/decimal.h"
#include "storage/dbf/dbf_text.h"

namespace pelmora77::data {

bool is_blank_or_zero_number(std::string_view bytes) {
  const std::string trimmed = database::trim_ascii_spaces(std::string(bytes));
  if (trimmed.empty()) return true;
  value::Decimal number;
  return value::parse_decimal(trimmed.data(), trimmed.size(), number) &&
         value::decimal_is_zero(number);
}

bool is_any_document_type(const FieldTypeDescriptor& type) {
  return type.kind == 1 && type.name.empty() && type.type_code == 10 && type.second_name.empty();
}

bool is_any_reference_type(const FieldTypeDescriptor& type) {
  return type.kind == 1 && type.name.empty() && type.type_code == 1 && type.second_name.empty();
}

bool matches_word_prefix(const std::vector<std::u16string>& texts, std::u16string_view query) {
  if (query.empty()) return true;
  const std::u16string lower_query = value::to_lower_case(query.data(), query.size());
  const std::u16string after_space = u" " + lower_query;
  return std::any_of(texts.begin(), texts.end(), [&](const std::u16string& text) {
    const std::u16string lower = value::to_lower_case(text.data(), text.size());
    return lower.starts_with(lower_query) || lower.find(after_space) != std::u16string::npos;
  });
}

std::vector<FieldTypeDescriptor>::const_iterator find_any_reference_field(
    const std::vector<FieldTypeDescriptor>& types) {
  return std::find_if(types.begin(), types.end(), is_any_reference_type);
}

void keep_matching_rows(std::vector<uint32_t>& rows, const std::vector<RowFilterColumn>& columns) {
  if (columns.empty()) return;
  std::erase_if(rows, [&](uint32_t row) {
    bool group_passes = true;
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i > 0 && columns[i].alternative) {
        if (group_passes) return false;
        group_passes = true;
      }
      group_passes = group_passes && columns[i].rows.count(row) != 0;
    }
    return !group_passes;
  });
}

}  // namespace pelmora77::data
