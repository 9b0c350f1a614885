// The runtime-library stage's failure boxes: the program's message box with the error icon over
// the launcher, shown only while the launcher window exists.
#include <windows.h>

#include <string>

#include "app/presentation/win32/modal_scope.h"
#include "app/startup/runtime_library_stage.h"

namespace pelmora77 {

BindingFailureReporter launcher_failure_reporter(State& state) {
  if (state.launcher_window == nullptr) return {};
  State* owner = &state;
  return [owner](const std::u16string& text, const std::u16string& title) {
    HWND launcher = static_cast<HWND>(owner->launcher_window);
    if (launcher == nullptr || !IsWindow(launcher)) return;
    const std::wstring caption(title.begin(), title.end());
    presentation::show_message_box(launcher, std::wstring(text.begin(), text.end()),
                                   caption.c_str(), MB_OK | MB_ICONERROR);
  };
}

}  // namespace pelmora77
