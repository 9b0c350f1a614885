#include "data/dbf/reads/lists/complex_filters.h"

#include <gtest/gtest.h>

#include <stdexcept>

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

FilterValue reference_value(const std::u16string& metadata, const std::u16string& storage) {
  FilterValue value;
  value.has_typed = true;
  value.typed.kind = value::kind::document_reference;
  value.typed.has_reference = true;
  value.typed.reference.object_kind = u"document";
  value.typed.reference.metadata = metadata;
  value.typed.reference.storage = storage;
  value.typed.reference.identity_mode = value::identity_mode::storage;
  return value;
}

TEST(ComplexFilters, GenericReferenceColumnsStoreTheKindBeforeTheIdentity) {
  const std::u16string identity = make_dbf_identity("    1A   ");
  struct Case {
    FilterValue value;
    bool reference_filter;
    size_t width;
    std::u16string text;
  };
  FilterValue plain;
  plain.plain = u"Гвозди";
  FilterValue number;
  number.has_typed = true;
  number.typed.kind = value::kind::number;
  number.typed.number = u"12.5";
  const Case cases[] = {
      {reference_value(u"123", identity), true, 13, u" 123    1A"},
      {reference_value(u"123", identity), true, 9, u"    1A"},
      {plain, false, 13, u"Гвозди"},
      {number, true, 10, u"12.5"},
      {plain, true, 13, u""},  // a reference filter without a typed value stores nothing
  };
  for (const Case& c : cases) {
    std::u16string out = u"stale";
    generic_reference_filter_text(out, c.value, c.reference_filter, c.width);
    EXPECT_EQ(out, c.text);
  }
  std::u16string out;
  EXPECT_THROW(generic_reference_filter_text(out, reference_value(u"12345", identity), true, 13),
               std::runtime_error);
  EXPECT_THROW(generic_reference_filter_text(out, reference_value(u"123", u"    1A   "), true, 9),
               std::runtime_error);
  // A stored reference of any type matches a condition on the same object only.
  AdvancedCondition same = condition(0, identity);
  same.value = reference_value(u"123", identity);
  EXPECT_TRUE(matches_complex_condition(" 123    1A   ", u"", same));
  EXPECT_FALSE(matches_complex_condition("  50    1A   ", u"", same));
}

}  // namespace
}  // namespace pelmora77::data
