// A small Windows program that scripts use to reach the running program's shell window:
//   pelmora_shell_probe wait MILLISECONDS  - waits until a visible, enabled shell window exists
//                                           (exit 0), or the time is up (exit 1);
//   pelmora_shell_probe post MESSAGE       - posts the message (decimal or 0x hex, wParam and
//                                           lParam 0) to the shell window (exit 0), or exit 1
//                                           when there is none.
// ./run.sh --enter uses it to wait for the shell before its screenshot and then to end the
// program with an exit-code request.
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

BOOL CALLBACK collect_shell(HWND window, LPARAM l) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (lstrcmpW(name, L"Pelmora77RuntimeShell") != 0 || !IsWindowVisible(window) ||
      !IsWindowEnabled(window)) {
    return TRUE;
  }
  *reinterpret_cast<HWND*>(l) = window;
  return FALSE;
}

HWND find_shell() {
  HWND found = nullptr;
  EnumWindows(collect_shell, reinterpret_cast<LPARAM>(&found));
  return found;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fputs("usage: pelmora_shell_probe wait MILLISECONDS | post MESSAGE\n", stderr);
    return 2;
  }
  const unsigned long value = std::wcstoul(argv[2], nullptr, 0);
  if (lstrcmpW(argv[1], L"wait") == 0) {
    const ULONGLONG deadline = GetTickCount64() + value;
    while (GetTickCount64() < deadline) {
      if (find_shell() != nullptr) return 0;
      Sleep(100);
    }
    return 1;
  }
  if (lstrcmpW(argv[1], L"post") == 0) {
    HWND shell = find_shell();
    if (shell == nullptr) return 1;
    return PostMessageW(shell, static_cast<UINT>(value), 0, 0) ? 0 : 1;
  }
  return 2;
}
