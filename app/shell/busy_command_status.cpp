// The busy tick's rules and the pending card action.
#include "app/shell/busy_command_status.h"

#include <string>

namespace pelmora77 {
namespace {

constexpr uint32_t kBusyCallMask = 0xFF;
constexpr uint64_t kBusyCheckMilliseconds = 150;
constexpr int32_t kBusyPaintLimit = 32;

std::u16string decimal(uint64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

void begin_busy_command(BusyCommandScope& scope, uint64_t now) {
  if (scope.depth++ != 0) return;
  scope.call_counter = 0;
  scope.command_start = now;
  scope.last_check = now;
  scope.status_text = kBusyStatusText;
}

void end_busy_command(BusyCommandScope& scope) {
  if (scope.depth > 0) --scope.depth;
}

std::u16string busy_status_text(uint64_t elapsed_milliseconds) {
  return std::u16string(kBusyStatusText) + u" " + decimal(elapsed_milliseconds / 1000) + u" с";
}

void tick_busy_command_status(BusyCommandScope& scope, uint64_t now, BusyStatusCard& card) {
  if (scope.depth == 0) return;
  if ((++scope.call_counter & kBusyCallMask) != 0) return;
  if (now - scope.last_check < kBusyCheckMilliseconds) return;
  scope.last_check = now;
  if (!card.interactive()) return;
  const std::optional<std::u16string> shown = card.status_text();
  if (shown && *shown == scope.status_text) {
    scope.status_text = busy_status_text(now - scope.command_start);
    card.set_status_text(scope.status_text);
  }
  card.dispatch_paints(kBusyPaintLimit);
}

std::optional<int32_t> take_pending_card_command(PendingCardAction& action) {
  if (!action.pending || action.blocked) return std::nullopt;
  action.pending = false;
  return action.action == 1 ? kCardWriteCommand : kCardCloseCommand;
}

}  // namespace pelmora77
