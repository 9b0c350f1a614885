// The message log's window-free rules: which messages are answered before the log, and the line
// that is appended for a message.
#include "app/shell/external_message.h"

#include <gtest/gtest.h>

#include "runtime/system/runtime_environment.h"

namespace pelmora77 {
namespace {

ExternalMessage text_message(std::string text, uint8_t marker) {
  ExternalMessage message;
  message.text = std::move(text);
  message.marker = marker;
  return message;
}

TEST(ExternalMessage, TheGateAnswersSuppressedMissingAndFrozenMessages) {
  ExternalMessage clear;
  clear.kind = kExternalMessageClear;
  struct Case {
    const char* name;
    bool suppressed, has_state, frozen;
    ExternalMessage message;
    std::optional<ExternalMessageResult> expected;
  };
  const Case cases[] = {
      {"suppressed start-up", true, false, false, text_message("a", 3),
       ExternalMessageResult{true, "startup-message-suppressed"}},
      {"no state", false, false, false, text_message("a", 3),
       ExternalMessageResult{false, "message-window-unavailable"}},
      {"frozen clear", false, true, true, clear,
       ExternalMessageResult{true, "informational-message-frozen"}},
      {"frozen information", false, true, true, text_message("a", 0),
       ExternalMessageResult{true, "informational-message-frozen"}},
      {"frozen warning goes on", false, true, true, text_message("a", 3), std::nullopt},
      {"plain message goes on", false, true, false, text_message("a", 0), std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<ExternalMessageResult> got =
        external_message_gate(c.suppressed, c.has_state, c.frozen, c.message);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
    if (!got) continue;
    EXPECT_EQ(got->ok, c.expected->ok) << c.name;
    EXPECT_EQ(got->code, c.expected->code) << c.name;
  }
}

TEST(ExternalMessage, TheLineCarriesTheMarkerAndCrLfBreaks) {
  const std::pair<ExternalMessage, std::u16string> cases[] = {
      {text_message("Итог", 0), u"\u2139  Итог\r\n"},
      {text_message("a", 1), u"!  a\r\n"},
      {text_message("a", 2), u"\u203C  a\r\n"},
      {text_message("a", 3), u"\u26A0  a\r\n"},
      {text_message("a", 4), u"\u2022  a\r\n"},
      {text_message("a", 5), u"a\r\n"},
      {text_message("a", 9), u"a\r\n"},
      {text_message("one\ntwo\r\nthree\rfour", 5), u"one\r\ntwo\r\nthree\r\nfour\r\n"},
      {text_message("", 4), u""},
  };
  for (const auto& [message, line] : cases) EXPECT_EQ(external_message_line(message), line);
}

TEST(ExternalMessage, ALanguageRequestKeepsItsMarkerAndClearRequest) {
  module::MessageWindowRequest request;
  request.text = "x";
  request.kind = 3;
  ExternalMessage message = external_message_of(request);
  EXPECT_EQ(message.kind, kExternalMessageAppend);
  EXPECT_EQ(message.marker, 3);
  EXPECT_EQ(message.text, "x");
  request.clear = true;
  EXPECT_EQ(external_message_of(request).kind, kExternalMessageClear);
}

}  // namespace
}  // namespace pelmora77
