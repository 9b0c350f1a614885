// The configuration's global module: read from the source tree ("ГлобальныйМодуль.1s") or from
// the configuration file's module stream, prepared for the source interpreter and compiled to IR
// by our module compiler, and kept in the session's shared runtime record so that every form of
// the session reuses the same programs. The source-tree preparation is the body of the
// background global-module task and uses only its argument.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace pelmora77 {

namespace module {
class SourceModuleProgram;
struct PreparedTextModule;
}  // namespace module
namespace module_ir {
class ModuleProgram;
}

class State;

inline constexpr char16_t kGlobalModuleFileName[] = u"ГлобальныйМодуль.1s";
inline constexpr char16_t kGlobalModuleStreamName[] =
    u"TypedText/ModuleText_Number1/MD Programm text";

struct StartupGlobalModuleResult {
  uint64_t thread = 0;  // a number of the preparing thread
  uint64_t started = 0;
  uint64_t finished = 0;
  std::shared_ptr<module::SourceModuleProgram> source_program;
  std::shared_ptr<module_ir::ModuleProgram> ir_program;
  uint64_t read_ms = 0;
  uint64_t prepare_ms = 0;
  uint64_t compile_ms = 0;
  std::string error;  // empty on success
};

// What the session's start-up programs share; every field is read and written under mutex.
struct SessionRuntimeRecord {
  std::mutex mutex;
  int32_t lock_wait_seconds = 15;
  std::shared_ptr<module::SourceModuleProgram> global_source_program;
  std::string global_text_cache;  // cleared whenever a new program is stored
  std::shared_ptr<module_ir::ModuleProgram> global_ir_program;
};

// Reads, prepares and compiles the global module of a source tree; never throws for bad input:
// the result's error is "src-global-module-unavailable[:diagnostic]",
// "src-global-module-utf8-invalid" or "src-global-module-compile-failed:<compiler message>".
StartupGlobalModuleResult prepare_src_global_module(const std::u16string& src_root);

// The global module's text (UTF-8) for a form runtime or the session start; on the first call of
// a source-tree session it takes the background task's result (or prepares the module on the
// spot) and stores the programs in the session's record. False with the error text (when asked
// for) when the module cannot be prepared.
bool prepare_global_module(State& state, std::string* text, std::string* error);

}  // namespace pelmora77
