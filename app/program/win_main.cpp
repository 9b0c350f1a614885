// Entry of the Windows program: the process command line becomes the launch options, which go
// to the runner; a refused command line ends the process with exit code 2 before any window.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include "app/launcher/login/protected_text.h"
#include "app/launcher/state/launch_options.h"
#include "app/launcher/state/win32/application_runner.h"
#include "language/ir/ir_header_check.h"
#include "metadata/source/module_inventory.h"

namespace {

// The arguments; the system's split copy is wiped before it is freed (it may hold the password).
std::vector<std::u16string> process_arguments() {
  std::vector<std::u16string> arguments;
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (argv == nullptr) return arguments;
  for (int i = 0; i < count; ++i) {
    std::wstring argument(argv[i]);
    arguments.emplace_back(argument.begin(), argument.end());
    SecureZeroMemory(argument.data(), argument.size() * sizeof(wchar_t));
    SecureZeroMemory(argv[i], lstrlenW(argv[i]) * sizeof(wchar_t));
  }
  LocalFree(argv);
  return arguments;
}

// Overwrites the value after "--password" in the process's own command line text, which the
// system keeps for the life of the process.
void mask_in_command_line(const std::u16string& password) {
  if (password.empty()) return;
  wchar_t* line = GetCommandLineW();
  const std::wstring_view option = L"--password";
  for (wchar_t* at = wcsstr(line, option.data()); at != nullptr;
       at = wcsstr(at + option.size(), option.data())) {
    wchar_t* value = at + option.size();
    while (*value == L' ' || *value == L'\t') ++value;
    if (*value == L'"') ++value;
    const size_t available = lstrlenW(value);
    if (available < password.size() ||
        !std::equal(password.begin(), password.end(), value,
                    [](char16_t a, wchar_t b) { return static_cast<wchar_t>(a) == b; }))
      continue;
    for (size_t i = 0; i < password.size(); ++i) value[i] = L'*';
  }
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
  std::vector<std::u16string> arguments = process_arguments();
  pelmora77::ParsedCommandLine parsed =
      pelmora77::parse_launch_arguments(arguments, executable_folder());
  for (std::u16string& argument : arguments) pelmora77::wipe_text(argument);
  if (!parsed.accepted) return pelmora77::kRefusedCommandLineExitCode;
  mask_in_command_line(parsed.options.password);
  // Moved, not copied: the password's buffer goes to the runner, which wipes it once protected.
  return pelmora77::run_application(std::move(parsed.options));
}
