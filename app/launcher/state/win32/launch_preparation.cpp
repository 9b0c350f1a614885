// Launch preparation scope and the launcher's start-up status.
#include "app/launcher/state/win32/launch_preparation.h"

#include "app/launcher/power/crash_record.h"

namespace pelmora77 {

LaunchPreparation::LaunchPreparation(LaunchPreparation&& other) noexcept
    : owner_(other.owner_), splash_(std::move(other.splash_)), text_(std::move(other.text_)) {
  other.owner_ = nullptr;
}

void LaunchPreparation::end() {
  if (owner_ == nullptr) return;
  State& state = *owner_;
  owner_ = nullptr;
  if (splash_) close_loading_splash(*splash_);
  state.launch_preparing = false;
  state.splash_controller = nullptr;
  end_startup_stages();
  HWND launcher = static_cast<HWND>(state.launcher_window);
  if (launcher != nullptr && IsWindow(launcher)) EnableWindow(launcher, TRUE);
}

LaunchPreparation prepare_launch(State& state, const BaseEntry& entry) {
  LaunchPreparation preparation(state);
  state.launch_preparing = true;
  state.splash_controller = preparation.splash_.get();
  HWND launcher = static_cast<HWND>(state.launcher_window);
  preparation.text_ = std::wstring(entry.title.begin(), entry.title.end()) + L"\n" +
                      std::wstring(entry.path.begin(), entry.path.end());
  start_loading_splash(*preparation.splash_, launcher);
  if (launcher != nullptr) EnableWindow(launcher, FALSE);
  set_launcher_status(state, L"Подготовка запуска...");
  return preparation;
}

void set_launcher_status(State& state, const std::wstring& text) {
  state.launcher_status.assign(text.begin(), text.end());
  state.stage_history.push_back(state.launcher_status);
  if (state.launch_preparing) publish_startup_stage(state.launcher_status);
  auto* splash = static_cast<LoadingSplashState*>(state.splash_controller);
  if (splash == nullptr) return;
  HWND window = nullptr;
  {
    std::lock_guard lock(splash->mutex);
    splash->status = text;
    window = splash->window;
  }
  if (window != nullptr && IsWindowVisible(window)) InvalidateRect(window, nullptr, FALSE);
}

}  // namespace pelmora77
