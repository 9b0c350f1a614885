// The accounting operation row (see the header).
#include "data/dbf/writes/totals/accounting_operation_row.h"

#include <stdexcept>
#include <vector>

#include "core/text/cp1251.h"
#include "core/text/text.h"
#include "core/value/numbers/decimal.h"
#include "data/dbf/writes/totals/accounting_numeric_field.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/dbf_text.h"
#include "storage/images/dbf_storage_image.h"

namespace pelmora77::data {

std::string accounting_setting_text(const application::ApplicationModel& model,
                                    std::u16string_view name) {
  for (const application::AccountingParameter& parameter : model.accounting.parameters) {
    if (parameter.name == name && parameter.kind == application::AccountingParameterKind::number) {
      return std::to_string(parameter.int_value);
    }
  }
  return {};
}

void write_accounting_operation_row(own_document_storage::Image& operations,
                                    const DocumentAccountingLink& link,
                                    const application::ApplicationModel& model,
                                    const OperationHeaderValues& values) {
  const auto sum = values.find(kOperationSumKey);
  const auto content = values.find(kOperationContentKey);
  if (sum == values.end() || content == values.end()) {
    throw std::runtime_error("accounting operation header is incomplete");
  }
  const AccountingNumericField spec = accounting_numeric_field(
      operations, "SUM", accounting_setting_text(model, u"Длина суммы операции"),
      accounting_setting_text(model, u"Точность суммы операции"), kOperationSumKey);
  std::string sum_text = normalize_accounting_numeric(spec, sum->second).second;
  if (sum_text.size() < spec.field.length) {
    sum_text.insert(0, spec.field.length - sum_text.size(), ' ');
  }
  erase_document_operation_rows(operations, link.identity);
  const uint32_t row = operations.append_row();
  operations.write_exact_width_field(row, "DOCID", link.identity);
  operations.write_exact_width_field(row, "DATE", link.date);
  operations.write_exact_width_field(row, "TIME", link.time);
  operations.write_exact_width_field(row, "SUM", sum_text);
  operations.write_field_text(row, "DESCR", v7value_text(content->second));
  operations.write_exact_width_field(row, "ACTIVE", " ");
}

OperationHeaderValues read_saved_operation_values(own_document_storage::Image& operations,
                                                  uint32_t row) {
  OperationHeaderValues values;
  const std::vector<uint8_t> sum_bytes = operations.field_bytes(row, "SUM", false);
  const std::string sum_text =
      database::trim_ascii_spaces(std::string(sum_bytes.begin(), sum_bytes.end()));
  value::V7Value sum;
  sum.kind = value::kind::number;
  sum.number = u"0";
  if (!sum_text.empty()) {
    value::Decimal number;
    if (!value::parse_decimal(sum_text.data(), sum_text.size(), number)) {
      throw std::runtime_error("saved operation sum is invalid");
    }
    sum.number = utf8_to_utf16(value::format_decimal(number));
  }
  values[kOperationSumKey] = sum;
  const std::vector<uint8_t> descr = operations.field_bytes(row, "DESCR", false);
  size_t end = descr.size();
  while (end > 0 && (descr[end - 1] == ' ' || descr[end - 1] == 0)) --end;
  value::V7Value content;
  content.kind = value::kind::string;
  content.text =
      text::decode_cp1251(std::string_view(reinterpret_cast<const char*>(descr.data()), end));
  values[kOperationContentKey] = content;
  return values;
}

void erase_document_operation_rows(own_document_storage::Image& operations,
                                   std::string_view document_identity) {
  operations.mark_rows_deleted_by_docid(document_identity);
}

}  // namespace pelmora77::data
