// 64-bit FNV-1a with the system's own offset basis. Hashed file names, settings keys, cache files
// and their signatures are all made with this one basis, so that every writer and reader of them
// agrees; a value made with another basis simply never matches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pelmora77 {

// The system's own start value (not the published FNV-1a basis).
inline constexpr uint64_t kFnvOffsetBasis64 = 0x14650FB0739D0383ULL;
inline constexpr uint64_t kFnvPrime64 = 0x100000001B3ULL;

// One step: xor the byte in, multiply by the prime modulo 2^64.
constexpr uint64_t fnv1a64_byte(uint64_t hash, uint8_t byte) { return (hash ^ byte) * kFnvPrime64; }

// FNV-1a over bytes, continuing from hash (the offset basis for a fresh hash).
constexpr uint64_t fnv1a64(std::string_view bytes, uint64_t hash = kFnvOffsetBasis64) {
  for (const char c : bytes) hash = fnv1a64_byte(hash, static_cast<uint8_t>(c));
  return hash;
}

inline uint64_t fnv1a64_bytes(const void* data, size_t size, uint64_t hash = kFnvOffsetBasis64) {
  return fnv1a64(std::string_view(static_cast<const char*>(data), size), hash);
}

// FNV-1a over UTF-16 units, each fed as four bytes least significant first (the unit's low byte,
// its high byte, then two zero bytes): the hash of texts turned into names.
constexpr uint64_t fnv1a64_utf16_units(std::u16string_view text,
                                       uint64_t hash = kFnvOffsetBasis64) {
  for (const char16_t unit : text) {
    hash = fnv1a64_byte(hash, static_cast<uint8_t>(unit & 0xFF));
    hash = fnv1a64_byte(hash, static_cast<uint8_t>(unit >> 8));
    hash = fnv1a64_byte(hash, 0);
    hash = fnv1a64_byte(hash, 0);
  }
  return hash;
}

// fnv1a64_utf16_units of the text as 16 lower-case hexadecimal digits: the names of entries of
// the interface-state store and the settings keys of windows and dialogs.
std::u16string hash_text_to_hex_id(std::u16string_view text);

// A 64-bit hash as 16 lower-case hexadecimal digits.
std::u16string hash_to_hex_id(uint64_t hash);

}  // namespace pelmora77

namespace pelmora77 {

// The published 32-bit FNV-1a, for keys whose hash is fixed by their format rather than by this
// system's own basis.
inline constexpr uint32_t kFnvOffsetBasis32 = 0x811C9DC5u;
inline constexpr uint32_t kFnvPrime32 = 16777619u;

constexpr uint32_t fnv1a32_bytes(std::string_view bytes, uint32_t hash = kFnvOffsetBasis32) {
  for (const char c : bytes) hash = (hash ^ static_cast<uint8_t>(c)) * kFnvPrime32;
  return hash;
}

// The published 32-bit FNV-1a over UTF-16 units, each fed as its two bytes, low byte first.
constexpr uint32_t fnv1a32_utf16_units(std::u16string_view text,
                                       uint32_t hash = kFnvOffsetBasis32) {
  for (const char16_t unit : text) {
    hash = (hash ^ static_cast<uint8_t>(unit & 0xFF)) * kFnvPrime32;
    hash = (hash ^ static_cast<uint8_t>(unit >> 8)) * kFnvPrime32;
  }
  return hash;
}

// Hashes wide texts (paths of open files, for example) in unordered containers.
struct Utf16Fnv1a32Hash {
  size_t operator()(std::u16string_view text) const { return fnv1a32_utf16_units(text); }
};

}  // namespace pelmora77
