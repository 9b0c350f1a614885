// Text helpers shared by every layer: strict conversion between UTF-16 (wide text, the form of
// every user-visible and model text) and UTF-8 (names in run-time registries, JSON, own files),
// UTF-8 validation, the name folding under which the language compares names (ASCII and Russian
// letters only), ASCII narrowing and widening, invariant lower-casing and trimming.
//
// Conversions never insert replacement characters: invalid input gives an empty result (or
// false), so a damaged name never turns into a different valid one. Nothing here throws for bad
// input except value::widen_c_string; every function is safe on any thread.
//
// This header also brings in the Windows-1251 decoder, JSON escaping and the hashed names, which
// most users of the text helpers need together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/text/cp1251.h"
#include "core/text/fnv_hash.h"
#include "core/text/json_text.h"

namespace pelmora77 {

// UTF-16 to UTF-8 through the operating system's strict converter; empty for empty or invalid
// input (lone surrogates).
std::string utf16_to_utf8(std::u16string_view text);

// UTF-8 to UTF-16 through the operating system's strict converter; empty for empty or invalid
// input (overlong forms, surrogates, code points above U+10FFFF, cut-off sequences).
std::u16string utf8_to_utf16(std::string_view text);

// Removes leading and trailing characters that the C run time's iswspace accepts.
std::u16string trim_whitespace(std::u16string_view text);
// The same, as a view into the text.
std::u16string_view trim_whitespace_view(std::u16string_view text);

// Without normalise: the text unchanged. With normalise: tab, line feed, carriage return and
// space are removed at both ends, and an all-digit remainder loses its leading zeros ("007" and
// "7" become the same text; "000" becomes "0").
std::u16string trim_wide_text(const char16_t* units, size_t count, bool normalise);

// The bytes before the first ";" (all of them when there is none).
std::string_view split_at_semicolon(const char* bytes, size_t length);

namespace module {

// The same conversion as pelmora77::utf16_to_utf8, done without the operating system, for code
// that must give identical bytes on every build.
std::string utf16_to_utf8(std::u16string_view text);

// The conversion when it is non-empty, otherwise the fallback (empty for a null fallback).
std::string utf16_to_utf8_with_fallback(std::u16string_view text, const char* fallback);

}  // namespace module

namespace text {

// Well-formed UTF-8 without NUL bytes; the empty range is not valid.
bool is_valid_utf8(const char* bytes, size_t length);
inline bool is_valid_utf8(std::string_view bytes) {
  return is_valid_utf8(bytes.data(), bytes.size());
}

// Decodes the code point at position (meant for validated text), folds ASCII and Russian
// capitals to lower case and advances position past it. False only when position is already at
// or past the end. A sequence cut off by the end contributes only the bytes that are there.
bool utf8_decode_next(const char* bytes, size_t length, size_t& position, uint32_t& code_point);

// A copy with "A".."Z", "А".."Я" and "Ё" folded to lower case; every other byte unchanged, so the
// byte length stays the same.
std::string utf8_fold_case(const char* bytes, size_t length);
inline std::string utf8_fold_case(std::string_view bytes) {
  return utf8_fold_case(bytes.data(), bytes.size());
}

// The folded copy of a valid name into `out` (its storage reused, so a caller that keeps one
// buffer looks names up without allocating); false, with `out` empty, for an invalid name.
bool utf8_fold_into(const char* bytes, size_t length, std::string& out);
inline bool utf8_fold_into(std::string_view bytes, std::string& out) {
  return utf8_fold_into(bytes.data(), bytes.size(), out);
}

// The folded copy of a valid name, else the empty text: the key under which run-time registries
// store and look up names, so invalid names never match anything.
std::string utf8_copy_or_empty(const char* bytes, size_t length);
inline std::string utf8_copy_or_empty(std::string_view bytes) {
  return utf8_copy_or_empty(bytes.data(), bytes.size());
}

// Equal after folding; both must be valid (so an empty name equals nothing, itself included).
bool utf8_equal(const char* a, size_t a_length, const char* b, size_t b_length);
inline bool utf8_equal(std::string_view a, std::string_view b) {
  return utf8_equal(a.data(), a.size(), b.data(), b.size());
}

// utf8_equal of the UTF-8 forms of two wide texts.
bool wide_utf8_equal(std::u16string_view a, std::u16string_view b);

// One byte per unit; empty when any unit is at or above U+0080.
std::string ascii_from_wide(std::u16string_view text);

// Non-empty and made only of "0".."9".
bool is_all_digits(std::u16string_view text);

// True when `key` equals one of `words`: the tests of type words and name keys.
bool is_one_of(std::u16string_view key, std::initializer_list<std::u16string_view> words);

}  // namespace text

namespace value {

// Copies units while they are below U+0080 into out (cleared first); false at the first unit at
// or above it, out then holding the prefix.
bool wide_to_ascii(std::u16string_view text, std::string& out);

// Each byte becomes one unit of the same value; for ASCII texts (dates, decimal digits).
std::u16string widen_ascii(const char* bytes, size_t length);

// A NUL-terminated narrow text read with the code page of narrow file-system paths; throws
// std::system_error for bytes invalid in that code page.
std::u16string widen_c_string(const char* text);

// Lower case by the invariant locale's tables, else unit by unit with the C run time's towlower.
std::u16string to_lower_case(const char16_t* units, size_t count);

}  // namespace value

}  // namespace pelmora77
