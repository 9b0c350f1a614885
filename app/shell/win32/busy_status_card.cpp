// The busy tick's card on Windows.
#include "app/shell/win32/busy_status_card.h"

#include <vector>

namespace pelmora77 {

bool Win32BusyStatusCard::interactive() const {
  if (!interactive_flag_) return false;
  if (state_ != nullptr && state_->informational_output_frozen) return false;
  return card_ != nullptr && IsWindow(card_) && IsWindowVisible(card_);
}

std::optional<std::u16string> Win32BusyStatusCard::status_text() const {
  if (status_line_ == nullptr || !IsWindow(status_line_)) return std::nullopt;
  const int length = GetWindowTextLengthW(status_line_);
  std::vector<wchar_t> buffer(static_cast<size_t>(length < 0 ? 0 : length) + 1, L'\0');
  const int read = GetWindowTextW(status_line_, buffer.data(), static_cast<int>(buffer.size()));
  return std::u16string(buffer.begin(), buffer.begin() + (read < 0 ? 0 : read));
}

void Win32BusyStatusCard::set_status_text(const std::u16string& text) {
  if (status_line_ == nullptr || !IsWindow(status_line_)) return;
  const std::wstring wide(text.begin(), text.end());
  SetWindowTextW(status_line_, wide.c_str());
}

void Win32BusyStatusCard::dispatch_paints(int32_t limit) {
  if (card_ == nullptr || !IsWindow(card_)) return;
  if (GetWindowThreadProcessId(card_, nullptr) != GetCurrentThreadId()) return;
  for (int32_t i = 0; i < limit; ++i) {
    MSG message{};
    if (!PeekMessageW(&message, card_, WM_PAINT, WM_PAINT, PM_REMOVE)) return;
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    DispatchMessageW(&message);
  }
}

void tick_busy_command_status(BusyCommandScope& scope, BusyStatusCard& card) {
  tick_busy_command_status(scope, GetTickCount64(), card);
}

void run_pending_card_action(PendingCardAction& action, HWND card) {
  const std::optional<int32_t> command = take_pending_card_command(action);
  if (!command || card == nullptr || !IsWindow(card)) return;
  PostMessageW(card, WM_COMMAND, MAKEWPARAM(*command, 0), 0);
}

}  // namespace pelmora77
