// One user message of the session on its way to the message log (the shell's message panel, or
// the small separate log window when there is no shell): a clear request or a text with its
// marker, and what became of it. The decisions that need no window live here: which messages
// are answered without reaching the log (start-up suppression, no application state, frozen
// informational output) and the exact line that is appended.
//
// Promises: nothing throws; a result always carries one of the codes below.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pelmora77 {

namespace module {
struct MessageWindowRequest;
}

inline constexpr uint8_t kExternalMessageClear = 1;
inline constexpr uint8_t kExternalMessageAppend = 0;

// Markers 0-5: information, "!", "!!", warning, the plain bullet (the language's default) and
// no prefix; any other value is shown without a prefix too.
struct ExternalMessage {
  uint8_t kind = kExternalMessageAppend;
  std::string text;  // UTF-8
  uint8_t marker = 4;
};

struct ExternalMessageResult {
  bool ok = false;
  std::string code;  // "ok", "startup-message-suppressed", "message-window-unavailable",
                     // "informational-message-frozen"
};

// The message of a language request ("Сообщить", "ОчиститьОкноСообщений"): its markers number
// the same way.
ExternalMessage external_message_of(const module::MessageWindowRequest& request);

// The answer given before the log is looked at, or none when the message goes on to the log.
std::optional<ExternalMessageResult> external_message_gate(bool startup_suppressed, bool has_state,
                                                           bool informational_frozen,
                                                           const ExternalMessage& message);

// The line appended for a message: the marker's three-character prefix, the text with every line
// break made CR LF, and a final CR LF; empty for an empty text.
std::u16string external_message_line(const ExternalMessage& message);

}  // namespace pelmora77
