// The value tables and value lists of a module context: the two runtimes on the session's
// shared storages, the services the context lends them, their registration, and the list and
// table services other built-in functions reach them through.
#include "core/value/runtime/runtime_responses.h"
#include "runtime/collections/value_list_runtime.h"
#include "runtime/collections/value_table_runtime.h"
#include "runtime/module/module_context.h"

namespace pelmora77::module {

void ModuleContext::register_value_collections(RuntimeEnvironment& environment,
                                               RuntimeLanguageServices& services) {
  value_tables_ =
      std::make_unique<ValueTableRuntime>(scope_key_, session_state_->value_table_storage);
  value_lists_ = std::make_unique<ValueListRuntime>(scope_key_, session_state_->value_list_storage);
  ValueTableRuntime& tables = *value_tables_;
  ValueListRuntime& lists = *value_lists_;

  tables.set_selection_dialog(services.selection_dialog);
  lists.set_selection_dialog(services.selection_dialog);
  if (environment.value_resolver) {
    auto resolve = [resolver = environment.value_resolver](
                       const RuntimeValue& value) -> std::optional<value::V7Value> {
      value::SharedV7Value resolved = resolver(value);
      if (!resolved) return std::nullopt;
      return *resolved;
    };
    tables.set_value_resolver(resolve);
    lists.set_presentation_resolver(resolve);
  }
  if (services.empty_value_type_resolver && services.empty_value_factory) {
    tables.set_type_value_resolver(
        [resolver = services.empty_value_type_resolver, factory = services.empty_value_factory](
            const RuntimeValue& type) -> std::optional<RuntimeValue> {
          RuntimeRequest request;
          request.name = "ПолучитьПустоеЗначение";
          request.arguments.push_back(type);
          const RuntimeResponse found = resolver(request);
          if (!found.handled || !found.ok) return std::nullopt;
          request.arguments.assign(1, found.value);
          RuntimeResponse made = factory(request);
          if (!made.handled || !made.ok) return std::nullopt;
          return std::move(made.value);
        });
  }
  // A value table unloads one column into a value list by replacing the list's items.
  tables.set_list_unloader(
      [storage = session_state_->value_list_storage](
          const RuntimeValue& target, std::vector<RuntimeValue>& values, std::string* error) {
        return storage->unload_values(target, values, error);
      });
  lists.set_value_table_service(
      [&tables](const RuntimeValue& target, std::vector<RuntimeValue> values, std::string* error) {
        return tables.append_column_values(target, std::move(values), error);
      });

  // The reference functions read lists and write tables through these unless the host gives
  // its own.
  if (!services.value_list_reader) {
    services.value_list_reader =
        [storage = session_state_->value_list_storage](const RuntimeRequest& request) {
          std::vector<RuntimeValue> values;
          std::string error;
          if (request.arguments.empty() ||
              !storage->find_by_value(request.arguments[0], &values, &error))
            return make_error_response(error.empty() ? "value-list-required" : error);
          RuntimeResponse response = make_value_response(RuntimeValue());
          for (RuntimeValue& value : values) response.out_arguments.emplace_back(std::move(value));
          return response;
        };
  }
  if (!services.value_list_writer) {
    services.value_list_writer =
        [storage = session_state_->value_table_storage](
            const RuntimeValue& target, const std::vector<std::string>& columns,
            const std::vector<std::vector<RuntimeValue>>& rows, std::string& error) {
          return storage->load_rows_from_value(target, columns, rows, &error);
        };
  }

  register_value_list_object(lists, global_);
  register_value_table_object(tables, global_);
}

}  // namespace pelmora77::module
