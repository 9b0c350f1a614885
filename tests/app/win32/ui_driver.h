// Drives modal windows from inside their own loops: a thread timer calls a step function every
// few milliseconds while the code under test waits in a modal loop. A step returns true when
// the script is done. When the deadline passes, every window of the thread that could hold the
// loop (standard dialogs, message boxes, built-in dialogs) is cancelled, so that a test fails
// instead of hanging the run.
#pragma once

#include <windows.h>

#include "app/launcher/state/user_registry.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pelmora77::test {

inline constexpr wchar_t kMessageBoxClass[] = L"Pelmora77.BuiltinFormPresentationHost";

inline std::vector<HWND> thread_windows(const wchar_t* class_name) {
  struct Search {
    const wchar_t* class_name;
    std::vector<HWND> found;
  } search{class_name, {}};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM l) -> BOOL {
        auto* s = reinterpret_cast<Search*>(l);
        wchar_t name[128] = {};
        GetClassNameW(window, name, 128);
        if (IsWindowVisible(window) &&
            (s->class_name == nullptr || lstrcmpW(name, s->class_name) == 0))
          s->found.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

inline HWND thread_window(const wchar_t* class_name) {
  const std::vector<HWND> found = thread_windows(class_name);
  return found.empty() ? nullptr : found.front();
}

inline std::wstring window_text(HWND window) {
  wchar_t text[1024] = {};
  GetWindowTextW(window, text, 1024);
  return text;
}

// True when some descendant of the window shows exactly the text.
inline bool shows_text(HWND window, const std::wstring& text) {
  struct Search {
    const std::wstring* text;
    bool found;
  } search{&text, false};
  EnumChildWindows(
      window,
      [](HWND child, LPARAM l) -> BOOL {
        auto* s = reinterpret_cast<Search*>(l);
        if (window_text(child) == *s->text) s->found = true;
        return s->found ? FALSE : TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

class UiDriver {
 public:
  using Step = std::function<bool()>;
  UiDriver(Step step, DWORD timeout_ms = 15000) : step_(std::move(step)) {
    instance() = this;
    deadline_ = GetTickCount64() + timeout_ms;
    timer_ = SetTimer(nullptr, 0, 40, &UiDriver::tick);
  }
  ~UiDriver() {
    KillTimer(nullptr, timer_);
    instance() = nullptr;
  }
  UiDriver(const UiDriver&) = delete;
  UiDriver& operator=(const UiDriver&) = delete;

  bool done() const { return done_; }
  bool timed_out() const { return timed_out_; }

 private:
  static UiDriver*& instance() {
    static UiDriver* current = nullptr;
    return current;
  }
  static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
    UiDriver* self = instance();
    if (self == nullptr || self->done_ || self->busy_) return;
    self->busy_ = true;
    if (GetTickCount64() > self->deadline_) {
      self->timed_out_ = true;
      self->done_ = true;
      cancel_everything();
    } else if (self->step_()) {
      self->done_ = true;
    }
    self->busy_ = false;
  }
  static void cancel_everything() {
    for (HWND window : thread_windows(L"#32770")) PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    for (HWND window : thread_windows(nullptr)) PostMessageW(window, WM_CLOSE, 0, 0);
  }

  Step step_;
  ULONGLONG deadline_ = 0;
  UINT_PTR timer_ = 0;
  bool done_ = false;
  bool timed_out_ = false;
  bool busy_ = false;
};

// Keeps a saved window placement of the user's registry and puts it back, so that windows
// opened by tests leave the program's own placements as they were.
class PlacementGuard {
 public:
  explicit PlacementGuard(std::u16string id) : name_(u"placement-" + id) {
    saved_ = user_registry().read_text(kUiStateKey, name_, 128);
  }
  ~PlacementGuard() {
    if (saved_) {
      user_registry().write_text(kUiStateKey, name_, *saved_);
    } else {
      user_registry().delete_value(kUiStateKey, name_);
    }
  }
  PlacementGuard(const PlacementGuard&) = delete;
  PlacementGuard& operator=(const PlacementGuard&) = delete;

 private:
  std::u16string name_;
  std::optional<std::u16string> saved_;
};

// Dispatches the thread's pending messages.
inline void pump_messages() {
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace pelmora77::test
