// The statement executor of the source interpreter: runs one procedure or function of a
// prepared module straight from its statements (no compiled form), with its blocks (Если,
// Пока, Для, Перейти, Попытка), declarations, assignments, returns and calls; procedures of the
// same module run in nested frames, everything else goes to the runtime context.
//
// Limits: call depths 0 to 16 ("call-depth-limit"), at most 10,000,000 counted steps per run
// across nested calls ("execution-step-limit"), and a heartbeat to the thread's progress
// observer every 256 steps so that outside requests are polled while module code runs.
//
// Promises: every failure is a result with a kebab-case code and the 1-based statement number;
// nothing throws across the executor; block partners (the end of a loop, of an Если, of a
// Попытка) are found once per statement and kept with the prepared module.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/value/runtime/runtime_call.h"
#include "language/source/named_value_table.h"
#include "language/source/prepared_module.h"

namespace pelmora77::module {

inline constexpr uint32_t kMaxCallDepth = 16;
inline constexpr uint32_t kMaxExecutionSteps = 10000000;
inline constexpr uint32_t kHeartbeatInterval = 256;

struct SourceProcedureResult {
  std::string code = "ok";
  RuntimeValue value;
  int32_t executed = 0;
  int32_t line = 0;
  int32_t line_flag = 0;
  bool entry_signature = false;
};

struct SourceExecution {
  const PreparedTextModule* module = nullptr;
  std::string_view name;
  const std::vector<RuntimeValue>* arguments = nullptr;
  IRuntimeContext* context = nullptr;
  uint32_t depth = 0;
  uint32_t* step_counter = nullptr;  // shared by the whole run; null: local to this call
  std::vector<RuntimeValue>* by_reference = nullptr;
  bool use_procedure_index = true;  // false: scan the statements for the header
  NamedValueTable* module_variables = nullptr;
  std::unordered_map<std::string, bool>* assignable_names = nullptr;
  const void* resolved_name = nullptr;  // the executor's own record of `name`, when it has one
};

SourceProcedureResult execute_source_procedure(const SourceExecution& run);

}  // namespace pelmora77::module
