// The tables of directly linked global functions and of linked object members.
#include "language/source/linked_functions.h"

#include <array>
#include <string>
#include <unordered_map>

#include "core/text/text.h"
#include "core/value/runtime/runtime_call.h"

namespace pelmora77::module {

namespace {

constexpr std::array<LinkedGlobalFunction, 12> kLinkedFunctions{{
    {1, "Строка", "String", 1, 1, true},
    {2, "СтрДлина", "StrLen", 1, 1, true},
    {3, "Врег", "Upper", 1, 1, true},
    {4, "Нрег", "Lower", 1, 1, true},
    {5, "СчетПоКоду", "AccountByCode", 1, 2, true},
    {6, "ПустоеЗначение", "EmptyValue", 1, 1, true},
    {7, "ТипЗначенияСтр", "ValueTypeStr", 1, 1, true},
    {8, "Число", "Number", 1, 1, true},
    {9, "Окр", "Round", 1, 3, true},
    {10, "СокрЛ", "TrimL", 1, 1, true},
    {11, "СокрП", "TrimR", 1, 1, true},
    {12, "СокрЛП", "TrimAll", 1, 1, true},
}};

const std::unordered_map<std::string, const LinkedGlobalFunction*>& name_index() {
  static const std::unordered_map<std::string, const LinkedGlobalFunction*> index = [] {
    std::unordered_map<std::string, const LinkedGlobalFunction*> built;
    for (const LinkedGlobalFunction& row : kLinkedFunctions) {
      built.emplace(text::utf8_copy_or_empty(row.russian), &row);
      built.emplace(text::utf8_copy_or_empty(row.english), &row);
    }
    return built;
  }();
  return index;
}

// In this fixed order; the position is the row number of linked_method_descriptor_at.
constexpr std::array<LinkedMethodDescriptor, 49> kLinkedMethods{{
    {11, 1, "КонтекстПроведения", "Операция", 0, 0, false, false, true, false, 1},
    {11, 2, "КонтекстПроведения", "ТекущийЭлемент", 0, 0, false, true, false, false, 1},
    {11, 3, "КонтекстПроведения", "ВыбратьСтроки", 0, 0, true, true, false, false, 1},
    {11, 4, "КонтекстПроведения", "ПолучитьСтроку", 0, 0, true, true, false, false, 1},
    {2, 1, "Операция", "НоваяПроводка", 0, 0, true, true, false, false, 1},
    {2, 2, "Операция", "Сумма", 0, 1, true, false, true, true, 1},
    {2, 3, "Операция", "Дебет", 0, 0, false, false, true, false, 1},
    {2, 4, "Операция", "Кредит", 0, 0, false, false, true, false, 1},
    {2, 5, "Операция", "ЗаписатьПроводки", 0, 0, true, true, false, false, 1},
    {2, 6, "Операция", "Записать", 0, 0, true, true, false, false, 1},
    {2, 7, "Операция", "Содержание", 0, 1, true, false, true, true, 1},
    {2, 8, "Операция", "СуммаОперации", 0, 1, true, false, true, true, 1},
    {2, 9, "Операция", "Валюта", 0, 1, true, false, true, true, 1},
    {2, 10, "Операция", "ВалСумма", 0, 1, true, false, true, true, 1},
    {2, 11, "Операция", "НомерЖурнала", 0, 1, true, false, true, true, 1},
    {2, 12, "Операция", "Разделитель", 0, 1, true, false, true, true, 1},
    {2, 13, "Операция", "СодержаниеПроводки", 0, 1, true, false, true, true, 1},
    {2, 14, "Операция", "Количество", 0, 1, true, false, true, true, 1},
    {3, 1, "Проводка", "Счет", 0, 1, true, false, true, true, 1},
    {3, 2, "Проводка", "Основание", 0, 1, true, false, true, true, 1},
    {3, 3, "Проводка", "Субконто", 0, 2, true, true, false, false, 1},
    {4, 1, "ТаблицаЗначений", "НоваяКолонка", 0, 8, true, true, false, false, 1},
    {4, 2, "ТаблицаЗначений", "НоваяСтрока", 0, 1, true, true, false, false, 1},
    {4, 3, "ТаблицаЗначений", "КоличествоСтрок", 0, 0, false, true, true, false, 1},
    {4, 4, "ТаблицаЗначений", "ПолучитьЗначение", 2, 2, false, true, false, false, 1},
    {4, 5, "ТаблицаЗначений", "УстановитьЗначение", 3, 3, true, true, false, false, 1},
    {4, 6, "ТаблицаЗначений", "Итог", 1, 1, false, true, false, false, 1},
    {12, 1, "СписокЗначений", "ДобавитьЗначение", 1, 2, true, true, false, false, 1},
    {12, 2, "СписокЗначений", "РазмерСписка", 0, 0, false, true, false, false, 1},
    {12, 3, "СписокЗначений", "ПолучитьЗначение", 1, 2, false, true, false, false, 1},
    {12, 4, "СписокЗначений", "СортироватьПоПредставлению", 0, 1, true, true, false, false, 1},
    {5, 1, "БухгалтерскиеИтоги", "ВыполнитьЗапрос", 2, 8, true, true, false, false, 1},
    {5, 2, "БухгалтерскиеИтоги", "ВыбратьСчета", 0, 4, true, true, false, false, 1},
    {5, 3, "БухгалтерскиеИтоги", "ПолучитьСчет", 0, 2, true, true, false, false, 1},
    {5, 4, "БухгалтерскиеИтоги", "СКД", 0, 6, true, true, false, false, 1},
    {5, 5, "БухгалтерскиеИтоги", "СКК", 0, 6, true, true, false, false, 1},
    {6, 1, "Документ", "Выбрать", 1, 1, false, true, false, false, 1},
    {6, 2, "Документ", "НайтиПоНомеру", 2, 2, false, true, false, false, 1},
    {6, 3, "Документ", "НайтиПоДате", 2, 2, false, true, false, false, 1},
    {6, 4, "Документ", "Получить", 1, 1, false, true, false, false, 1},
    {7, 1, "Счет", "ИспользоватьРодителя", 0, 1, true, true, false, false, 1},
    {7, 2, "Счет", "ВыбратьСчета", 0, 0, false, true, false, false, 1},
    {7, 3, "Счет", "ПолучитьСчет", 0, 0, false, true, false, false, 1},
    {7, 4, "Счет", "ТекущийСчет", 0, 0, false, true, false, false, 1},
    {8, 1, "Справочник", "Выбрать", 1, 1, false, true, false, false, 1},
    {8, 2, "Справочник", "НайтиПоКоду", 2, 2, false, true, false, false, 1},
    {8, 3, "Справочник", "НайтиПоНаименованию", 2, 2, false, true, false, false, 1},
    {8, 4, "Справочник", "Получить", 1, 1, false, true, false, false, 1},
    {9, 1, "СсылкаСчета", "ПринадлежитГруппе", 1, 1, false, true, false, false, 1},
}};

uint64_t method_key(uint32_t owner_kind, uint32_t member_id) {
  return static_cast<uint64_t>(owner_kind) << 32 | member_id;
}

std::string method_name_key(std::string_view owner_name, std::string_view member_name) {
  std::string key = text::utf8_copy_or_empty(owner_name);
  key += '\x01';
  key += text::utf8_copy_or_empty(member_name);
  return key;
}

const std::unordered_map<std::string, const LinkedMethodDescriptor*>& method_name_index() {
  static const std::unordered_map<std::string, const LinkedMethodDescriptor*> index = [] {
    std::unordered_map<std::string, const LinkedMethodDescriptor*> built;
    for (const LinkedMethodDescriptor& row : kLinkedMethods) {
      built.emplace(method_name_key(row.owner_name, row.member_name), &row);
    }
    return built;
  }();
  return index;
}

}  // namespace

const LinkedGlobalFunction* find_linked_owner_entry(uint32_t identifier) {
  if (identifier == 0 || identifier > kLinkedFunctions.size()) return nullptr;
  return &kLinkedFunctions[identifier - 1];
}

uint32_t linked_method_descriptor_count() { return static_cast<uint32_t>(kLinkedMethods.size()); }

const LinkedMethodDescriptor* linked_method_descriptor_at(uint32_t n) {
  return n < kLinkedMethods.size() ? &kLinkedMethods[n] : nullptr;
}

const LinkedMethodDescriptor* find_linked_method_descriptor(uint32_t owner_kind,
                                                            uint32_t member_id) {
  // Forty-nine rows: a scan costs less than any index would save.
  const uint64_t key = method_key(owner_kind, member_id);
  for (const LinkedMethodDescriptor& row : kLinkedMethods) {
    if (method_key(row.owner_kind, row.member_id) == key) return &row;
  }
  return nullptr;
}

const LinkedMethodDescriptor* find_linked_method_descriptor_by_name(std::string_view owner_name,
                                                                    std::string_view member_name) {
  if (owner_name.empty() || member_name.empty()) return nullptr;
  const std::string key = method_name_key(owner_name, member_name);
  if (key.size() < 3 || key.front() == '\x01' || key.back() == '\x01') return nullptr;
  const auto it = method_name_index().find(key);
  return it == method_name_index().end() ? nullptr : it->second;
}

bool linked_method_accepts(const LinkedMethodDescriptor& descriptor, int32_t form,
                           uint32_t argument_count) {
  if (descriptor.enabled == 0 || argument_count < descriptor.min_arguments ||
      argument_count > descriptor.max_arguments) {
    return false;
  }
  switch (form) {
    case linked_call_form::statement_call:
      return descriptor.accepts_call;
    case linked_call_form::property_read:
      return descriptor.accepts_read && argument_count == 0;
    case linked_call_form::property_write:
      return descriptor.accepts_write && argument_count == 1;
    case linked_call_form::function_call:
      return descriptor.accepts_call || (descriptor.accepts_read && argument_count == 0);
    default:
      return false;
  }
}

std::string_view linked_object_kind_name(const LinkedMethodDescriptor& descriptor) {
  switch (descriptor.owner_kind) {
    case 4:
      return "value_table";
    case 6:
      return "document";
    case 7:
      return "account_cursor";
    case 8:
      return "catalog";
    case 9:
      return "account_reference";
    case 12:
      return "value_list";
    default:
      return descriptor.owner_name;
  }
}

const LinkedMethodDescriptor* find_unique_linked_method(std::string_view owner_type,
                                                        std::string_view member, int32_t form,
                                                        uint32_t argument_count, bool* ambiguous) {
  if (ambiguous) *ambiguous = false;
  const LinkedMethodDescriptor* found = nullptr;
  for (const LinkedMethodDescriptor& row : kLinkedMethods) {
    if (!text::utf8_equal(row.member_name, member)) continue;
    if (!text::utf8_equal(row.owner_name, owner_type) &&
        !text::utf8_equal(linked_object_kind_name(row), owner_type)) {
      continue;
    }
    if (!linked_method_accepts(row, form, argument_count)) continue;
    if (found) {
      if (ambiguous) *ambiguous = true;
      return nullptr;
    }
    found = &row;
  }
  return found;
}

const LinkedGlobalFunction* find_linked_owner_kind(std::string_view name) {
  thread_local std::string folded;
  if (!text::utf8_fold_into(name, folded)) return nullptr;
  const auto it = name_index().find(folded);
  return it == name_index().end() ? nullptr : it->second;
}

void send_call_by_name(IRuntimeContext& context, const LinkedGlobalFunction* linked,
                       RuntimeRequest& request, RuntimeResponse& response) {
  if (linked != nullptr && request.kind == request_kind::global_name) {
    RegisteredCallDescriptor descriptor;
    descriptor.first_mode = 1;
    descriptor.owner_kind = linked->identifier;
    descriptor.second_mode = 1;
    descriptor.russian_name = std::string(linked->russian);
    descriptor.english_name = std::string(linked->russian);
    descriptor.member_id = linked->identifier;
    context.call_registered(response, descriptor, request);
  }
  if (!response.handled) {
    response = RuntimeResponse();
    context.call(response, request);
  }
}

}  // namespace pelmora77::module
