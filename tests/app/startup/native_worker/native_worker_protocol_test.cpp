// The native worker's lines: request envelopes and their numbering, escaping, reply lines taken
// out of what was read (CR LF, two replies in one read, limits, bad UTF-8), and the lenient
// member readers with the envelope and capability checks.
#include "app/startup/native_worker/native_worker_protocol.h"

#include <gtest/gtest.h>

namespace pelmora77::native_worker {
namespace {

TEST(NativeWorkerProtocol, RequestLinesAndEscaping) {
  EXPECT_EQ(
      request_line(1, "7", "handshake", ""),
      "{\"protocol\":2,\"request_id\":\"native-1\",\"session_id\":\"7\",\"op\":\"handshake\"}\n");
  EXPECT_EQ(request_line(12, "7", "open", "\"mode\":\"DOVORUZUDI\""),
            "{\"protocol\":2,\"request_id\":\"native-12\",\"session_id\":\"7\",\"op\":\"open\","
            "\"mode\":\"DOVORUZUDI\"}\n");
  EXPECT_EQ(json_escape("a\"b\\c/\n\t\x01\x7f Ж"), "a\\\"b\\\\c/\\n\\t\\u0001\x7f Ж");
}

TEST(NativeWorkerProtocol, ReplyLinesAreTakenOneAtATime) {
  std::string buffer = "{\"a\":1}\r\n{\"b\":2}\n{\"c\"";
  std::string line;
  ASSERT_EQ(take_reply_line(buffer, &line), TakeLine::taken);
  EXPECT_EQ(line, "{\"a\":1}") << "one CR before the LF is dropped";
  ASSERT_EQ(take_reply_line(buffer, &line), TakeLine::taken);
  EXPECT_EQ(line, "{\"b\":2}");
  EXPECT_EQ(take_reply_line(buffer, &line), TakeLine::need_more);
  EXPECT_EQ(buffer, "{\"c\"") << "the rest stays for the next reply";

  std::string bad = "{\"a\":\"\xff\"}\n";
  EXPECT_EQ(take_reply_line(bad, &line), TakeLine::invalid_utf8);
  std::string endless(kMaxLine + 1, 'x');
  EXPECT_EQ(take_reply_line(endless, &line), TakeLine::too_large);
  std::string long_line = std::string(kMaxLine + 1, 'x') + "\n";
  EXPECT_EQ(take_reply_line(long_line, &line), TakeLine::too_large);
}

TEST(NativeWorkerProtocol, MemberReadersAnswerAbsentRatherThanFail) {
  const std::string reply =
      "{\"protocol\":2,\"nested\":{\"result\":\"no\"},\"result\" : \"ok\",\"u\":\"\\u0041\","
      "\"raw\":\"Склад\\n\",\"big\":18446744073709551616,\"neg\":-1,\"flag\":true}";
  EXPECT_EQ(read_string(reply, "result"), "ok") << "only top-level members count";
  EXPECT_EQ(read_string(reply, "u"), std::nullopt) << "no \\u escapes";
  EXPECT_EQ(read_string(reply, "raw"), "Склад\n");
  EXPECT_EQ(read_unsigned(reply, "protocol"), 2u);
  EXPECT_EQ(read_unsigned(reply, "big"), std::nullopt);
  EXPECT_EQ(read_unsigned(reply, "neg"), std::nullopt);
  EXPECT_EQ(read_boolean(reply, "flag"), true);
  EXPECT_EQ(read_boolean(reply, "result"), std::nullopt);
  EXPECT_EQ(read_string(reply, "missing"), std::nullopt);
}

TEST(NativeWorkerProtocol, EnvelopesAndCapabilities) {
  const std::string good =
      "{\"protocol\":2,\"request_id\":\"native-3\",\"session_id\":\"s\",\"op\":\"open\"}";
  EXPECT_TRUE(envelope_matches(good, 3, "s", "open"));
  EXPECT_FALSE(envelope_matches(good, 4, "s", "open")) << "a late reply to an earlier request";
  EXPECT_FALSE(envelope_matches(good, 3, "t", "open"));
  EXPECT_FALSE(envelope_matches(good, 3, "s", "close"));
  EXPECT_FALSE(envelope_matches(
      "{\"protocol\":\"2\",\"request_id\":\"native-3\",\"session_id\":\"s\",\"op\":\"open\"}", 3,
      "s", "open"))
      << "protocol written as a string";

  const std::string handshake =
      "{\"result\":\"ok\",\"capabilities\":[\"open\",\"catalog.create\"],\"write_ready\":true}";
  EXPECT_TRUE(advertises(handshake, "open"));
  EXPECT_TRUE(advertises(handshake, "catalog.create"));
  EXPECT_FALSE(advertises(handshake, "catalog"));
  EXPECT_FALSE(advertises("{\"capabilities\": [\"open\"]}", "open")) << "a blank before [";
  EXPECT_FALSE(advertises("{\"x\":[\"open\"]}", "open"));
  EXPECT_TRUE(write_ready(handshake));
  EXPECT_FALSE(write_ready("{\"write_ready\": true}"));
}

}  // namespace
}  // namespace pelmora77::native_worker
