#include "data/dbf/helpers/provider_shared_helpers.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <unordered_map>

#include "core/value/applied/v7_value.h"

namespace pelmora77::data {
namespace {

TEST(ProviderSharedHelpers, KindWordsReduceToFourKinds) {
  struct Case {
    const char16_t* text;
    const char16_t* kind;
  } cases[] = {
      {u"Справочники", u"catalog"},
      {u"  ref  ", u"catalog"},
      {u"DIRECTORY", u"catalog"},
      {u"Документ", u"document"},
      {u"docs", u"document"},
      {u"Журнал документов", u"journal"},
      {u"document_journal", u"journal"},
      {u"План счетов", u"account"},
      {u"Счета", u"account"},
      {u"Регистр", u""},
      {u"", u""},
      {u"catalogue", u""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(canonical_kind_word(cases[i].text), cases[i].kind) << "case " << i;
  }
}

TEST(ProviderSharedHelpers, QuarterShiftCrossesTheYear) {
  struct Case {
    const char* period;
    const char* start;
  } cases[] = {
      {"202411", "20250201"}, {"20249", "20241201"},  {"202410", "20250101"},
      {"202401", "20240401"}, {"202412", "20250301"}, {"20241x", "20240401"},
  };
  for (const Case& c : cases) EXPECT_EQ(period_start_after_three_months(c.period), c.start);
  EXPECT_THROW(period_start_after_three_months("2024"), std::invalid_argument);
  EXPECT_THROW(period_start_after_three_months("2024x1"), std::invalid_argument);
  EXPECT_THROW(period_start_after_three_months("x02401"), std::invalid_argument);
  EXPECT_THROW(period_start_after_three_months("202"), std::out_of_range);
}

value::V7Value helper_document_reference(std::u16string metadata) {
  value::V7Value document;
  document.kind = value::kind::document_reference;
  document.has_reference = true;
  document.reference.object_kind = u"document";
  document.reference.metadata = std::move(metadata);
  document.reference.type_scope = u"document";
  document.reference.identity_mode = value::identity_mode::storage;
  document.reference.storage = u"dbf-id:2020202031202020";
  return document;
}

TEST(ProviderSharedHelpers, TargetMatchesByKindAndOptionalMetadata) {
  const value::V7Value invoice = helper_document_reference(u"Счет");
  ASSERT_TRUE(invoice.holds_well_formed_reference());
  EXPECT_TRUE(reference_matches_target(u"documents", u"", invoice));
  EXPECT_TRUE(reference_matches_target(u"Документ", u"Счет", invoice));
  EXPECT_FALSE(reference_matches_target(u"Документ", u"Приход", invoice));
  EXPECT_FALSE(reference_matches_target(u"catalog", u"", invoice));
  EXPECT_FALSE(reference_matches_target(u"unknown", u"", invoice));
  value::V7Value text;
  text.kind = value::kind::string;
  text.text = u"Счет";
  EXPECT_FALSE(reference_matches_target(u"document", u"", text));
}

TEST(ProviderSharedHelpers, TotalsKeyHashIsFixedAndKeysStayDistinct) {
  // Values computed independently from the published FNV-1a and the combine step.
  EXPECT_EQ(totals_key_hash(TotalsKey{1, 2, 3, {"a", "", "b", "c"}}), 0x5A9A7C5Du);
  EXPECT_EQ(totals_key_hash(TotalsKey{}), 0xA3CF24AEu);

  std::unordered_map<TotalsKey, int, TotalsKeyHasher> memo;
  memo[TotalsKey{1, 2, 3, {"a", "", "", ""}}] = 1;
  memo[TotalsKey{1, 2, 3, {"", "a", "", ""}}] = 2;
  memo[TotalsKey{1, 2, 3, {"a", "", "", ""}}] += 10;
  EXPECT_EQ(memo.size(), 2u);
  EXPECT_EQ((memo[TotalsKey{1, 2, 3, {"a", "", "", ""}}]), 11);
}

}  // namespace
}  // namespace pelmora77::data
