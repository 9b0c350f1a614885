// Registration of the value list object: the method group, the object module code creates, the
// 24 members with their argument counts and direct calls, and the English names.
#include "core/value/runtime/runtime_responses.h"
#include "runtime/collections/value_list_runtime.h"
#include "runtime/registry/global_context.h"
#include "runtime/registry/linked_runtime_call.h"

namespace pelmora77::module {

namespace {

constexpr const char* kValueListGroup = "value-list.v1";

using ListMember = RuntimeResponse (ValueListRuntime::*)(const RuntimeRequest&);

struct ListMemberRow {
  const char* russian;
  const char* english;  // null: no English name
  uint32_t min_arguments;
  uint32_t max_arguments;
  bool changes;
  bool direct;
  bool schema_now;  // the schema line follows the method at once
  std::vector<bool> write_back;
  ListMember body;
};

}  // namespace

bool register_value_list_object(ValueListRuntime& runtime, GlobalContext& global) {
  RuntimeMethodRegistry& registry = global.registry();
  bool all = global.add_group(kValueListGroup);

  RuntimeMethodRegistry::MethodEntry create;
  create.kind = request_kind::create_object;
  create.owner = "СписокЗначений";
  create.member = "create_object";
  create.min_arguments = 0;
  create.max_arguments = 0;
  create.changes_state = true;
  create.group = kValueListGroup;
  create.handler = [&runtime](const RuntimeRequest& request) {
    return runtime.create_object(request);
  };
  all = registry.add_method(std::move(create)) && all;
  all = registry.declare_member({request_kind::create_object, "ValueList", "create_object",
                                 "СписокЗначений", "create_object"}) &&
        all;

  using L = ValueListRuntime;
  const std::vector<ListMemberRow> rows = {
      {"ДобавитьЗначение", "AddValue", 1, 2, true, true, false, {}, &L::add_value},
      {"УдалитьВсе", "RemoveAll", 0, 0, true, false, false, {}, &L::remove_all},
      {"УдалитьЗначение", "RemoveValue", 1, 2, true, false, false, {}, &L::remove_value},
      {"СдвинутьЗначение", "MoveValue", 2, 2, true, false, true, {}, &L::move_value},
      {"ТекущаяСтрока", "CurSel", 0, 1, true, false, false, {}, &L::current_item},
      {"Пометка", "Check", 1, 2, true, false, false, {}, &L::check},
      {"Выгрузить", "Unload", 1, 3, true, false, true, {}, &L::unload},
      {"НайтиЗначение", "FindValue", 1, 1, false, false, false, {}, &L::find_value},
      {"Принадлежит", "Belong", 1, 1, false, false, true, {}, &L::belongs},
      {"Установить", "Set", 1, 2, true, false, true, {}, &L::set_by_caption},
      {"УстановитьЗначение", "SetValue", 2, 4, true, false, true, {}, &L::set_value},
      {"ВставитьЗначение", "InsertValue", 2, 4, true, false, true, {}, &L::insert_value},
      {"Сортировать", "Sort", 0, 2, true, false, true, {}, &L::sort},
      {"СортироватьПоПредставлению",
       "SortByPresent",
       0,
       1,
       true,
       true,
       false,
       {},
       &L::sort_by_presentation},
      {"ИзСтрокиСРазделителями",
       "FromSeparatedString",
       1,
       1,
       true,
       false,
       true,
       {},
       &L::from_separated_string},
      {"ВСтрокуСРазделителями",
       "ToSeparatedString",
       0,
       0,
       false,
       false,
       true,
       {},
       &L::to_separated_string},
      {"КоличествоЗначений", nullptr, 0, 0, false, false, false, {}, &L::size},
      {"РазмерСписка", "GetListSize", 0, 0, false, true, false, {}, &L::size},
      {"ЗначениеПоНомеру", nullptr, 1, 1, false, false, false, {}, &L::value_at},
      {"ПолучитьЗначение", "GetValue", 1, 2, false, true, false, {}, &L::value_at},
      {"Получить", "Get", 1, 1, false, false, true, {}, &L::get_by_caption},
      {"ВыбратьЗначение",
       "ChooseValue",
       0,
       5,
       true,
       false,
       true,
       {true, false, true},
       &L::choose_value},
      {"ОтметитьЗначения",
       "CheckValues",
       0,
       4,
       true,
       false,
       true,
       {true, false, true},
       &L::check_values},
  };
  for (const ListMemberRow& row : rows) {
    const ListMember body = row.body;
    RuntimeMethodRegistry::MethodEntry entry;
    entry.kind = request_kind::object_member;
    entry.owner = "value_list";
    entry.member = row.russian;
    entry.min_arguments = row.min_arguments;
    entry.max_arguments = row.max_arguments;
    entry.changes_state = row.changes;
    entry.group = kValueListGroup;
    entry.write_back = row.write_back;
    entry.handler = [&runtime, body](const RuntimeRequest& request) {
      return (runtime.*body)(request);
    };
    if (row.direct) {
      const std::string member = row.russian;
      entry.direct_handler = [&runtime, body, member](const DirectCallView& view,
                                                      const LinkedDirectContext& context) {
        const RuntimeValue* receiver = context.receiver ? context.receiver : view.receiver;
        if (!receiver) return make_error_response("runtime-object-scope-mismatch");
        RuntimeRequest request;
        request.kind = request_kind::object_member;
        request.name = "value_list";
        request.owner = std::string(receiver->text());
        request.member = member;
        request.arguments.assign(view.arguments, view.arguments + view.argument_count);
        return (runtime.*body)(request);
      };
    }
    all = registry.add_method_entry(std::move(entry)) && all;
    if (row.schema_now)
      all = registry.declare_member({request_kind::object_member, "value_list", row.english,
                                     "value_list", row.russian}) &&
            all;
  }
  for (const ListMemberRow& row : rows) {
    if (row.english && !row.schema_now)
      all = registry.declare_member({request_kind::object_member, "value_list", row.english,
                                     "value_list", row.russian}) &&
            all;
  }
  return all;
}

}  // namespace pelmora77::module
