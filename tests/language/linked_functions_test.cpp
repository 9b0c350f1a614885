// The static tables of linked built-ins: every row of the member table answers by position, by
// (owner kind, member id) and by name in any letter case, and the call forms follow its flags.
#include "language/source/linked_functions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace pelmora77::module {
namespace {

TEST(LinkedMethodTable, EveryRowIsFoundByPositionIdAndName) {
  ASSERT_EQ(linked_method_descriptor_count(), 49u);
  std::set<std::pair<uint32_t, uint32_t>> ids;
  for (uint32_t n = 0; n < linked_method_descriptor_count(); ++n) {
    const LinkedMethodDescriptor* row = linked_method_descriptor_at(n);
    ASSERT_NE(row, nullptr) << n;
    EXPECT_EQ(row->enabled, 1) << n;
    EXPECT_LE(row->min_arguments, row->max_arguments) << n;
    EXPECT_TRUE(ids.emplace(row->owner_kind, row->member_id).second) << n;
    EXPECT_EQ(find_linked_method_descriptor(row->owner_kind, row->member_id), row) << n;
    EXPECT_EQ(find_linked_method_descriptor_by_name(row->owner_name, row->member_name), row) << n;
  }
  EXPECT_EQ(linked_method_descriptor_at(49), nullptr);
  const LinkedMethodDescriptor* last = linked_method_descriptor_at(48);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->member_name, "ПринадлежитГруппе");
  EXPECT_EQ(linked_object_kind_name(*last), "account_reference");
}

TEST(LinkedMethodTable, LookupsFoldCaseAndRefuseUnknownRows) {
  const LinkedMethodDescriptor* row =
      find_linked_method_descriptor_by_name("таблицазначений", "НОВАЯСТРОКА");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->owner_kind, 4u);
  EXPECT_EQ(row->member_id, 2u);
  EXPECT_EQ(find_linked_method_descriptor_by_name("ТаблицаЗначений", "НеЧлен"), nullptr);
  EXPECT_EQ(find_linked_method_descriptor_by_name("", ""), nullptr);
  EXPECT_EQ(find_linked_method_descriptor_by_name("\xff", "Итог"), nullptr);
  EXPECT_EQ(find_linked_method_descriptor(4, 7), nullptr);
  EXPECT_EQ(find_linked_method_descriptor(1, 1), nullptr);
  // The same member name under two owners is two rows.
  const LinkedMethodDescriptor* table =
      find_linked_method_descriptor_by_name("ТаблицаЗначений", "ПолучитьЗначение");
  const LinkedMethodDescriptor* list =
      find_linked_method_descriptor_by_name("СписокЗначений", "ПолучитьЗначение");
  ASSERT_NE(table, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_NE(table, list);
  EXPECT_EQ(table->min_arguments, 2u);
  EXPECT_EQ(list->min_arguments, 1u);
}

TEST(LinkedMethodTable, ObjectKindNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"ТаблицаЗначений", "value_table"},
      {"Документ", "document"},
      {"Счет", "account_cursor"},
      {"Справочник", "catalog"},
      {"СсылкаСчета", "account_reference"},
      {"СписокЗначений", "value_list"},
      {"Операция", "Операция"},
      {"Проводка", "Проводка"},
      {"БухгалтерскиеИтоги", "БухгалтерскиеИтоги"},
      {"КонтекстПроведения", "КонтекстПроведения"},
  };
  for (const auto& [owner, kind] : cases) {
    bool seen = false;
    for (uint32_t n = 0; n < linked_method_descriptor_count(); ++n) {
      const LinkedMethodDescriptor& row = *linked_method_descriptor_at(n);
      if (row.owner_name != owner) continue;
      seen = true;
      EXPECT_EQ(linked_object_kind_name(row), kind) << owner;
    }
    EXPECT_TRUE(seen) << owner;
  }
}

TEST(LinkedMethodTable, CallFormsFollowTheFlags) {
  struct Case {
    const char* owner;
    const char* member;
    int32_t form;
    uint32_t count;
    bool accepted;
  };
  const Case cases[] = {
      {"Операция", "Сумма", linked_call_form::property_read, 0, true},
      {"Операция", "Сумма", linked_call_form::property_write, 1, true},
      {"Операция", "Сумма", linked_call_form::statement_call, 0, false},
      {"Операция", "Сумма", linked_call_form::function_call, 0, true},
      {"Операция", "Сумма", linked_call_form::function_call, 1, false},
      {"Операция", "Сумма", linked_call_form::property_read, 1, false},
      {"ТаблицаЗначений", "КоличествоСтрок", linked_call_form::statement_call, 0, true},
      {"ТаблицаЗначений", "КоличествоСтрок", linked_call_form::property_read, 0, true},
      {"ТаблицаЗначений", "КоличествоСтрок", linked_call_form::function_call, 0, true},
      {"ТаблицаЗначений", "КоличествоСтрок", linked_call_form::property_write, 1, false},
      {"ТаблицаЗначений", "КоличествоСтрок", linked_call_form::statement_call, 1, false},
      {"ТаблицаЗначений", "ПолучитьЗначение", linked_call_form::function_call, 1, false},
      {"ТаблицаЗначений", "ПолучитьЗначение", linked_call_form::function_call, 2, true},
      {"ТаблицаЗначений", "НоваяКолонка", linked_call_form::statement_call, 8, true},
      {"ТаблицаЗначений", "НоваяКолонка", linked_call_form::statement_call, 9, false},
      {"Проводка", "Субконто", linked_call_form::function_call, 2, true},
      {"Проводка", "Счет", linked_call_form::property_write, 1, true},
      {"БухгалтерскиеИтоги", "ВыполнитьЗапрос", linked_call_form::statement_call, 1, false},
      {"Справочник", "Получить", 4, 1, false},
      {"Справочник", "Получить", -1, 1, false},
  };
  for (const Case& c : cases) {
    const LinkedMethodDescriptor* row = find_linked_method_descriptor_by_name(c.owner, c.member);
    ASSERT_NE(row, nullptr) << c.owner << "." << c.member;
    EXPECT_EQ(linked_method_accepts(*row, c.form, c.count), c.accepted)
        << c.owner << "." << c.member << " form " << c.form << " count " << c.count;
  }
  LinkedMethodDescriptor disabled =
      *find_linked_method_descriptor_by_name("Справочник", "Получить");
  disabled.enabled = 0;
  EXPECT_FALSE(linked_method_accepts(disabled, linked_call_form::function_call, 1));
}

TEST(LinkedGlobalFunctions, EntriesByIdAndName) {
  for (uint32_t id = 1; id <= 12; ++id) {
    const LinkedGlobalFunction* row = find_linked_owner_entry(id);
    ASSERT_NE(row, nullptr) << id;
    EXPECT_EQ(row->identifier, id);
    EXPECT_EQ(find_linked_owner_kind(row->russian), row);
    EXPECT_EQ(find_linked_owner_kind(row->english), row);
  }
  EXPECT_EQ(find_linked_owner_entry(0), nullptr);
  EXPECT_EQ(find_linked_owner_entry(13), nullptr);
  EXPECT_EQ(find_linked_owner_kind("СТРОКА"), find_linked_owner_entry(1));
  EXPECT_EQ(find_linked_owner_kind("sTrInG"), find_linked_owner_entry(1));
}

}  // namespace
}  // namespace pelmora77::module
