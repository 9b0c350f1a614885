// Finding the module compiler, fingerprinting its build, and running it once per module text:
// the text goes whole to the child's standard input, which is then closed, and the IR is read
// from its standard output. The program runs no compiler in itself: any executable that speaks
// this interface may be placed where the search finds it.
//
// Search order: the path in PELMORA77_SYNTAX_IR_COMPILER (when set, non-empty and a regular
// file); Pelmora.Syntax.Ir.exe in the syntax-ir folder beside the program, then beside it; the
// developer layout tools/Pelmora77.Syntax.Ir/bin/Release/net8.0 below the current folder.
//
// Failure codes of a run: "module-ir-compiler-input-failed", "module-ir-compiler-output-failed",
// "module-ir-compiler-failed:<exit code>" (also for exit code 0 with no output),
// "module-ir-compiler-exit-unavailable", "module-ir-compiler-timed-out" (the child ran past the
// time limit and was ended) and "module-ir-compiler-start-failed:<system code>".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pelmora77::module_ir {

inline constexpr uint32_t kMaxCompilerOutput = 33554432;
inline constexpr uint32_t kDefaultCompilerTimeLimitMs = 60000;
inline constexpr const char* kCompilerVariable = "PELMORA77_SYNTAX_IR_COMPILER";

struct CompilerDescriptor {
  std::u16string compiler_path;
  std::string compiler_fingerprint;  // 64 lower-case hex digits
  bool usable() const { return !compiler_path.empty() && !compiler_fingerprint.empty(); }
};

bool is_regular_file(const std::u16string& path);
std::u16string locate_compiler();
// SHA-256 over "name:digest\n" lines of the executable and of the two libraries beside it that
// exist; empty when the executable is missing or a file cannot be read.
std::string compute_compiler_fingerprint(const std::u16string& compiler_path);
// Fills the descriptor; false with an empty descriptor and a failure text when no compiler is
// found or it cannot be fingerprinted.
bool prepare_compiler(CompilerDescriptor* descriptor, std::string* status);
// Runs the compiler for one module text; true with the IR, else false with the failure code and
// the IR cleared. With either output missing it returns false and does nothing.
bool run_compiler(const CompilerDescriptor& descriptor, const char* source, size_t length,
                  std::string* ir, std::string* error);

// The time limit of a compiler run (tests shorten it); 0 restores the default.
void set_compiler_time_limit_ms(uint32_t limit_ms);

}  // namespace pelmora77::module_ir
