// The line protocol spoken with the native worker, the outside process that opens the same base
// and performs isolated writes: one compact JSON object per line, UTF-8, members in a fixed
// order. This file holds what does not touch the process: building a request line, taking reply
// lines out of the bytes read, and the lenient member readers of a reply.
//
// Promises:
//  - Readers answer "absent" (std::nullopt, false) rather than failing; nothing here throws.
//  - take_reply_line leaves the bytes after the line for the next reply; a failed take leaves
//    the buffer as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora77::native_worker {

inline constexpr int32_t kProtocol = 2;
inline constexpr size_t kMaxLine = 65536;

// Transport codes of an exchange.
inline constexpr char kNotStarted[] = "native-transport-not-started";
inline constexpr char kRequestTooLarge[] = "native-request-too-large";
inline constexpr char kPipeWriteFailed[] = "native-pipe-write-failed";
inline constexpr char kTransportTimeout[] = "native-transport-timeout";
inline constexpr char kPipeClosed[] = "native-pipe-closed";
inline constexpr char kResponseTooLarge[] = "native-response-too-large";
inline constexpr char kResponseInvalidUtf8[] = "native-response-invalid-utf8";
inline constexpr char kProtocolMismatch[] = "native-protocol-mismatch";

// Control bytes, quote and backslash escaped; every other byte (UTF-8 included) unchanged.
std::string json_escape(std::string_view utf8);

// The request line, line feed included: the envelope's four members, then `arguments` (already
// escaped members, inserted after a comma when not empty).
std::string request_line(uint64_t request_number, std::string_view session_id, std::string_view op,
                         std::string_view arguments);
std::string request_id(uint64_t request_number);

enum class TakeLine { taken, need_more, too_large, invalid_utf8 };
// Takes the first complete line out of `buffer` into `line` (one trailing CR dropped).
TakeLine take_reply_line(std::string& buffer, std::string* line);

// The start of a top-level member's value, or npos.
size_t find_member(std::string_view line, std::string_view name);
std::optional<std::string> read_string(std::string_view line, std::string_view name);
std::optional<uint64_t> read_unsigned(std::string_view line, std::string_view name);
std::optional<bool> read_boolean(std::string_view line, std::string_view name);
// Whether the op is in the reply's "capabilities":[...] list (written without white space).
bool advertises(std::string_view reply, std::string_view op);
// The reply holds "write_ready":true.
bool write_ready(std::string_view reply);

// The envelope of a reply matches the request.
bool envelope_matches(std::string_view reply, uint64_t request_number, std::string_view session_id,
                      std::string_view op);

}  // namespace pelmora77::native_worker
