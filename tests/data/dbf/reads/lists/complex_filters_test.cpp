#include "data/dbf/reads/lists/complex_filters.h"

#include <gtest/gtest.h>

#include "data/dbf/values/dbf_identity.h"

namespace pelmora77::data {
namespace {

AdvancedCondition condition(int32_t operation, std::u16string text) {
  AdvancedCondition made;
  made.operation = operation;
  made.active = true;
  made.value.plain = std::move(text);
  return made;
}

TEST(ComplexFilters, TextOperatorsIgnoreCase) {
  EXPECT_TRUE(match_text_condition(u"Гвозди", u"", 6));
  EXPECT_FALSE(match_text_condition(u"Гвозди", u"", 7));
  EXPECT_TRUE(match_text_condition(u"Гвозди 12", u"гв", 8));
  EXPECT_FALSE(match_text_condition(u"Гвозди", u"Гвозди большие", 6));
  EXPECT_TRUE(match_text_condition(u"  ", u"", 9));
  EXPECT_TRUE(match_text_condition(u"x", u"", 10));
  EXPECT_FALSE(match_text_condition(u"x", u"x", 11));
}

TEST(ComplexFilters, ComparisonsOfStoredValues) {
  struct Case {
    const char* raw;
    std::u16string text;
    int32_t operation;
    std::u16string value;
    bool holds;
  };
  const std::u16string other = make_dbf_identity("     2   ");
  const Case cases[] = {
      {"    100.50", u"100.50", 4, u"99", true},  // numbers compare as numbers
      {"    100.50", u"100.50", 2, u"99", false},
      {"      9.00", u"9.00", 2, u"10", true},
      {"", u"Ромашка", 0, u"Ромашка", true},
      {"", u"Ромашка", 1, u"Ромашка", false},
      {"", u"Альфа", 2, u"Вектор", true},
      {"     1   ", u"", 0, make_dbf_identity("     1   "), true},
      {"     1   ", u"", 1, other, true},   // another element of the same catalog
      {"     1   ", u"", 2, other, false},  // references have no order
      {"", u"1", 11, u"1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matches_complex_condition(c.raw, c.text, condition(c.operation, c.value)), c.holds)
        << c.raw << " op " << c.operation;
  }
}

}  // namespace
}  // namespace pelmora77::data
