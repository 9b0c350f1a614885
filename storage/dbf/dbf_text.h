// Text of DBF fields: the tables hold Windows-1251, the program UTF-8. Decoding and encoding
// use one 128-entry table (with byte 0x98 kept as U+0098) so that they are exact inverses over
// all 256 byte values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pelmora77::database {

// Copy without leading and trailing bytes 0x09-0x0D and 0x20; bytes 0x80-0xFF never count as
// white space.
std::string trim_ascii_spaces(const std::string& text);

// Windows-1251 bytes to UTF-8; never fails.
std::string decode_dbf_text(const std::string& bytes);
std::string decode_dbf_text(const char* bytes, size_t size);

// Structural UTF-8 decoder: rejects bad lead and continuation bytes and truncated sequences,
// checks nothing else (overlong forms and surrogates come back as computed). Throws
// std::runtime_error.
std::vector<uint32_t> decode_utf8_code_points(const std::string& utf8);

// UTF-8 to Windows-1251, one byte per code point; throws std::runtime_error "value contains a
// character outside Windows-1251" or a UTF-8 error.
std::string encode_dbf_text(const std::string& utf8);

// The error texts and limits of one UTF-8 to Windows-1251 conversion, for callers whose
// failures must read their own way.
struct Cp1251EncodeRules {
  const char* invalid_lead = "invalid UTF-8 lead byte";
  const char* invalid_continuation = "invalid UTF-8 continuation byte";
  const char* truncated = "truncated UTF-8 value";
  const char* outside = "value contains a character outside Windows-1251";
  bool four_byte_sequences = true;  // false: a four-byte lead is an invalid lead byte
  bool overlong_ascii = true;       // false: a multi-byte form of an ASCII byte is outside
};
std::string encode_dbf_text(const std::string& utf8, const Cp1251EncodeRules& rules);

// The code point of one Windows-1251 byte.
uint32_t dbf_code_point(uint8_t byte);

}  // namespace pelmora77::database
