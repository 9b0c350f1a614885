// The loading splash: an animated layered window on a thread of its own, so that it keeps
// painting while the UI thread is busy entering a base. It appears only when the start-up
// lasts longer than 250 ms, shows a fixed heading and the current start-up stage, and goes when
// the entry closes it. The UI thread never touches the window: it posts WM_APP+0x57 (show or
// hide) and WM_CLOSE, and reads and writes the shared fields under the state's mutex.
#pragma once

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace pelmora77 {

class LoadingSplashRenderer;

inline constexpr UINT kSplashVisibilityMessage = WM_APP + 0x57;
inline constexpr wchar_t kLoadingSplashClass[] = L"Pelmora77.DatabaseLoadingSplash";
inline constexpr int kSplashDelayMs = 250;

struct LoadingSplashState {
  LoadingSplashState();
  ~LoadingSplashState();
  LoadingSplashState(const LoadingSplashState&) = delete;
  LoadingSplashState& operator=(const LoadingSplashState&) = delete;

  std::mutex mutex;
  std::condition_variable wake;
  std::thread thread;
  HWND window = nullptr;
  POINT centre{960, 540};
  std::wstring status = L"Инициализация";
  std::chrono::steady_clock::time_point started;
  std::unique_ptr<LoadingSplashRenderer> renderer;  // made and dropped by the splash thread
  bool closing = false;
  bool shown = true;
  bool active = false;
};

// Starts a fresh splash centred on the owner (closing a previous one first); owner may be null.
void start_loading_splash(LoadingSplashState& splash, HWND owner);
// Stops the splash and waits for its thread; nothing when none is active.
void close_loading_splash(LoadingSplashState& splash);
void set_splash_visible(LoadingSplashState& splash, bool visible);

}  // namespace pelmora77
