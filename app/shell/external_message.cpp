// The window-free rules of the message log: the gate and the appended line.
#include "app/shell/external_message.h"

#include "core/text/text.h"
#include "runtime/system/runtime_environment.h"

namespace pelmora77 {

ExternalMessage external_message_of(const module::MessageWindowRequest& request) {
  ExternalMessage message;
  message.kind = request.clear ? kExternalMessageClear : kExternalMessageAppend;
  message.text = request.text;
  message.marker = request.kind;
  return message;
}

std::optional<ExternalMessageResult> external_message_gate(bool startup_suppressed, bool has_state,
                                                           bool informational_frozen,
                                                           const ExternalMessage& message) {
  if (startup_suppressed) return ExternalMessageResult{true, "startup-message-suppressed"};
  if (!has_state) return ExternalMessageResult{false, "message-window-unavailable"};
  // Frozen output keeps warnings and errors but drops information and clearing.
  if (informational_frozen && (message.kind == kExternalMessageClear || message.marker == 0))
    return ExternalMessageResult{true, "informational-message-frozen"};
  return std::nullopt;
}

std::u16string external_message_line(const ExternalMessage& message) {
  if (message.text.empty()) return {};
  std::u16string line;
  switch (message.marker) {
    case 0:
      line = u"\u2139  ";
      break;
    case 1:
      line = u"!  ";
      break;
    case 2:
      line = u"\u203C  ";
      break;
    case 3:
      line = u"\u26A0  ";
      break;
    case 4:
      line = u"\u2022  ";
      break;
    default:
      break;
  }
  const std::u16string text = utf8_to_utf16(message.text);
  line.reserve(line.size() + text.size() + 2);
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r') {
      line += u"\r\n";
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      continue;
    }
    if (c == u'\n') {
      line += u"\r\n";
      continue;
    }
    line.push_back(c);
  }
  line += u"\r\n";
  return line;
}

}  // namespace pelmora77
