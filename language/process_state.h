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
//
// Process-wide there are only constants built on first use: the name index of the linked global
// functions (language/source/linked_functions.cpp) and the folded keyword spellings of the
// executor.
#pragma once

#include "language/source/prepared_module.h"
