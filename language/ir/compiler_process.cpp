#include "language/ir/compiler_process.h"

#include <array>
#include <atomic>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/text/lower_hex.h"
#include "platform/child_process.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/process_info.h"
#include "platform/sha256.h"
#include "platform/text_conversion.h"

namespace pelmora77::module_ir {

namespace {

namespace fs = std::filesystem;

constexpr const char16_t* kCompilerName = u"Pelmora.Syntax.Ir.exe";
constexpr const char16_t* kLibraries[] = {u"Pelmora.Syntax.Ir.dll", u"Lintra.Syntax.dll"};

std::atomic<uint32_t> g_time_limit_ms{kDefaultCompilerTimeLimitMs};

std::u16string join(const fs::path& folder, const char16_t* name) {
  return (folder / fs::path(std::u16string(name))).u16string();
}

// The SHA-256 of the file read in 64 KiB blocks; empty when it cannot be read whole. (A read-only
// handle: one that may write would keep the compiler from being started meanwhile.)
std::string file_digest(const std::u16string& path) {
  platform::ReadOnlyFile file;
  if (!file.open(path)) return {};
  platform::Sha256Stream stream;
  std::vector<uint8_t> block(65536);
  for (uint64_t offset = 0;;) {
    const std::optional<size_t> done = file.read_at(offset, block.data(), block.size());
    if (!done) return {};
    if (*done == 0) break;
    if (!stream.update(block.data(), *done)) return {};
    offset += *done;
  }
  std::array<uint8_t, 32> digest{};
  if (!stream.finish(digest)) return {};
  return text::to_lower_hex(digest.data(), digest.size());
}

}  // namespace

bool is_regular_file(const std::u16string& path) {
  platform::PathInfo info;
  return !path.empty() && platform::path_info(path, &info) && info.kind == platform::PathKind::file;
}

std::u16string locate_compiler() {
  const std::optional<std::u16string> setting =
      platform::get_environment_variable(u"PELMORA77_SYNTAX_IR_COMPILER");
  if (setting && !setting->empty() && is_regular_file(*setting)) return *setting;
  const std::u16string program = platform::current_executable_path();
  if (!program.empty()) {
    const fs::path folder = fs::path(program).parent_path();
    for (const std::u16string& candidate :
         {join(folder / "syntax-ir", kCompilerName), join(folder, kCompilerName)}) {
      if (is_regular_file(candidate)) return candidate;
    }
  }
  std::u16string developer;
  if (!platform::absolute_path(u"tools/Pelmora77.Syntax.Ir/bin/Release/net8.0", &developer)) {
    return {};
  }
  const std::u16string candidate = join(fs::path(developer), kCompilerName);
  if (is_regular_file(candidate)) return candidate;
  return {};
}

std::string compute_compiler_fingerprint(const std::u16string& compiler_path) {
  if (!is_regular_file(compiler_path)) return {};
  const fs::path folder = fs::path(compiler_path).parent_path();
  std::vector<std::u16string> files{compiler_path};
  for (const char16_t* library : kLibraries) files.push_back(join(folder, library));
  std::string lines;
  for (const std::u16string& file : files) {
    if (!is_regular_file(file)) continue;  // only the executable itself is required
    const std::string digest = file_digest(file);
    if (digest.empty()) return {};
    lines += platform::utf16_to_utf8(fs::path(file).filename().u16string()) + ":" + digest + "\n";
  }
  std::array<uint8_t, 32> digest{};
  if (platform::sha256(reinterpret_cast<const uint8_t*>(lines.data()), lines.size(), digest) !=
      platform::Sha256Status::ok)
    return {};
  return text::to_lower_hex(digest.data(), digest.size());
}

bool prepare_compiler(CompilerDescriptor* descriptor, std::string* status) {
  *descriptor = CompilerDescriptor();
  const std::u16string path = locate_compiler();
  if (path.empty()) {
    *status = "module-ir-compiler-not-found";
    return false;
  }
  const std::string fingerprint = compute_compiler_fingerprint(path);
  if (fingerprint.empty()) {
    *status = "module-ir-compiler-fingerprint-failed";
    return false;
  }
  descriptor->compiler_path = path;
  descriptor->compiler_fingerprint = fingerprint;
  *status = "ok";
  return true;
}

bool run_compiler(const CompilerDescriptor& descriptor, const char* source, size_t length,
                  std::string* ir, std::string* error) {
  if (ir == nullptr || error == nullptr) return false;
  ir->clear();
  platform::FilterRunOptions options;
  options.working_folder = fs::path(descriptor.compiler_path).parent_path().u16string();
  options.max_output = kMaxCompilerOutput;
  options.timeout_ms = g_time_limit_ms.load();
  platform::FilterRunResult run = platform::run_filter(
      descriptor.compiler_path, {u"--stdio-binary"}, std::string_view(source, length), options);
  if (!run.started) {
    *error = "module-ir-compiler-start-failed:" + std::to_string(run.start_error);
    return false;
  }
  if (run.timed_out) {
    *error = "module-ir-compiler-timed-out";
    return false;
  }
  if (run.input_failed) {
    *error = "module-ir-compiler-input-failed";
    return false;
  }
  if (run.output_failed) {
    *error = "module-ir-compiler-output-failed";
    return false;
  }
  if (!run.exit_code) {
    *error = "module-ir-compiler-exit-unavailable";
    return false;
  }
  if (*run.exit_code != 0 || run.output.empty()) {
    *error = "module-ir-compiler-failed:" + std::to_string(*run.exit_code);
    return false;
  }
  *ir = std::move(run.output);
  return true;
}

void set_compiler_time_limit_ms(uint32_t limit_ms) {
  g_time_limit_ms.store(limit_ms == 0 ? kDefaultCompilerTimeLimitMs : limit_ms);
}

}  // namespace pelmora77::module_ir
