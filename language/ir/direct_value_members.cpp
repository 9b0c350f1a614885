// The fixed list of members a posting-bound run sends to the context directly.
#include "language/ir/direct_value_members.h"

#include <initializer_list>
#include <string>
#include <unordered_set>

#include "core/text/text.h"

namespace pelmora77::module_ir {

namespace {

bool begins_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool one_of(std::string_view name, std::initializer_list<std::string_view> names) {
  for (const std::string_view candidate : names)
    if (name == candidate) return true;
  return false;
}

const std::unordered_set<std::string>& account_attributes() {
  static const std::unordered_set<std::string> names = {"Код",
                                                        "Наименование",
                                                        "Валютный",
                                                        "Количественный",
                                                        "Активный",
                                                        "Забалансовый",
                                                        "ЭтоГруппа",
                                                        "Уровень",
                                                        "ТекущийСчет",
                                                        "ПринадлежитГруппе",
                                                        "КоличествоСубконто",
                                                        "ВидСубконто",
                                                        "Родитель",
                                                        "ТолькоОбороты",
                                                        "УчетПоСумме",
                                                        "УчетПоВалютнойСумме",
                                                        "УчетПоКоличеству"};
  return names;
}

const std::unordered_set<std::string>& document_changes() {
  static const std::unordered_set<std::string> names = {"Новый", "Записать", "Удалить", "Провести",
                                                        "СделатьНепроведенным"};
  return names;
}

// Members of the legacy catalog object that only read.
bool catalog_read_member(std::string_view type, std::string_view member, uint32_t arguments) {
  if (type != "catalog.legacy") return false;
  if (one_of(member, {"Новый", "Записать", "Удалить", "СнятьПометкуУдаления", "Блокировка", "new",
                      "write", "delete", "undelete", "lock"}))
    return false;
  if (arguments == 0) return true;
  return one_of(member, {"НайтиПоНаименованию",
                         "НайтиПоКоду",
                         "НайтиПоРеквизиту",
                         "НайтиЭлемент",
                         "ИспользоватьРодителя",
                         "ИспользоватьВладельца",
                         "ИспользоватьДату",
                         "ПорядокРеквизита",
                         "ОбратныйПорядок",
                         "Выбрать",
                         "ВыбратьЭлементы",
                         "ВыбратьЭлементыПоРеквизиту",
                         "ПолучитьЭлемент",
                         "findbyname",
                         "findbycode",
                         "findbyattribute",
                         "finditem",
                         "useparent",
                         "useowner",
                         "usedate",
                         "orderbyattribute",
                         "reverseorder",
                         "choose",
                         "chooseitems",
                         "chooseitemsbyattribute",
                         "getitem"});
}

}  // namespace

bool is_constant_or_metadata_receiver(const MemberAccess& access,
                                      const module::RuntimeValue& receiver) {
  const std::string_view type = receiver.context();
  if (access.receiver_name == "Константа" && type == "constant") return true;
  return access.receiver_name == "Метаданные" && type == "metadata" && !access.write;
}

bool is_direct_value_member(const MemberAccess& access, const module::RuntimeValue& receiver,
                            std::string_view member_name) {
  if (is_constant_or_metadata_receiver(access, receiver)) return true;
  const std::string_view type = receiver.context();
  const std::string member = text::utf8_copy_or_empty(member_name);
  const bool read = !access.write;
  const uint32_t arguments = access.argument_count;
  if (read &&
      (begins_with(type, "metadata") || begins_with(type, "pelmora77.reference.subconto-kind.") ||
       type == "БухгалтерскиеИтоги"))
    return true;
  if (read && type == "value_list") {
    if ((member == text::utf8_copy_or_empty("ТекущаяСтрока") && arguments == 0) ||
        (member == text::utf8_copy_or_empty("Пометка") && arguments == 1))
      return true;
    for (const std::string_view name :
         {"НайтиЗначение", "Принадлежит", "ВСтрокуСРазделителями", "КоличествоЗначений",
          "РазмерСписка", "ЗначениеПоНомеру", "ПолучитьЗначение", "Получить", "Belong",
          "ToSeparatedString"})
      if (member == text::utf8_copy_or_empty(name)) return true;
  }
  const auto periodic_read = [&] {
    return member == text::utf8_copy_or_empty("Получить") ||
           member == text::utf8_copy_or_empty("GetValue");
  };
  if (read && type == "periodic_constant" && arguments < 2) return periodic_read();
  if (read && (type == "periodic_attribute" || type == "periodic") && arguments < 2)
    return periodic_read();
  // The fixed sets hold names as written; a folded copy of the member is compared with each.
  if (begins_with(type, "pelmora77.reference.account.")) {
    for (const std::string& name : account_attributes())
      if (member == text::utf8_copy_or_empty(name)) return true;
    return false;
  }
  if (begins_with(type, "pelmora77.reference.enumeration.") && arguments == 0) {
    for (const std::string_view name :
         {"Выбран", "Идентификатор", "ПорядковыйНомер", "selected", "number"})
      if (member == text::utf8_copy_or_empty(name)) return true;
    return false;
  }
  if (begins_with(type, "pelmora77.reference.catalog.") && arguments == 0) return true;
  if (begins_with(type, "pelmora77.reference.document.") && read) {
    for (const std::string& name : document_changes())
      if (member == text::utf8_copy_or_empty(name)) return false;
    return true;
  }
  return catalog_read_member(type, member_name, arguments);
}

bool is_prepared_posting_binding_kind(uint32_t kind) {
  return kind == 4 || kind == 12 || kind == 13;
}

}  // namespace pelmora77::module_ir
