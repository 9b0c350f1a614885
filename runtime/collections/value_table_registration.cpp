// Registration of the value table object: the method group, the object module code creates, one
// entry per member name with its argument counts, and the English names for discovery. Every
// changing member that succeeds advances the session revision unless it moves only the current
// row, column or selection (or advances the revision itself).
#include <array>
#include <set>

#include "core/value/runtime/runtime_responses.h"
#include "runtime/collections/value_table_runtime.h"
#include "runtime/registry/global_context.h"
#include "runtime/registry/linked_runtime_call.h"

namespace pelmora77::module {

namespace {

constexpr const char* kValueTableGroup = "value-table.v1";

using Member = RuntimeResponse (ValueTableRuntime::*)(const RuntimeRequest&);

struct TableMember {
  std::vector<const char*> names;
  const char* english;  // schema line after the member; null for none
  uint32_t min_arguments;
  uint32_t max_arguments;
  bool changes;
  bool direct;
  Member body;
};

// The request a direct call stands for.
RuntimeRequest request_of_direct_call(const RuntimeValue& receiver, const DirectCallView& view,
                                      std::string_view member) {
  RuntimeRequest request;
  request.kind = request_kind::object_member;
  request.name = "value_table";
  request.owner = std::string(receiver.text());
  request.member = std::string(member);
  request.arguments.assign(view.arguments, view.arguments + view.argument_count);
  return request;
}

bool advances_revision(const char* name, bool changes) {
  static const std::set<std::string_view> kExempt = {
      "ТекущаяСтрока", "ТекущаяКолонка", "ПолучитьСтроку", "ПолучитьСтрокуПоНомеру",
      "ВыбратьСтроку", "Фиксировать",    "Выгрузить",      "УдалитьСтроку"};
  return changes && !kExempt.count(name);
}

}  // namespace

bool register_value_table_object(ValueTableRuntime& runtime, GlobalContext& global) {
  RuntimeMethodRegistry& registry = global.registry();
  bool all = global.add_group(kValueTableGroup);

  RuntimeMethodRegistry::MethodEntry create;
  create.kind = request_kind::create_object;
  create.owner = "ТаблицаЗначений";
  create.member = "create_object";
  create.min_arguments = 0;
  create.max_arguments = 0;
  create.changes_state = true;
  create.group = kValueTableGroup;
  create.handler = [&runtime](const RuntimeRequest& request) {
    return runtime.create_table(request);
  };
  all = registry.add_method(std::move(create)) && all;
  all = registry.declare_member({request_kind::create_object, "ValueTable", "create_object",
                                 "ТаблицаЗначений", "create_object"}) &&
        all;

  using R = ValueTableRuntime;
  const std::vector<TableMember> members = {
      {{"НоваяКолонка"}, "NewColumn", 0, 8, true, true, &R::new_column},
      {{"ВставитьКолонку", "InsertColumn"}, nullptr, 0, 9, true, false, &R::insert_column},
      {{"УдалитьКолонку"}, "DeleteColumn", 1, 1, true, false, &R::delete_column},
      {{"НоваяСтрока"}, "NewLine", 0, 1, true, true, &R::new_row},
      {{"ВставитьСтроку", "InsertRow"}, nullptr, 0, 1, true, false, &R::new_row},
      {{"Очистить"}, nullptr, 0, 0, true, false, &R::clear},
      {{"Clear"}, nullptr, 0, 0, true, false, &R::clear},
      {{"УдалитьСтроки"}, "DeleteLines", 0, 0, true, false, &R::delete_rows},
      {{"Заполнить"}, nullptr, 1, 4, true, false, &R::fill},
      {{"Fill"}, nullptr, 1, 4, true, false, &R::fill},
      {{"УдалитьСтроку"}, "DeleteLine", 0, 1, true, false, &R::delete_row},
      {{"СдвинутьСтроку"}, "MoveLine", 1, 2, true, false, &R::shift_row},
      {{"ВидимостьКолонки"}, nullptr, 1, 3, true, false, &R::column_visibility},
      {{"ВыводитьПиктограммы", "Showlmages", "ShowImages"},
       nullptr,
       1,
       2,
       true,
       false,
       &R::show_images},
      {{"Фиксировать"}, "Fix", 0, 2, true, false, &R::fix},
      {{"Сортировать"}, "Sort", 1, 2, true, false, &R::sort},
      {{"Свернуть"}, nullptr, 1, 2, true, false, &R::group_by},
      {{"Выгрузить"}, "Unload", 1, 4, true, false, &R::unload},
      {{"Загрузить", "Load"}, nullptr, 1, 1, true, false, &R::load},
      {{"ТекущаяСтрока"}, nullptr, 0, 1, true, false, &R::current_row},
      {{"ТекущаяКолонка"}, nullptr, 0, 2, true, false, &R::current_column},
      {{"ВыбратьСтроки"}, nullptr, 0, 0, false, false, &R::select_rows},
      {{"ПолучитьСтроку"}, nullptr, 0, 0, true, false, &R::next_row},
      {{"ПолучитьСтрокуПоНомеру"}, nullptr, 1, 1, true, false, &R::current_row},
      {{"НомерСтроки"}, nullptr, 0, 0, false, false, &R::row_number},
      {{"КоличествоКолонок"}, "ColumnCount", 0, 1, true, false, &R::column_count},
      {{"УстановитьПараметрыКолонки", "SetColumnParameters"},
       nullptr,
       1,
       8,
       true,
       false,
       &R::set_column_parameters},
      {{"НайтиЗначение"}, nullptr, 2, 3, false, false, &R::find_value},
      {{"КоличествоСтрок"}, "LinesCnt", 0, 1, true, false, &R::row_count},
      {{"Итог"}, nullptr, 1, 1, false, true, &R::total},
      {{"ПолучитьЗначение"}, nullptr, 2, 2, false, true, &R::get_value},
      {{"УстановитьЗначение"}, nullptr, 3, 3, true, true, &R::set_value},
      {{"ВыбратьСтроку"}, "ChooseLine", 0, 3, true, false, &R::choose_row},
  };
  ValueTableSessionStorage* storage = runtime.storage().get();
  for (const TableMember& member : members) {
    for (const char* name : member.names) {
      const bool advance = advances_revision(name, member.changes);
      const Member body = member.body;
      RuntimeMethodRegistry::MethodEntry entry;
      entry.kind = request_kind::object_member;
      entry.owner = "value_table";
      entry.member = name;
      entry.min_arguments = member.min_arguments;
      entry.max_arguments = member.max_arguments;
      entry.changes_state = member.changes;
      entry.group = kValueTableGroup;
      entry.handler = [&runtime, storage, body, advance](const RuntimeRequest& request) {
        RuntimeResponse response = (runtime.*body)(request);
        if (advance && response.handled && response.ok) storage->advance_session_revision();
        return response;
      };
      if (member.direct) {
        const std::string member_name = name;
        entry.direct_handler = [&runtime, storage, body, advance, member_name](
                                   const DirectCallView& view, const LinkedDirectContext& context) {
          const RuntimeValue* receiver = context.receiver ? context.receiver : view.receiver;
          if (!receiver) return make_error_response("runtime-object-scope-mismatch");
          RuntimeResponse response =
              (runtime.*body)(request_of_direct_call(*receiver, view, member_name));
          if (advance && response.handled && response.ok) storage->advance_session_revision();
          return response;
        };
      }
      all = registry.add_method_entry(std::move(entry)) && all;
    }
    if (member.english)
      all = registry.declare_member({request_kind::object_member, "value_table", member.english,
                                     "value_table", member.names.front()}) &&
            all;
  }

  // Reading the parameters of a column writes them back to the caller's variables.
  RuntimeMethodRegistry::MethodEntry parameters;
  parameters.kind = request_kind::object_member;
  parameters.owner = "value_table";
  parameters.member = "ПолучитьПараметрыКолонки";
  parameters.min_arguments = 1;
  parameters.max_arguments = 8;
  parameters.changes_state = false;
  parameters.group = kValueTableGroup;
  parameters.write_back = {false, true, true, true, true, true, true, true};
  parameters.handler = [&runtime](const RuntimeRequest& request) {
    return runtime.column_parameters(request);
  };
  all = registry.add_method(std::move(parameters)) && all;

  const std::array<std::pair<const char*, const char*>, 13> schema = {{
      {"ColumnVisibility", "ВидимостьКолонки"},
      {"GroupBy", "Свернуть"},
      {"CurrentLine", "ТекущаяСтрока"},
      {"CurrentColumn", "ТекущаяКолонка"},
      {"SelectLines", "ВыбратьСтроки"},
      {"GetLine", "ПолучитьСтроку"},
      {"GetLineByNumber", "ПолучитьСтрокуПоНомеру"},
      {"RowNumber", "НомерСтроки"},
      {"GetColumnParameters", "ПолучитьПараметрыКолонки"},
      {"FindValue", "НайтиЗначение"},
      {"Total", "Итог"},
      {"GetValue", "ПолучитьЗначение"},
      {"SetValue", "УстановитьЗначение"},
  }};
  for (const auto& [english, russian] : schema)
    all = registry.declare_member(
              {request_kind::object_member, "value_table", english, "value_table", russian}) &&
          all;
  return all;
}

}  // namespace pelmora77::module
