// The table of directly linked global functions.
#include "language/source/linked_functions.h"

#include <array>
#include <string>
#include <unordered_map>

#include "core/text/text.h"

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

}  // namespace

const LinkedGlobalFunction* find_linked_owner_kind(std::string_view name) {
  thread_local std::string folded;
  if (!text::utf8_fold_into(name, folded)) return nullptr;
  const auto it = name_index().find(folded);
  return it == name_index().end() ? nullptr : it->second;
}

}  // namespace pelmora77::module
