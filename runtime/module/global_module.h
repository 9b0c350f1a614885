// The global module of a session: its one-time start (variables declared and seeded, top-level
// statements and the start event run, catalog exports and conventional globals assigned) and
// the calls of its procedures by name, through the compiled program or the source interpreter.
//
// Promises: a session's global module starts at most once; a call made while the start is under
// way answers ok with "global-module-initialization-in-progress", and every later call returns
// the stored outcome. The session mutex is held only while session fields are read or written,
// never while module code runs, so module code may call back into the global module. Thread
// markers set for a run are restored on every exit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/value/runtime/runtime_call.h"
#include "language/source/source_module_program.h"

namespace pelmora77::module {

struct RuntimeSessionState;

// The name of the synthetic procedure that holds a module's top-level statements.
inline constexpr std::string_view kModuleInitializerName = "__Pelmora77ModuleInitialize";

struct GlobalModuleStartResult {
  bool ok = false;
  bool ran_start = false;  // this call performed the start
  std::string code;
  uint32_t exported_variable_count = 0;
  int64_t scan_microseconds = 0;
  int64_t seed_microseconds = 0;
  int64_t initializer_microseconds = 0;
  int64_t start_event_microseconds = 0;
  int64_t catalog_exports_microseconds = 0;
};

// Starts the session's global module in the caller's context (the form's module context). The
// compile key may be empty: the key the session keeps is used then.
GlobalModuleStartResult start_global_module(IRuntimeContext& context,
                                            std::shared_ptr<RuntimeSessionState>& session,
                                            std::string_view module_text,
                                            std::string_view compile_key = {});

// Runs a module's top-level statements as the synthetic initialisation procedure.
ExecutionOutcome run_global_module_initializer(std::string_view module_text,
                                               IRuntimeContext& context, bool declare_variables,
                                               bool keep_procedures);
ExecutionOutcome run_global_module_initializer_default(std::string_view module_text,
                                                       IRuntimeContext& context);

// Runs one procedure or function of the session's global module; by-reference parameters write
// their new values back into `arguments`.
ExecutionOutcome call_global_module_procedure(IRuntimeContext& context,
                                              std::shared_ptr<RuntimeSessionState>& session,
                                              std::string_view fallback_text,
                                              std::string_view procedure,
                                              std::vector<RuntimeValue>& arguments);

}  // namespace pelmora77::module
