// JSON string escaping.
#include "core/text/json_text.h"

#include "core/text/text.h"

namespace pelmora77::json {
namespace {

void append_escaped(std::string& out, const char* bytes, size_t length) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < length; ++i) {
    const unsigned char byte = static_cast<unsigned char>(bytes[i]);
    switch (byte) {
      case '\b':
        out += "\\b";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\f':
        out += "\\f";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      default:
        break;
    }
    if (byte < 0x20) {
      out += "\\u00";
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0F]);
      continue;
    }
    out.push_back(static_cast<char>(byte));
  }
}

}  // namespace

std::string escape_utf8(const char* bytes, size_t length) {
  std::string out;
  if (bytes == nullptr) length = 0;
  out.reserve(length + 16);
  append_escaped(out, bytes, length);
  return out;
}

std::string escape_utf8_string(std::string_view text) {
  return escape_utf8(text.data(), text.size());
}

std::string quote_wide(std::u16string_view text) {
  const std::string utf8 = utf16_to_utf8(text);
  std::string out;
  out.reserve(utf8.size() + 18);
  out.push_back('"');
  append_escaped(out, utf8.data(), utf8.size());
  out.push_back('"');
  return out;
}

}  // namespace pelmora77::json
