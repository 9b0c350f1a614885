// Numbers of window identities: handed out from one process-wide counter that never gives 0.
#include "app/presentation/win32/window_identity.h"

#include <atomic>

namespace pelmora77::presentation {
namespace {

constexpr wchar_t kInstanceProperty[] = L"Pelmora77.RuntimeWindow.Instance";

uintptr_t next_instance() {
  static std::atomic<uintptr_t> counter{0};
  uintptr_t value = ++counter;
  while (value == 0) value = ++counter;
  return value;
}

}  // namespace

WindowIdentity take_runtime_window_instance(HWND window) {
  if (window == nullptr || !IsWindow(window)) return {};
  auto number = reinterpret_cast<uintptr_t>(GetPropW(window, kInstanceProperty));
  if (number == 0) {
    number = next_instance();
    if (!SetPropW(window, kInstanceProperty, reinterpret_cast<HANDLE>(number))) return {};
  }
  return {window, number};
}

bool is_runtime_window_instance(const WindowIdentity& identity) {
  if (identity.window == nullptr || identity.instance == 0 || !IsWindow(identity.window)) {
    return false;
  }
  return reinterpret_cast<uintptr_t>(GetPropW(identity.window, kInstanceProperty)) ==
         identity.instance;
}

}  // namespace pelmora77::presentation
