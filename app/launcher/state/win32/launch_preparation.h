// The preparation of a base for launch: while it lasts, the launcher is disabled, the state
// knows the splash and the loading splash runs on its own thread. Ending the preparation closes
// the splash and gives the launcher back.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "app/launcher/splash/win32/loading_splash.h"
#include "app/launcher/state/application_state.h"

namespace pelmora77 {

class LaunchPreparation {
 public:
  explicit LaunchPreparation(State& owner) : owner_(&owner) {}
  ~LaunchPreparation() { end(); }
  LaunchPreparation(LaunchPreparation&& other) noexcept;
  LaunchPreparation(const LaunchPreparation&) = delete;
  LaunchPreparation& operator=(const LaunchPreparation&) = delete;
  LaunchPreparation& operator=(LaunchPreparation&&) = delete;

  // Closes the splash, clears the state's flag and splash and re-enables the launcher; once.
  void end();
  LoadingSplashState& splash() { return *splash_; }
  // The base's name and folder, as the preparation was asked for them.
  const std::wstring& splash_text() const { return text_; }

 private:
  friend LaunchPreparation prepare_launch(State& state, const BaseEntry& entry);
  State* owner_;
  std::unique_ptr<LoadingSplashState> splash_ = std::make_unique<LoadingSplashState>();
  std::wstring text_;
};

LaunchPreparation prepare_launch(State& state, const BaseEntry& entry);

// Stores the start-up stage in the state and, while a splash exists, shows it there (a hidden
// splash shows it when it reappears). The stage is also what a crash during start-up reports.
void set_launcher_status(State& state, const std::wstring& text);

}  // namespace pelmora77
