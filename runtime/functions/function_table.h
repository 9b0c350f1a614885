// The registration table of the built-in string, number, date, conversion, format and spelling
// functions: one row per function with its Russian name, its English (and legacy) aliases, its
// argument range, whether it changes session state, and its body. `register_core_functions`
// enters every row into a global context's registry under kind 1 (the Russian name as owner and
// member, the aliases declared to it) in the group "language.core.v1", which it adds.
//
// Promises: the table is constant data; a body runs only with an argument count inside its row's
// range (the registry checks it); bodies reach session state only under the session state's
// mutex and never hold it across another call.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/value/dates/calendar_date.h"
#include "core/value/runtime/runtime_call.h"

namespace pelmora77::module {

class GlobalContext;
struct RuntimeSessionState;

inline constexpr std::string_view kCoreLanguageGroup = "language.core.v1";

// What the bodies need of the session and its base.
struct FunctionServices {
  std::shared_ptr<RuntimeSessionState> session;
  std::string database_directory;  // UTF-8; where relative spelling files are looked for
  uint32_t default_two_digit_year_beginning = 1950;
  // Where the saved accounting period is read when the session has none yet (UTF-8; empty: no
  // store), the clock that dates that read, and a source that answers the period instead.
  std::string saved_values_path;
  std::function<value::V7Date()> clock;
  std::function<bool(value::V7Date& begin, value::V7Date& end, std::string& error)>
      accounting_period_source;
  // The calling context's value resolver, consulted by Строка and Формат.
  std::function<value::SharedV7Value(const RuntimeValue&)> value_resolver;
};

struct FunctionCall {
  const RuntimeRequest& request;
  const std::vector<RuntimeValue>& arguments;
  const FunctionServices& services;
};

using FunctionBody = RuntimeResponse (*)(const FunctionCall&);

struct FunctionRow {
  std::string_view russian;
  std::array<std::string_view, 3> aliases;  // English and legacy names; empty ones are unused
  uint32_t min_arguments;
  uint32_t max_arguments;
  bool changes_state;
  FunctionBody body;
};

const std::vector<FunctionRow>& core_function_rows();
const FunctionRow* find_core_function(std::string_view name);  // any of its names, any case

// Runs a row's body on a request (the argument count is not checked here).
RuntimeResponse call_core_function(const FunctionRow& row, const RuntimeRequest& request,
                                   const FunctionServices& services);

// Enters every row; false when one of its names was taken already (the rest are still entered).
bool register_core_functions(GlobalContext& global, const FunctionServices& services);

}  // namespace pelmora77::module
