// The splash thread, its window procedure and the UI thread's start, close and show/hide.
#include "app/launcher/splash/win32/loading_splash.h"

#include <objidl.h>
// objidl.h first: the GDI+ headers need its property types under WIN32_LEAN_AND_MEAN.
#include <gdiplus.h>

#include "app/launcher/splash/win32/loading_splash_renderer.h"
#include "app/presentation/win32/window_factory.h"

namespace pelmora77 {

namespace {

constexpr UINT_PTR kFrameTimer = 1;
constexpr UINT kFrameMs = 33;
constexpr DWORD kSplashExStyle = 0x080800A8;  // no-activate, layered, tool, transparent, topmost

std::mutex class_mutex;
bool class_registered = false;

LoadingSplashState* splash_of(HWND window) {
  return reinterpret_cast<LoadingSplashState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void paint(HWND window, LoadingSplashState& splash) {
  PAINTSTRUCT paint_info;
  BeginPaint(window, &paint_info);
  std::wstring status;
  std::chrono::steady_clock::time_point started;
  {
    std::lock_guard lock(splash.mutex);
    status = splash.status;
    started = splash.started;
  }
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  LoadingSplashRenderer* renderer = splash.renderer.get();
  if (renderer != nullptr) renderer->render(status, elapsed);
  if (renderer != nullptr && renderer->ready()) {
    RECT rect{};
    GetWindowRect(window, &rect);
    POINT position{rect.left, rect.top};
    SIZE size{kSplashWidth, kSplashHeight};
    POINT source{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    UpdateLayeredWindow(window, nullptr, &position, &size, renderer->frame_dc(), &source, 0, &blend,
                        ULW_ALPHA);
  }
  EndPaint(window, &paint_info);
}

LRESULT CALLBACK splash_window_proc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  LoadingSplashState* splash = splash_of(window);
  if (splash == nullptr) return DefWindowProcW(window, message, w, l);
  switch (message) {
    case kSplashVisibilityMessage: {
      const bool was_visible = IsWindowVisible(window) != FALSE;
      ShowWindow(window, w != 0 ? SW_SHOWNOACTIVATE : SW_HIDE);
      if (IsWindowVisible(window)) {
        SetTimer(window, kFrameTimer, kFrameMs, nullptr);
        if (!was_visible) InvalidateRect(window, nullptr, FALSE);
      } else {
        KillTimer(window, kFrameTimer);
      }
      return 0;
    }
    case WM_TIMER:
      if (IsWindowVisible(window)) InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_PAINT:
      paint(window, *splash);
      return 0;
    case WM_CLOSE:
      KillTimer(window, kFrameTimer);
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, w, l);
  }
}

bool register_splash_class() {
  std::lock_guard lock(class_mutex);
  if (class_registered) return true;
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = splash_window_proc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = kLoadingSplashClass;
  class_registered =
      RegisterClassW(&window_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  return class_registered;
}

// Waits out the delay; false when closing was asked meanwhile (or is set when it is over).
bool wait_for_delay(LoadingSplashState& splash) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSplashDelayMs);
  std::unique_lock lock(splash.mutex);
  while (!splash.closing && std::chrono::steady_clock::now() < until)
    splash.wake.wait_until(lock, until);
  if (!splash.closing) return true;
  splash.active = false;
  return false;
}

void loading_splash_thread(LoadingSplashState* state) {
  LoadingSplashState& splash = *state;
  if (!wait_for_delay(splash)) return;
  ULONG_PTR gdiplus = 0;
  Gdiplus::GdiplusStartupInput input;
  if (Gdiplus::GdiplusStartup(&gdiplus, &input, nullptr) != Gdiplus::Ok) {
    std::lock_guard lock(splash.mutex);
    splash.active = false;
    return;
  }
  HWND window = nullptr;
  if (register_splash_class()) {
    POINT centre;
    {
      std::lock_guard lock(splash.mutex);
      centre = splash.centre;
    }
    splash.renderer = std::make_unique<LoadingSplashRenderer>();
    if (splash.renderer->ready()) {
      window = presentation::create_window(
          presentation::kPopupWindow, L"database-loading-splash", kSplashExStyle,
          kLoadingSplashClass, L"", WS_POPUP, centre.x - kSplashWidth / 2,
          centre.y - kSplashHeight / 2, kSplashWidth, kSplashHeight, nullptr, nullptr,
          GetModuleHandleW(nullptr), &splash);
    }
  }
  bool closing = false, shown = false;
  {
    std::lock_guard lock(splash.mutex);
    splash.window = window;
    closing = splash.closing;
    shown = splash.shown;
  }
  if (window != nullptr) {
    if (shown) {
      ShowWindow(window, SW_SHOWNOACTIVATE);
      UpdateWindow(window);
      SetTimer(window, kFrameTimer, kFrameMs, nullptr);
    } else {
      ShowWindow(window, SW_HIDE);
    }
    if (closing) PostMessageW(window, WM_CLOSE, 0, 0);
    presentation::run_message_loop(window, false, nullptr, nullptr);
  }
  splash.renderer.reset();
  Gdiplus::GdiplusShutdown(gdiplus);
  std::lock_guard lock(splash.mutex);
  if (window != nullptr) {
    splash.window = nullptr;
  } else {
    splash.active = false;
  }
}

}  // namespace

LoadingSplashState::LoadingSplashState() = default;
LoadingSplashState::~LoadingSplashState() { close_loading_splash(*this); }

void start_loading_splash(LoadingSplashState& splash, HWND owner) {
  close_loading_splash(splash);
  POINT centre{960, 540};
  RECT rect{};
  if (owner != nullptr && GetWindowRect(owner, &rect))
    centre = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  {
    std::lock_guard lock(splash.mutex);
    splash.centre = centre;
    splash.status = L"Инициализация";
    splash.closing = false;
    splash.shown = true;
    splash.started = std::chrono::steady_clock::now();
    splash.active = true;
  }
  splash.thread = std::thread(loading_splash_thread, &splash);
}

void close_loading_splash(LoadingSplashState& splash) {
  HWND window = nullptr;
  {
    std::lock_guard lock(splash.mutex);
    if (!splash.active && !splash.thread.joinable()) return;
    splash.closing = true;
    window = splash.window;
  }
  splash.wake.notify_all();
  if (window != nullptr) PostMessageW(window, WM_CLOSE, 0, 0);
  if (splash.thread.joinable()) splash.thread.join();
  std::lock_guard lock(splash.mutex);
  splash.active = false;
  splash.window = nullptr;
}

void set_splash_visible(LoadingSplashState& splash, bool visible) {
  HWND window = nullptr;
  {
    std::lock_guard lock(splash.mutex);
    splash.shown = visible;
    window = splash.window;
  }
  if (window != nullptr) PostMessageW(window, kSplashVisibilityMessage, visible ? 1 : 0, 0);
}

}  // namespace pelmora77
