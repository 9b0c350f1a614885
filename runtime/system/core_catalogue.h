// The core of the built-in language entered into a fresh global context: the global functions
// every module can call (session facts, dates, messages and dialogs, transactions, saved values,
// forms, values and strings), the global constants, the objects modules create by name and their
// members, the English and legacy spellings, and the two external component tables.
//
// Promises: every name is entered in every context, whatever services are present; a function of
// a group whose service is absent answers "capability-unavailable" before its body runs, a
// function of "language.core.v1" built on an absent service answers its own
// "-service-unavailable" code. The result is true when every registration succeeded; a refused
// one makes it false and registration goes on with the next. The context is not sealed here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/registry/global_context.h"
#include "runtime/system/runtime_environment.h"

namespace pelmora77::module {

inline constexpr const char* kCoreGroup = "language.core.v1";
inline constexpr const char* kEnvironmentGroup = "language.environment.v1";
inline constexpr uint32_t kUnboundedArguments = 0xFFFFFFFFu;

// One callable of the catalogue: its entry name, further names that are entries of their own
// (with copies of the handler), and aliases declared to the entry.
struct CoreFunction {
  int32_t kind = request_kind::global_name;
  std::string owner;  // kinds 0 and 2; kind 1 uses the name
  std::string name;
  std::vector<std::string> entries;
  std::vector<std::string> aliases;
  uint32_t min_arguments = 0;
  uint32_t max_arguments = 0;
  bool changes_state = false;
  std::string group = kCoreGroup;
  std::vector<bool> write_back;
  RuntimeMethodRegistry::Handler handler;
  RuntimeMethodRegistry::DirectHandler direct_handler;
};

// What the catalogue's parts are built from: copies of the two records, with the session state
// made when the environment had none, and the shared working directory of "filesystem".
struct CoreCatalogueInputs {
  RuntimeEnvironment environment;
  RuntimeLanguageServices services;
  std::shared_ptr<FilesystemWorkingDirectory> working_directory;
  // The registry being filled; it lives as long as the handlers that capture it.
  const RuntimeMethodRegistry* registry = nullptr;
};

// The clock's local date and time, else the computer's (the empty date when it gives none).
value::V7Date current_local_date_time(const std::function<value::V7Date()>& clock);

// One part of the catalogue: the rows it adds, in registration order.
using CoreFunctionSource = std::function<std::vector<CoreFunction>(const CoreCatalogueInputs&)>;

// Registers the rows (entries, entries of their own, aliases); false when any was refused.
bool register_core_functions(GlobalContext& context, std::vector<CoreFunction> functions);

// The parts of the catalogue, in registration order. Parts built elsewhere (the string, number,
// format and date functions) are appended to this one table.
const std::vector<CoreFunctionSource>& core_function_sources();

bool register_core_language_methods(GlobalContext& context, RuntimeEnvironment environment,
                                    RuntimeLanguageServices services);

// The parts of this library.
std::vector<CoreFunction> session_functions(const CoreCatalogueInputs& inputs);
std::vector<CoreFunction> date_family_functions(const CoreCatalogueInputs& inputs);
std::vector<CoreFunction> interaction_functions(const CoreCatalogueInputs& inputs);
std::vector<CoreFunction> service_group_functions(const CoreCatalogueInputs& inputs);
std::vector<CoreFunction> core_object_functions(const CoreCatalogueInputs& inputs);
std::vector<CoreFunction> value_test_functions(const CoreCatalogueInputs& inputs);
std::vector<CoreFunction> reference_functions(const CoreCatalogueInputs& inputs);

// The groups added only when their service is present, as (group, present).
std::vector<std::pair<std::string, bool>> conditional_groups(
    const RuntimeLanguageServices& services);

// The string presentation used by "Сообщить", "Состояние" and "ПустаяСтрока": the
// `value_presentation` service when present, else the "Строка" conversion.
// `resolver` is the environment's value resolver (may be empty).
RuntimeResponse present_value_for_message(
    const RuntimeLanguageServices& services, const RuntimeValue& value,
    const std::function<value::SharedV7Value(const RuntimeValue&)>& resolver = {});

}  // namespace pelmora77::module
