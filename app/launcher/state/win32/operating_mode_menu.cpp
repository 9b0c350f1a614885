#include "app/launcher/state/win32/operating_mode_menu.h"

#include <string>

#include "app/launcher/state/operating_mode.h"
#include "app/launcher/state/user_registry.h"
#include "app/presentation/interface_language.h"

namespace pelmora77 {
namespace {

constexpr UINT kLastOperatingModeCommand = kFirstOperatingModeCommand + kOperatingModeCount - 1;

std::wstring localized(const std::u16string& text) {
  const std::u16string translated = presentation::localized_ui_text(text);
  return std::wstring(translated.begin(), translated.end());
}

}  // namespace

void append_operating_mode_menu(HMENU menu) {
  HMENU modes = CreatePopupMenu();
  for (int mode = 0; mode < kOperatingModeCount; ++mode) {
    // Read afresh for every item, as another process may change the mode meanwhile.
    UINT flags = MF_STRING;
    if (mode == read_operating_mode(user_registry())) flags |= MF_CHECKED;
    if (mode == kArchitectMode) flags |= MF_GRAYED;
    AppendMenuW(modes, flags, kFirstOperatingModeCommand + static_cast<UINT>(mode),
                localized(operating_mode_display_name(mode)).c_str());
  }
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(modes),
              localized(u"Режим работы").c_str());
}

bool run_operating_mode_command(State& state, HWND window, UINT id) {
  if (id < kFirstOperatingModeCommand || id > kLastOperatingModeCommand) return false;
  if (!write_operating_mode(user_registry(), static_cast<int>(id - kFirstOperatingModeCommand)))
    return true;
  // The shell's workspace and the AI workspace follow the mode once they exist; the launcher
  // only shows the new choice.
  if (window != nullptr && window == static_cast<HWND>(state.launcher_window)) {
    CheckMenuRadioItem(GetMenu(window), kFirstOperatingModeCommand, kLastOperatingModeCommand, id,
                       MF_BYCOMMAND);
    DrawMenuBar(window);
  }
  return true;
}

}  // namespace pelmora77
