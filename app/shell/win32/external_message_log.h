// The session's message log: deliver_external_message puts one user message (the language's
// "Сообщить" and "ОчиститьОкноСообщений", a notice of the shell, the result of a settings
// command) into the read-only edit of the shell's message panel, or, when the session has no
// shell, into a small separate window "Сообщения — Pelmora" made on the first message that
// needs it. append_shell_message is the short form for shell code that reports a text.
//
// Promises: every outcome is a result, nothing throws; while the calling thread suppresses
// start-up messages nothing is shown and the answer is true; a window that cannot be made leaves
// the state without a log and the message answered "message-window-unavailable". UI thread only.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "app/launcher/state/application_state.h"
#include "app/shell/external_message.h"

namespace pelmora77 {

inline constexpr wchar_t kExternalMessageLogClass[] = L"Pelmora77ExternalMessages";

// The message into the log of the state (null: none).
ExternalMessageResult deliver_external_message(State* state, const ExternalMessage& message);

// Appends a text (UTF-16) with the marker (4, the plain bullet, by default).
ExternalMessageResult append_shell_message(State& state, std::u16string_view text,
                                           uint8_t marker = 4);

// Sends the messages of the session's language output to the log: the ones its start already
// kept first, then every later one as it comes. Called once the business session has started
// and the shell exists; a session that is gone or has no output is left alone.
void connect_session_message_output(State& state);
// At the session's end: the output's messages no longer reach the log, and the separate log
// window, when one was made, is destroyed and forgotten.
void close_external_message_log(State& state);

}  // namespace pelmora77
