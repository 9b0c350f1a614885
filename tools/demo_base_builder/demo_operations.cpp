// Writes the demo base's accounting operations through the document writer.
#include "tools/demo_base_builder/demo_operations.h"

#include <memory>
#include <stdexcept>

#include "core/text/text.h"
#include "core/value/numbers/decimal.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/session/data_session.h"
#include "data/dbf/values/dbf_identity.h"
#include "tools/demo_base_builder/demo_base_writer.h"

namespace pelmora77::demo {

namespace {

constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

std::u16string base36_of(const std::u16string& decimal) {
  uint64_t value = std::stoull(utf16_to_utf8(decimal));
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(kDigits[value % 36]));
    value /= 36;
  } while (value != 0);
  return digits;
}

value::V7Value number_value(const std::string& text) {
  value::V7Value value;
  value.kind = value::kind::number;
  value.number = utf8_to_utf16(text);
  return value;
}

// A catalog element as a subconto value: the n-th element (after the catalog's folders) in turn.
value::V7Value catalog_element(const DemoObject& catalog, size_t turn) {
  const uint32_t folders = catalog.levels > 1 ? std::min(catalog.folders, catalog.rows) : 0;
  value::V7Value value;
  if (catalog.rows <= folders) return value;
  value.kind = value::kind::catalog_reference;
  value.has_reference = true;
  value.reference.object_kind = u"catalog";
  value.reference.metadata = catalog.id;
  value.reference.storage =
      data::make_dbf_identity(demo_object_id(folders + 1 + turn % (catalog.rows - folders)));
  value.reference.identity_mode = value::identity_mode::storage;
  return value;
}

const DemoAccount* find_account(const DemoDescription& description, const std::u16string& code,
                                uint64_t* number, const DemoObject** chart) {
  uint64_t counted = 0;
  for (const DemoObject& object : description.objects) {
    if (object.kind != u"chart") continue;
    for (const DemoAccount& account : object.accounts) {
      ++counted;
      if (account.code != code) continue;
      *number = counted;
      *chart = &object;
      return &account;
    }
  }
  throw std::runtime_error("demo operation names an account the chart lacks: " +
                           utf16_to_utf8(code));
}

data::PostingSide posting_side(const DemoDescription& description, const std::u16string& code,
                               size_t turn) {
  uint64_t number = 0;
  const DemoObject* chart = nullptr;
  const DemoAccount* account = find_account(description, code, &number, &chart);
  data::PostingSide side;
  side.account = demo_account(description, code);
  for (size_t slot = 0; slot < account->subconto.size() && slot < 3; ++slot) {
    const DemoObject* kind = description.find(u"subconto", account->subconto[slot]);
    const DemoObject* catalog = kind ? description.find(u"catalog", kind->reference) : nullptr;
    if (catalog != nullptr) side.subconto[slot] = catalog_element(*catalog, turn);
  }
  return side;
}

// The operation's sum: the sum of its entries.
std::string operation_total(const DemoOperation& operation) {
  value::Decimal total;
  value::parse_decimal("0", 1, total);
  for (const DemoEntry& entry : operation.entries) {
    value::Decimal sum;
    value::Decimal next;
    if (!value::parse_decimal(entry.sum.data(), entry.sum.size(), sum) ||
        !value::decimal_add(total, sum, next)) {
      throw std::runtime_error("demo operation sum is not a number: " + entry.sum);
    }
    total = next;
  }
  return value::format_decimal(total);
}

}  // namespace

value::V7Value demo_account(const DemoDescription& description, const std::u16string& code) {
  uint64_t number = 0;
  const DemoObject* chart = nullptr;
  find_account(description, code, &number, &chart);
  // The storage identity: the chart's kind identifier and the account's row identity.
  std::string id = demo_object_id(number);
  id.erase(0, id.find_first_not_of(' '));
  id.erase(id.find_last_not_of(' ') + 1);
  value::V7Value value;
  value.kind = value::kind::account_reference;
  value.has_reference = true;
  value.reference.object_kind = u"account";
  value.reference.metadata = chart->name;
  value.reference.storage = base36_of(chart->id) + u" " + utf8_to_utf16(id);
  value.reference.identity_mode = value::identity_mode::storage;
  return value;
}

data::DocumentMutationRequest demo_operation_request(const DemoDescription& description,
                                                     const DemoOperation& operation,
                                                     size_t operation_number) {
  data::DocumentMutationRequest request;
  request.key = data::ObjectKey{u"document", operation.document, {}, {}};
  request.kind = data::mutation_kind::create;
  value::V7Value date;
  date.kind = value::kind::date;
  date.date = utf8_to_utf16(operation.date.substr(0, 4) + "-" + operation.date.substr(4, 2) + "-" +
                            operation.date.substr(6, 2) + " 00:00:00");
  request.header_changes.emplace_back(field::LogicalFieldRef::standard_field(8), date);
  request.standalone_operation = true;
  request.operation_decision = true;
  request.operation_exists = true;
  data::OperationSnapshot snapshot;
  for (size_t at = 0; at < operation.entries.size(); ++at) {
    const DemoEntry& entry = operation.entries[at];
    const size_t turn = operation_number * 3 + at;
    data::AccountingPosting posting;
    posting.debit = posting_side(description, entry.debit, turn);
    posting.credit = posting_side(description, entry.credit, turn);
    posting.values[u"Сумма"] = number_value(entry.sum);
    if (!entry.quantity.empty()) posting.values[u"Количество"] = number_value(entry.quantity);
    snapshot.postings.push_back(std::move(posting));
  }
  snapshot.header_values["СуммаОперации"] = number_value(operation_total(operation));
  value::V7Value content;
  content.kind = value::kind::string;
  content.text = operation.content;
  snapshot.header_values["Содержание"] = content;
  snapshot.flags.header_changed = true;
  snapshot.flags.postings_changed = true;
  snapshot.flags.operation_row_requested = true;
  request.operation_snapshot = std::move(snapshot);
  return request;
}

void write_demo_operations(const DemoDescription& description, const std::u16string& folder) {
  if (description.operations.empty()) return;
  auto model = std::make_shared<application::ApplicationModel>(demo_model(description));
  const std::shared_ptr<data::DbfApplicationDataSession> session =
      data::open_data_session(folder, model, 1);
  const std::shared_ptr<data::DbfApplicationDataProvider> provider =
      session->create_provider(folder + u"/usrdef");
  const object_runtime::ObjectMutationContext context{u"demo-builder", u"demo-builder",
                                                      u"demo-operations", u"demo-operations", 1};
  for (size_t at = 0; at < description.operations.size(); ++at) {
    const DemoOperation& operation = description.operations[at];
    data::MutationResult result;
    provider->execute_document_mutation(result, demo_operation_request(description, operation, at),
                                        context);
    if (!result.ok) {
      throw std::runtime_error("demo operation " + std::to_string(at + 1) + " of " +
                               operation.date + " not written: " + utf16_to_utf8(result.code) +
                               ": " + utf16_to_utf8(result.message));
    }
  }
}

}  // namespace pelmora77::demo
