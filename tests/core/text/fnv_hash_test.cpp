#include "core/text/fnv_hash.h"

#include <gtest/gtest.h>

namespace pelmora77 {
namespace {

TEST(FnvHash, EmptyTextIsTheOffsetBasis) {
  EXPECT_EQ(hash_text_to_hex_id(u""), u"14650fb0739d0383");
  EXPECT_EQ(fnv1a64(std::string_view()), kFnvOffsetBasis64);
}

TEST(FnvHash, WideUnitsAreFedAsFourBytes) {
  // A unit is hashed exactly as its four little-endian bytes would be.
  const std::u16string text = u"Ж1";
  const std::string as_bytes("\x16\x04\x00\x00\x31\x00\x00\x00", 8);
  EXPECT_EQ(fnv1a64_utf16_units(text), fnv1a64(as_bytes));
  // Hand-computed single step: (basis ^ 0x61) * prime, then three zero bytes.
  uint64_t h = (kFnvOffsetBasis64 ^ 0x61) * kFnvPrime64;
  for (int i = 0; i < 3; ++i) h *= kFnvPrime64;
  EXPECT_EQ(fnv1a64_utf16_units(u"a"), h);
  const std::u16string id = hash_text_to_hex_id(u"Form.Document.Main");
  EXPECT_EQ(id.size(), 16u);
  EXPECT_EQ(id.find_first_not_of(u"0123456789abcdef"), std::u16string::npos);
  EXPECT_NE(id, hash_text_to_hex_id(u"form.document.main"));
}

TEST(FnvHash, ByteHashContinuesFromAGivenValue) {
  EXPECT_EQ(fnv1a64("abcd"), fnv1a64("cd", fnv1a64("ab")));
  static_assert(fnv1a64("") == kFnvOffsetBasis64);
}

}  // namespace
}  // namespace pelmora77
