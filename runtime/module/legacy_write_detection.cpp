// Legacy object write detection and the automation ProgID set.
#include "runtime/module/legacy_write_detection.h"

#include <set>
#include <string>

#include "core/text/text.h"
#include "runtime/module/thread_markers.h"

namespace pelmora77::module {

namespace {

const std::set<std::string_view>& legacy_field_writers() {
  static const std::set<std::string_view> names{"ДатаДок",
                                                "DocDate",
                                                "НомерДок",
                                                "DocNum",
                                                "ДатаОперации",
                                                "Date",
                                                "Содержание",
                                                "Content",
                                                "СуммаОперации",
                                                "Amount",
                                                "ВключитьПроводки",
                                                "EntriesOn",
                                                "Счет",
                                                "Account",
                                                "КорСчет",
                                                "Валюта",
                                                "Currency",
                                                "ВалСумма",
                                                "Количество",
                                                "Quantity",
                                                "Сумма",
                                                "СодержаниеПроводки",
                                                "НомерЖурнала",
                                                "Период"};
  return names;
}

const std::set<std::string_view>& legacy_mutating_methods() {
  static const std::set<std::string_view> names{"Записать",
                                                "Write",
                                                "Провести",
                                                "Post",
                                                "СделатьНеПроведенным",
                                                "Unpost",
                                                "Удалить",
                                                "Delete",
                                                "УстановитьПометкуУдаления",
                                                "SetDeleteMark",
                                                "СнятьПометкуУдаления",
                                                "ClearDeleteMark",
                                                "Новый",
                                                "НовыйЭлемент",
                                                "NewItem",
                                                "НоваяГруппа",
                                                "NewGroup",
                                                "Новая",
                                                "НоваяСтрока",
                                                "NewLine",
                                                "УдалитьСтроку",
                                                "DeleteLine",
                                                "УдалитьСтроки",
                                                "DeleteLines",
                                                "СортироватьСтроки",
                                                "SortLines",
                                                "ЗагрузитьТабличнуюЧасть",
                                                "LoadTable",
                                                "УстановитьНовыйНомер",
                                                "SetNewNum",
                                                "УстановитьВремя",
                                                "SetTime",
                                                "УстановитьАтрибут",
                                                "SetAttribute",
                                                "НазначитьТип",
                                                "AssignType",
                                                "НоваяПроводка",
                                                "NewPosting",
                                                "NewEntry",
                                                "УдалитьПроводку",
                                                "DeletePosting",
                                                "DeleteEntry",
                                                "УдалитьПроводки",
                                                "DeletePostings",
                                                "ЗаписатьПроводки",
                                                "WritePostings"};
  return names;
}

std::string folded_write_name(std::string_view text) { return text::utf8_copy_or_empty(text); }

bool begins_with(const std::string& text, std::string_view prefix) {
  const std::string folded_prefix = folded_write_name(prefix);
  return text.size() >= folded_prefix.size() &&
         text.compare(0, folded_prefix.size(), folded_prefix) == 0;
}

bool is_operation_kind(const std::string& name) {
  return name == folded_write_name("operation") || name == folded_write_name("Операция") ||
         begins_with(name, "operation.") || begins_with(name, "accounting_operation");
}

bool is_legacy_object_kind(const std::string& name) {
  return name == folded_write_name("document") || name == folded_write_name("document.legacy") ||
         name == folded_write_name("Документ") ||
         begins_with(name, "pelmora77.reference.document.") ||
         name == folded_write_name("catalog.legacy") ||
         begins_with(name, "pelmora77.reference.catalog.") || is_operation_kind(name);
}

}  // namespace

bool is_legacy_write_request(const RuntimeRequest& request) {
  if (!view_mode_active()) return false;
  const std::string name = folded_write_name(request.name);
  const std::string_view member =
      request.member.empty() ? std::string_view(request.name) : std::string_view(request.member);
  const bool legacy = is_legacy_object_kind(name);
  if (legacy && request.assigns) return true;
  if (is_operation_kind(name) && !request.arguments.empty()) {
    if (legacy_field_writers().count(member)) return true;
    if ((member == "subconto" || member == "Субконто") && request.arguments.size() >= 2)
      return true;
  }
  if (!legacy_mutating_methods().count(member)) return false;
  if (legacy) return true;
  // A method of the running object called without a receiver.
  const std::string folded_member = folded_write_name(member);
  return request.kind == request_kind::global_name && folded_member == name &&
         folded_member != folded_write_name("НазначитьТип") && folded_member != "assigntype";
}

bool is_allowed_automation_progid(std::string_view name) {
  static const std::set<std::string> allowed{"microsoft.xmldom",
                                             "microsoft.xmlhttp",
                                             "msxml2.domdocument",
                                             "msxml2.domdocument.4.0",
                                             "msxml2.domdocument.6.0",
                                             "msxml2.serverxmlhttp",
                                             "msxml2.serverxmlhttp.4.0",
                                             "msxml2.serverxmlhttp.6.0",
                                             "msxml2.xmlhttp",
                                             "msxml2.xmlhttp.3.0",
                                             "msxml2.xmlhttp.6.0",
                                             "msscriptcontrol.scriptcontrol",
                                             "msscriptcontrol.scriptcontrol.1",
                                             "vbscript.regexp",
                                             "vbscript.regexp.55"};
  return allowed.count(folded_write_name(name)) != 0;
}

bool looks_like_automation_progid(std::string_view name) {
  const std::string folded = folded_write_name(name);
  constexpr std::string_view suffix = ".application";
  if (folded.size() >= suffix.size() &&
      folded.compare(folded.size() - suffix.size(), suffix.size(), suffix) == 0)
    return true;
  for (const std::string_view prefix : {"adodb.", "microsoft.", "msxml2.", "msscriptcontrol.",
                                        "scripting.", "winhttp.", "wscript."}) {
    if (begins_with(folded, prefix)) return true;
  }
  return false;
}

}  // namespace pelmora77::module
