// Plan keys, the plan builder and the provider's access gate.
#include "data/dbf/reads/lists/data_plans.h"

#include <exception>
#include <memory>

#include "core/text/text.h"
#include "data/dbf/bindings/logical_field_routes.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/reads/lists/catalog_page.h"
#include "data/dbf/values/field_value_text.h"
#include "metadata/model/application_model.h"
#include "metadata/rights/session_access.h"
#include "storage/dbf/dbf_table.h"
#include "storage/images/data_dictionary_map.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {

namespace {

const char16_t* kind_word(int32_t kind) {
  switch (kind) {
    case 0:
      return u"catalog";
    case 1:
      return u"document-header";
    case 2:
      return u"document-lines";
    case 3:
      return u"journal";
    default:
      return u"unknown";
  }
}

std::u16string route_or_none(const field::LogicalFieldRef& field, bool has_field) {
  return has_field ? describe_storage_route(field) : std::u16string(u"<none>");
}

std::u16string value_text(const FilterValue& value, const char16_t* invalid) {
  if (!value.has_typed) return value.plain;
  const std::optional<std::string> text = value_to_field_text(value.typed);
  if (!text) return invalid;
  return utf8_to_utf16(*text);
}

std::u16string hex_upper(uint64_t value) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string digits;
  do {
    digits.insert(digits.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  return digits;
}

void fail(DataPlan& plan, const std::u16string& code, const std::u16string& message) {
  plan.code = code;
  plan.message = message;
  plan.resolved = false;
  plan.storage_confirmed = false;
  plan.key.clear();
}

}  // namespace

uint64_t text_identifier_hash(const std::u16string& text) {
  uint64_t hash = 0x14650FB0739D0383ULL;
  for (char16_t unit : text) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(unit & 0xFF), static_cast<uint8_t>(unit >> 8), 0,
                              0};
    for (uint8_t byte : bytes) {
      hash ^= byte;
      hash *= 0x100000001B3ULL;
    }
  }
  return hash;
}

std::u16string data_plan_text(const DataRequest& request) {
  std::u16string text = u"data-plan-v2|";
  text += kind_word(request.kind);
  text += u"|" + request.object_id + u"|" + request.period_start + u"|" + request.period_end +
          u"|" + request.periodic_date;
  text += u"|filter:" + route_or_none(request.filter.field, request.filter.has_field) + u"=" +
          value_text(request.filter.value, u"<typed-invalid>");
  for (const FilterCondition& condition : request.and_conditions) {
    text += u"|and:" + route_or_none(condition.field, condition.has_field) + u"=" +
            value_text(condition.value, u"<typed-invalid>");
  }
  for (const AdvancedCondition& condition : request.advanced_conditions) {
    text += u"|advanced:" + describe_storage_route(condition.field) + u":" +
            decimal_text(condition.operation) + u":" + decimal_text(condition.second_code) + u":" +
            (condition.active ? u"1:" : u"0:") + value_text(condition.value, u"<invalid>");
  }
  text += u"|journal:" + request.journal + (request.all_members ? u":all" : u":members");
  for (const std::u16string& member : request.journal_members) text += u"|jm:" + member;
  for (const field::LogicalFieldRef& field : request.fields) {
    text += u"|p:" + describe_storage_route(field);
  }
  if (request.element_list_given) {
    text += u"|element-list:";
    for (const value::Reference& reference : request.element_list) {
      text += u"[" + reference.object_kind + u":" + reference.metadata + u":" + reference.storage +
              u"]";
    }
  }
  for (const OrderItem& item : request.order) {
    text += u"|o:" + route_or_none(item.field, item.has_field) + (item.descending ? u":d" : u":a");
  }
  return text;
}

std::u16string build_data_plan_key(const DataRequest& request) {
  return u"plan-v2-" + hex_upper(text_identifier_hash(data_plan_text(request)));
}

void build_data_plan(DataPlan& plan, const DataDictionaryMap& map, const DataRequest& request,
                     const application::ApplicationModel* model, const BindingRegistry* bindings) {
  plan.kind = request.kind;
  plan.object_id = request.object_id;
  plan.fields = request.fields;
  plan.filter_field = request.filter.field;
  plan.has_filter_field = request.filter.has_field;
  plan.order = request.order;
  plan.limit = request.limit == 0 ? -1 : request.limit;
  const std::u16string* table = nullptr;
  switch (request.kind) {
    case 0:
      table = map.find_catalog_table(request.object_id);
      break;
    case 1:
      table = map.find_document_table(request.object_id);
      break;
    case 2:
      table = map.find_document_lines_table(request.object_id);
      break;
    case 3:
      if (!map.journal_table.empty()) table = &map.journal_table;
      break;
    default:
      break;
  }
  if (table == nullptr) {
    fail(plan, u"provider-unavailable",
         u"физическое хранилище логического источника не подтверждено в 1Zu7.DD");
    return;
  }
  plan.table_path = *table;
  std::shared_ptr<const database::Table> layout_read;
  try {
    layout_read = read_table_layout(*table);
  } catch (const std::exception&) {
    fail(plan, u"provider-unavailable", u"не удалось прочитать подтверждённую схему logical field");
    return;
  }
  const database::Table& layout = *layout_read;
  const std::u16string identity = request.kind == 3 ? std::u16string() : request.object_id;
  for (const field::LogicalFieldRef& field : request.fields) {
    LogicalFieldRoute route;
    std::u16string error;
    if (!resolve_logical_field_route(layout.fields, field, request.kind, identity, model, bindings,
                                     &route, &error)) {
      fail(
          plan, u"logical-field-unresolved",
          u"логическое поле не разрешено в подтверждённой схеме: " + describe_storage_route(field));
      return;
    }
  }
  for (const OrderItem& item : request.order) {
    if (!item.has_field) continue;
    LogicalFieldRoute route;
    std::u16string error;
    if (!resolve_logical_field_route(layout.fields, item.field, request.kind, identity, model,
                                     bindings, &route, &error)) {
      fail(plan, u"logical-field-unresolved",
           u"логическое поле сортировки не разрешено в подтверждённой схеме");
      return;
    }
  }
  if (request.kind == 3) {
    if (!request.membership_resolved) {
      fail(plan, u"journal-membership-unresolved",
           u"Состав выбранного журнала не разрешён по Main MetaData Stream.");
      return;
    }
    for (const std::u16string& member : request.journal_members) {
      const bool decimal =
          !member.empty() && member.find_first_not_of(u"0123456789") == std::u16string::npos;
      if (!decimal) {
        fail(plan, u"journal-membership-unresolved",
             u"Состав выбранного журнала содержит недопустимый ID вида документа.");
        return;
      }
    }
  }
  plan.resolved = true;
  plan.storage_confirmed = true;
  plan.code = u"ok";
  plan.message.clear();
  plan.key = build_data_plan_key(request);
}

DataPlan DbfApplicationDataProvider::check_access(const DataRequest& request) {
  security::Resource resource;
  resource.kind = request.kind == 0 ? u"catalog" : request.kind == 3 ? u"journal" : u"document";
  resource.name = request.object_id.empty() ? default_object_name_ : request.object_id;
  const security::Verdict verdict =
      security::evaluate_session_access(base_directory_, resource, false, true);
  DataPlan plan;
  if (verdict.code == 0) {
    build_data_plan(plan, dictionary_map_, request, model_.get(), bindings_.get());
    return plan;
  }
  plan.code = verdict.code == 1 ? u"access_denied" : u"access_policy_unresolved";
  plan.message = access_denied_text(verdict.code);
  return plan;
}

}  // namespace pelmora77::data
