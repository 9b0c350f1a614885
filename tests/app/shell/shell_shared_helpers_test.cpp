// The shell's shared helpers: the first-in, first-out text cache and the small predicates.
#include "app/shell/shell_shared_helpers.h"

#include <gtest/gtest.h>

#include <limits>

namespace pelmora77 {
namespace {

TEST(TextCache, TrimmingEvictsTheOldestInsertedEntries) {
  TextCache<int> cache;
  cache.capacity = 2;
  cache.put(u"A", 1);
  cache.put(u"B", 2);
  EXPECT_NE(cache.find(u"A"), nullptr);  // a look-up does not make A younger
  cache.put(u"C", 3);
  trim_text_cache(cache);
  EXPECT_EQ(cache.find(u"A"), nullptr);
  ASSERT_NE(cache.find(u"B"), nullptr);
  ASSERT_NE(cache.find(u"C"), nullptr);
  EXPECT_EQ(*cache.find(u"C"), 3);
  // Replacing a kept key keeps its place in the order.
  cache.put(u"B", 20);
  cache.put(u"D", 4);
  trim_text_cache(cache);
  EXPECT_EQ(cache.find(u"B"), nullptr);
  EXPECT_EQ(cache.entries.size(), 2u);
  cache.capacity = 0;
  trim_text_cache(cache);
  EXPECT_TRUE(cache.entries.empty());
  EXPECT_TRUE(cache.order.empty());
}

TEST(ShellSharedHelpers, EmptyDateTexts) {
  const std::pair<const char16_t*, bool> cases[] = {
      {u"", true},           {u"  .  .    ", true}, {u"\t. .", true},       {u"00.00.0000", true},
      {u"01.01.0001", true}, {u"0001-01-01", true}, {u"17.12.2026", false}, {u"00.00.00", false},
      {u"абв", false},
  };
  for (const auto& [text, empty] : cases) EXPECT_EQ(is_empty_date_text(text), empty) << empty;
}

TEST(ShellSharedHelpers, NumberRowsAndClampedSums) {
  EXPECT_TRUE(row_number_matches(6, u"42", 42));
  EXPECT_TRUE(row_number_matches(6, u"-7", -7));
  EXPECT_TRUE(row_number_matches(6, u"-9223372036854775808", std::numeric_limits<int64_t>::min()));
  EXPECT_FALSE(row_number_matches(6, u"9223372036854775808", 0)) << "past the 64-bit range";
  EXPECT_FALSE(row_number_matches(5, u"42", 42)) << "another kind";
  EXPECT_FALSE(row_number_matches(6, u"42a", 42));
  EXPECT_FALSE(row_number_matches(6, u"", 0));
  EXPECT_FALSE(row_number_matches(6, u"-", 0));
  EXPECT_EQ(clamped_sum(2147483600, 100), 2147483647);
  EXPECT_EQ(clamped_sum(-2147483600, -100), -2147483647 - 1);
  EXPECT_EQ(clamped_sum(5, -7), -2);
}

}  // namespace
}  // namespace pelmora77
