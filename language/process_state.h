// Every piece of state of the language library that outlives a call: what it is, where it lives,
// who uses it and how it goes back to its start.
//
// Per thread (the interpreter runs on the thread that calls it and takes no locks):
// - prepared modules: at most 8 modules and 8 MiB of estimated bytes, oldest dropped first
//   (language/source/prepared_module.cpp, thread_cache). Filled by prepare_text_module; a
//   prepared module also keeps the executor's statement plans, built on first run. Reset:
//   clear_prepared_module_cache on the thread.
// - standalone expression plans: at most 512 plans and 256 KiB, emptied whole when full
//   (language/source/standalone_expression.cpp, plan_cache). Filled by
//   prepare_standalone_expression. Reset: emptied when full; dropped at thread exit.
// - executor frames (language/source/executor.cpp, frame_pool) and module-variable frames
//   (language/source/source_module_program.cpp, acquire_frame): reused between calls, cleared
//   when taken; dropped at thread exit. A frame keeps its prepared module alive only while busy.
// - the interpreter run state (language/source/run_state.cpp): nesting level, active entries and
//   the run object; emptied when the outermost run leaves (leave_execution_scope).
//
// - form-formula programs: at most 128 programs and 256 KiB of formula text, emptied whole when
//   full (language/ir/form_formula.cpp). Filled by compile_form_formula; dropped at thread exit.
//
// Process-wide:
// - the compiled-module cache (language/ir/compiled_module_cache.cpp): one mutex over the entry
//   table (key -> decoded module and IR, kept until the process ends unless the run failed on its
//   own account) and the weak table of the reporting entry point. Reset:
//   clear_compiled_module_cache. Its files live below LOCALAPPDATA and are kept within a byte
//   bound (set_cache_disk_limit_bytes, 0 restores 256 MiB).
// - the compiler run's time limit (language/ir/compiler_process.cpp): 60 s unless
//   set_compiler_time_limit_ms changed it; 0 restores it.
// - the binding pass the decoder runs (language/ir/ir_decoder.cpp): run_binding_pass unless
//   set_binding_pass replaced it; nullptr leaves decoded modules unbound.
// - the 28 lazy-binding counters (language/ir/lazy_binding_metrics.cpp), kept only when
//   PELMORA77_LAZY_BINDING_METRICS is "1" (read on first use). Reset: reset_lazy_binding_metrics,
//   which also reads the switch again.
// - constants built on first use: the name index of the linked global functions
//   (language/source/linked_functions.cpp) and the folded keyword spellings of the executor.
#pragma once

#include "language/source/prepared_module.h"
