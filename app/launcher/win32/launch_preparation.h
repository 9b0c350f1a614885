// The preparation of a base for launch: while it lasts, the launcher is disabled, the state
// knows the splash controller and the loading splash shows the base's name and folder. Ending
// the preparation stops the splash and gives the launcher back.
#pragma once

#include <windows.h>

#include <memory>
#include <mutex>
#include <string>

#include "app/launcher/application_state.h"

namespace pelmora77 {

struct SplashController {
  std::mutex mutex;
  HWND splash = nullptr;
  bool close = false;
  POINT centre{960, 540};
};

class LaunchPreparation {
 public:
  explicit LaunchPreparation(State& owner) : owner_(&owner) {}
  ~LaunchPreparation() { end(); }
  LaunchPreparation(LaunchPreparation&& other) noexcept;
  LaunchPreparation(const LaunchPreparation&) = delete;
  LaunchPreparation& operator=(const LaunchPreparation&) = delete;
  LaunchPreparation& operator=(LaunchPreparation&&) = delete;

  // Stops the splash, clears the state's flag and controller and re-enables the launcher; once.
  void end();
  SplashController& splash() { return *splash_; }
  const std::wstring& splash_text() const { return text_; }

 private:
  friend LaunchPreparation prepare_launch(State& state, const BaseEntry& entry);
  State* owner_;
  std::unique_ptr<SplashController> splash_ = std::make_unique<SplashController>();
  std::wstring text_;
};

LaunchPreparation prepare_launch(State& state, const BaseEntry& entry);

// The loading splash and the launcher's status text; the splash window comes with its own
// work, until then the text is only kept.
void start_loading_splash(SplashController& controller, HWND owner, const std::wstring& text);
void stop_loading_splash(SplashController& controller);
void set_launcher_status(State& state, const std::wstring& text);

}  // namespace pelmora77
