// Launch preparation scope.
#include "app/launcher/win32/launch_preparation.h"

namespace pelmora77 {

LaunchPreparation::LaunchPreparation(LaunchPreparation&& other) noexcept
    : owner_(other.owner_), splash_(std::move(other.splash_)), text_(std::move(other.text_)) {
  other.owner_ = nullptr;
}

void LaunchPreparation::end() {
  if (owner_ == nullptr) return;
  State& state = *owner_;
  owner_ = nullptr;
  if (splash_) stop_loading_splash(*splash_);
  state.launch_preparing = false;
  state.splash_controller = nullptr;
  HWND launcher = static_cast<HWND>(state.launcher_window);
  if (launcher != nullptr && IsWindow(launcher)) EnableWindow(launcher, TRUE);
}

LaunchPreparation prepare_launch(State& state, const BaseEntry& entry) {
  LaunchPreparation preparation(state);
  state.launch_preparing = true;
  state.splash_controller = preparation.splash_.get();
  HWND launcher = static_cast<HWND>(state.launcher_window);
  RECT owner{};
  if (launcher != nullptr && GetWindowRect(launcher, &owner)) {
    preparation.splash_->centre = {(owner.left + owner.right) / 2, (owner.top + owner.bottom) / 2};
  }
  preparation.text_ = std::wstring(entry.title.begin(), entry.title.end()) + L"\n" +
                      std::wstring(entry.path.begin(), entry.path.end());
  try {
    start_loading_splash(*preparation.splash_, launcher, preparation.text_);
  } catch (...) {
    stop_loading_splash(*preparation.splash_);
    throw;
  }
  if (launcher != nullptr) EnableWindow(launcher, FALSE);
  set_launcher_status(state, L"Подготовка запуска...");
  return preparation;
}

void start_loading_splash(SplashController& controller, HWND, const std::wstring&) {
  std::lock_guard lock(controller.mutex);
  controller.close = false;
}

void stop_loading_splash(SplashController& controller) {
  std::lock_guard lock(controller.mutex);
  controller.close = true;
  controller.splash = nullptr;
}

void set_launcher_status(State&, const std::wstring&) {}

}  // namespace pelmora77
