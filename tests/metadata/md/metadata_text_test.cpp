// The brace-list parser within its depth and element limits, and the node queries.
#include "metadata/md/metadata_text.h"
#include "tests/support/test_helpers.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace pelmora77::application {
namespace {

using namespace std::string_literals;

std::string parse_error(const std::u16string& text) {
  return test::error_of([&] { parse_metadata_root(text); });
}

TEST(MetadataText, RootLocation) {
  const MetadataNode only = parse_metadata_root(u"{\"MainDataContDef\"}");
  EXPECT_EQ(only.offset, 0);
  ASSERT_EQ(only.child_count(), 1u);
  EXPECT_EQ(only.children[0].text, u"MainDataContDef");

  const MetadataNode outer =
      parse_metadata_root(u" {{\"MainDataContDef\",\"1\"},{\"Consts\"}} tail");
  EXPECT_EQ(outer.offset, 1);
  ASSERT_EQ(outer.child_count(), 2u);
  EXPECT_TRUE(outer.children[1].is_list);
  EXPECT_EQ(find_child_list(outer, u"Consts"), &outer.children[1]);
  EXPECT_EQ(find_child_list(outer, u"consts"), nullptr);
}

TEST(MetadataText, StringsSeparatorsAndQuotes) {
  const MetadataNode root = parse_metadata_root(
      u"{\"MainDataContDef\",\"\"\"\",\"\",,\"a\" ,, \"b\",\uFEFF\0\"a\"\"b\"}"s);
  ASSERT_EQ(root.child_count(), 6u);
  EXPECT_EQ(root.children[1].text, u"\"");
  EXPECT_EQ(root.children[2].text, u"");
  EXPECT_EQ(root.children[3].text, u"a");
  EXPECT_EQ(root.children[4].text, u"b");
  EXPECT_EQ(root.children[5].text, u"a\"b");
  EXPECT_EQ(root.children[3].offset, 28);
}

std::u16string nested(size_t depth, bool with_element) {
  std::u16string text = u"{\"MainDataContDef\"";
  for (size_t i = 0; i < depth; ++i) text += u",{";
  if (with_element) text += u"\"x\"";
  for (size_t i = 0; i < depth; ++i) text += u"}";
  return text + u"}";
}

TEST(MetadataText, DamagedTextsGiveFixedErrors) {
  struct Case {
    std::u16string text;
    const char* error;
  };
  std::u16string at_limit = u"{\"MainDataContDef\"";
  for (int i = 0; i < 249998; ++i) at_limit += u",\"\"";
  const Case cases[] = {
      {nested(64, false), ""},
      {nested(64, true), "metadata nesting/node limit exceeded"},
      {at_limit + u"}", ""},
      {at_limit + u",\"\"}", "metadata nesting/node limit exceeded"},
      {u"{\"MainDataContDef\",{\"a\"}", "unterminated metadata list"},
      {u"{\"MainDataContDef\",\"abc", "unterminated metadata string"},
      {u"{\"MainDataContDef\", word}", "unexpected metadata token"},
      {u"{\"MainDataContDef\"\"x\"y}", "unexpected metadata token"},
      {u"{\"MainDataContDef\",", "unterminated metadata list"},
      {u"{\"Main\"}", "MainDataContDef is missing"},
      {u"", "MainDataContDef is missing"},
      {u"}}}}{\"MainDataContDef\"}}}", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(parse_error(c.text), c.error);
  }
}

TEST(MetadataText, NodeQueries) {
  const MetadataNode root = parse_metadata_root(
      u"{\"MainDataContDef\",{\"X\",{\"Refers\",{\"A\"},{\"\"},\"bare\",{{\"Z\"}}}},"
      u"{\"1\",\"A\",\"B\",\"C\"},{\"1\",\"A\",\"B\",\"\"},{\"1\",\"A\",\"B\"},{\"1\"}}");
  EXPECT_EQ(read_refers_list(root.children[1]), (std::vector<std::u16string>{u"A"}));
  EXPECT_EQ(read_refers_list(root), (std::vector<std::u16string>{u"A"}));
  EXPECT_EQ(pick_display_text(leading_strings(root.children[2])), u"C");
  EXPECT_EQ(pick_display_text(leading_strings(root.children[3])), u"A");
  EXPECT_EQ(pick_display_text(leading_strings(root.children[4])), u"A");
  EXPECT_EQ(pick_display_text(leading_strings(root.children[5])), u"");
  EXPECT_TRUE(leading_strings(root).size() == 1u);
  EXPECT_TRUE(leading_strings(root.children[0]).empty());
  EXPECT_EQ(element_text(root.children[2], 3), u"C");
  EXPECT_EQ(element_text(root, 1), u"");
  std::vector<std::u16string> texts;
  add_unique_text(texts, u"a");
  add_unique_text(texts, u"");
  add_unique_text(texts, u"a");
  EXPECT_EQ(texts.size(), 1u);
}

TEST(MetadataText, TraitFlagsReportBadElements) {
  const MetadataNode list = parse_metadata_root(u"{\"MainDataContDef\",\"1\",\"0\",\"2\",{}}");
  ApplicationModel model;
  EXPECT_TRUE(read_trait_flag(list, 1, model, u"s", TraitFamily::document_kind));
  EXPECT_FALSE(read_trait_flag(list, 2, model, u"s", TraitFamily::document_kind));
  EXPECT_TRUE(model.diagnostics.empty());
  EXPECT_FALSE(read_trait_flag(list, 3, model, u"s", TraitFamily::document_kind));
  EXPECT_FALSE(read_trait_flag(list, 4, model, u"s", TraitFamily::subconto_kind));
  EXPECT_FALSE(read_trait_flag(list, 9, model, u"s", TraitFamily::subconto_kind));
  ASSERT_EQ(model.diagnostics.size(), 3u);
  EXPECT_EQ(model.diagnostics[0].code, u"document-lifecycle-traits-invalid");
  EXPECT_EQ(model.diagnostics[2].code, u"subconto-traits-invalid");
  EXPECT_EQ(model.diagnostics[2].location, (SrcLocation{u"s", 0}));
}

}  // namespace
}  // namespace pelmora77::application
