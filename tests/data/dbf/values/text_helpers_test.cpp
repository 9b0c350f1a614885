#include "data/dbf/values/text_helpers.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/value/applied/v7_value.h"

namespace pelmora77::data {
namespace {

TEST(TextHelpers, TrimsKeepTheirOwnWhiteSpace) {
  EXPECT_EQ(trim_byte_range(" \t 12 \r\n"), "12");
  const std::string blank = "     ";
  const std::string_view empty = trim_byte_range(blank);
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.data(), blank.data() + blank.size());
  EXPECT_EQ(trim_spaces_view(u"  \tA  "), u"\tA");
  EXPECT_EQ(trim_spaces_view(u"   "), u"");
}

TEST(TextHelpers, ConversionsOfNarrowAndWideTexts) {
  EXPECT_EQ(from_utf8(""), u"");
  EXPECT_EQ(from_utf8("\xD0\x90"), u"А");
  EXPECT_EQ(from_utf8("\xC0\xC1"), std::u16string({u'\xFFC0', u'\xFFC1'}));
  EXPECT_EQ(widen_ascii("A\x80"), std::u16string({u'A', u'\xFF80'}));
  EXPECT_EQ(to_utf8(u"А"), "\xD0\x90");
  EXPECT_EQ(to_utf8(u""), "");
  EXPECT_THROW(to_utf8(std::u16string(1, u'\xD800')), std::runtime_error);
}

TEST(TextHelpers, ReferenceTextsDecodeToNumbersAndIdentities) {
  struct Case {
    const char16_t* text;
    std::optional<std::u16string> number;
    std::optional<std::u16string> identity;
  };
  const Case cases[] = {
      {u"     1   ", u"1", u"dbf-id:202020202031202020"},
      {u"    1A   ", u"46", u"dbf-id:202020203141202020"},
      {u"    1a   ", u"46", u"dbf-id:202020203161202020"},
      {u"         1   ", u"1", u"dbf-id:202020202031202020"},  // blank kind prefix
      {u"   K     1   ", u"1", u"dbf-id:202020202031202020"},  // K = 20
      {u"   L     1   ", std::nullopt, std::nullopt},          // another kind
      {u"     1ABC", std::nullopt, std::nullopt},              // suffix not blank
      {u"         ", u"", u""},
      {u"     0   ", u"", u""},
      {u"", u"", u""},
      {u"    \t1   ", std::nullopt, std::nullopt},
      {u"1", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    EXPECT_EQ(reference_text_to_object_number(u"20", c.text), c.number);
    EXPECT_EQ(reference_text_to_dbf_identity(u"20", c.text), c.identity);
  }
}

TEST(TextHelpers, CatalogListMembersAreExactCatalogElements) {
  value::Reference element;
  element.object_kind = u"catalog";
  element.metadata = u"Товары";
  element.storage = u"dbf-id:202020202031202020";
  element.identity_mode = value::identity_mode::storage;
  EXPECT_TRUE(reference_is_catalog_list_member(element, u"Товары"));
  EXPECT_FALSE(reference_is_catalog_list_member(element, u"товары"));
  EXPECT_FALSE(reference_is_catalog_list_member(element, u""));
  value::Reference numbered = element;
  numbered.storage.clear();
  numbered.identity_mode = value::identity_mode::numeric;
  numbered.numeric_id = 7;
  EXPECT_TRUE(reference_is_catalog_list_member(numbered, u"Товары"));
  value::Reference tagged = element;
  tagged.id_suffix[1] = 1;
  value::Reference empty = element;
  empty.empty = true;
  value::Reference named = element;
  named.logical = u"x";
  value::Reference none = element;
  none.identity_mode = value::identity_mode::none;
  value::Reference document = element;
  document.object_kind = u"document";
  for (const value::Reference* other : {&tagged, &empty, &named, &none, &document}) {
    EXPECT_FALSE(reference_is_catalog_list_member(*other, u"Товары"));
  }
}

}  // namespace
}  // namespace pelmora77::data
