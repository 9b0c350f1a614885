// The UTF-16/UTF-8 conversions of the run-time value bridge. Encoding never fails (an unpaired
// surrogate becomes U+FFFD, so any applied text can enter the run time); decoding is strict, so
// a damaged run-time text is refused rather than turned into a different value.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pelmora77::value {

std::string wide_to_utf8(const char16_t* units, size_t count);
inline std::string wide_to_utf8(std::u16string_view text) {
  return wide_to_utf8(text.data(), text.size());
}

// Appends the UTF-8 encoding of `text` to `out`.
void append_utf8(std::string& out, std::u16string_view text);

// Writes the UTF-8 encoding of `text` (utf8_length(text) bytes) at `out`; returns its end.
char* write_utf8(std::u16string_view text, char* out);

// Empties `out` and decodes; false on any ill-formed sequence (bytes that cannot start a
// sequence, bad continuation bytes, truncation, overlong forms, surrogates, code points above
// U+10FFFF). On failure `out` holds what was decoded before the error.
bool utf8_to_wide(const char* bytes, size_t count, std::u16string& out);
inline bool utf8_to_wide(std::string_view text, std::u16string& out) {
  return utf8_to_wide(text.data(), text.size(), out);
}

// The byte length of the UTF-8 encoding of `wide` (as wide_to_utf8 makes it).
size_t utf8_length(std::u16string_view wide);

// True when the UTF-8 encoding of `wide` (as wide_to_utf8 makes it) equals `utf8`, without
// building it.
bool wide_equals_utf8(std::u16string_view wide, std::string_view utf8);

}  // namespace pelmora77::value
