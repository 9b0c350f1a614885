// Entry of the Windows program: the process command line becomes the launch options, which go
// to the runner; a refused command line ends the process with exit code 2 before any window.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "app/launcher/state/launch_options.h"
#include "app/launcher/state/win32/application_runner.h"
#include "language/ir/ir_header_check.h"
#include "metadata/source/module_inventory.h"

namespace {

std::vector<std::u16string> process_arguments() {
  std::vector<std::u16string> arguments;
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (argv == nullptr) return arguments;
  for (int i = 0; i < count; ++i) {
    const std::wstring argument(argv[i]);
    arguments.emplace_back(argument.begin(), argument.end());
  }
  LocalFree(argv);
  return arguments;
}

std::u16string executable_folder() {
  wchar_t path[260] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, 260);
  const std::u16string module(path, path + (length < 260 ? length : 259));
  return pelmora77::folder_of_module_path(module);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Before any base is read: IR found beside a module is used only when its header names the
  // module's current text, and only the IR library can read that header.
  pelmora77::source::set_ir_header_check(&pelmora77::module_ir::ir_header_matches_text);
  const pelmora77::ParsedCommandLine parsed =
      pelmora77::parse_launch_arguments(process_arguments(), executable_folder());
  if (!parsed.accepted) return pelmora77::kRefusedCommandLineExitCode;
  return pelmora77::run_application(parsed.options);
}
