#include "data/dbf/helpers/provider_shared_helpers.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <unordered_map>

#include "core/value/applied/v7_value.h"
#include "data/dbf/provider/dbf_provider.h"
#include "metadata/model/application_model.h"
#include "storage/cdx/cdx_reader.h"
#include "storage/cdx/cdx_reader_cache.h"
#include "storage/images/data_dictionary_map.h"
#include "tests/storage/cdx/cdx_fixture.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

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

// Catalog 33 (SC33) with element 1 coded and element 2 without a code; document kind 50 (DH50)
// with document 7.
struct ReferenceResolutionFixture {
  test::TempDir dir;
  application::ApplicationModel model;
  DataDictionaryMap map;

  ReferenceResolutionFixture() {
    application::MetadataObject goods;
    goods.id = u"33";
    goods.kind = u"catalog";
    goods.name = u"Товары";
    application::MetadataObject receipt;
    receipt.id = u"50";
    receipt.kind = u"document";
    receipt.name = u"Приход";
    model.objects = {goods, receipt};
    test::DbfSpec catalog;
    catalog.fields = {{"ID", 'C', 9, 0}, {"CODE", 'C', 5, 0}};
    catalog.rows = {{false, {"     1   ", "00001"}}, {false, {"     2   ", ""}}};
    test::write_dbf(dir / "SC33.DBF", catalog);
    test::DbfSpec documents;
    documents.fields = {{"IDDOC", 'C', 9, 0}, {"DOCNO", 'C', 10, 0}, {"DATE", 'D', 8, 0}};
    documents.rows = {{false, {"     7   ", "0007", "20240315"}}};
    test::write_dbf(dir / "DH50.DBF", documents);
    map.catalog_tables[u"33"] = test::wide(dir / "SC33.DBF");
    map.document_tables[u"50"] = test::wide(dir / "DH50.DBF");
  }

  static value::V7Value reference(int32_t kind, const char16_t* object_kind,
                                  const char16_t* metadata, const char16_t* storage) {
    value::V7Value v;
    v.kind = kind;
    v.has_reference = true;
    v.reference.object_kind = object_kind;
    v.reference.metadata = metadata;
    if (kind == value::kind::document_reference) v.reference.type_scope = metadata;
    v.reference.identity_mode = value::identity_mode::storage;
    v.reference.storage = storage;
    return v;
  }
};

TEST(ProviderSharedHelpers, ReferenceKeysComeFromTheCatalogCodeOrTheDocumentNumber) {
  const ReferenceResolutionFixture f;
  namespace vk = value::kind;
  const auto element = [](const char16_t* storage) {
    return ReferenceResolutionFixture::reference(vk::catalog_reference, u"catalog", u"33", storage);
  };
  const std::optional<ReferenceKeyTexts> code =
      resolve_reference_key(element(u"dbf-id:202020202031202020"), f.model, f.map);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(code->kind, reference_key_kind::catalog_code);
  EXPECT_EQ(code->key, u"00001");

  const std::optional<ReferenceKeyTexts> number = resolve_reference_key(
      ReferenceResolutionFixture::reference(vk::document_reference, u"document", u"50",
                                            u"dbf-id:202020202037202020"),
      f.model, f.map);
  ASSERT_TRUE(number.has_value());
  EXPECT_EQ(number->kind, reference_key_kind::document_number);
  EXPECT_EQ(number->key, u"0007");
  EXPECT_EQ(number->date, u"2024-03-15");

  value::V7Value presented = element(u"dbf-id:202020202031202020");
  presented.presentation.resolved = true;
  value::V7Value numeric = element(u"");
  numeric.reference.identity_mode = value::identity_mode::numeric;
  numeric.reference.numeric_id = 1;
  value::V7Value text;
  text.kind = vk::string;
  text.text = u"dbf-id:202020202031202020";
  struct Case {
    const char* name;
    value::V7Value value;
  } none[] = {
      {"element without a code", element(u"dbf-id:202020202032202020")},
      {"presentation known", presented},
      {"identity not dbf-id", element(u"     1   ")},
      {"numeric identity", numeric},
      {"not a reference", text},
  };
  for (const Case& c : none) {
    EXPECT_FALSE(resolve_reference_key(c.value, f.model, f.map).has_value()) << c.name;
  }
}

TEST(ProviderSharedHelpers, ACandidateScopeTrimsOnlyItsJournalReadersOtherThanDocType) {
  test::TempDir dir;
  std::vector<database::CdxLeafEntry> entries;
  for (uint32_t r = 1; r <= 3; ++r)
    entries.push_back({test::cdx_key("K" + std::to_string(r), 8), r});
  test::write_cdx_fixture(dir.path(), "1SJOURN.CDX",
                          {test::tag_spec("DOCTYPE", "X", 8), test::tag_spec("ACDATETIM", "Y", 8)},
                          {{"DOCTYPE", entries}, {"ACDATETIM", entries}});
  const std::filesystem::path journal = dir / "1SJOURN.CDX";
  const std::filesystem::path other = dir / "DH50.CDX";
  std::filesystem::copy_file(journal, other);

  ProviderSetup setup;
  setup.base_directory = test::wide(dir.path());
  DbfApplicationDataProvider provider(std::move(setup));
  ProviderSetup other_setup;
  other_setup.base_directory = test::wide(dir.path());
  DbfApplicationDataProvider other_provider(std::move(other_setup));

  DbfCandidateSelectionScope scope(&provider, test::wide(journal));
  EXPECT_FALSE(trim_candidate_scope_readers(scope, provider));  // statistics not started
  scope.count_visit();
  for (const auto& file : {journal, other}) {
    for (const char* tag : {"DOCTYPE", "ACDATETIM"}) {
      database::seek_cdx_prefix(file, tag, test::cdx_key("K1"), 0, 5, false);
    }
  }
  EXPECT_FALSE(trim_candidate_scope_readers(scope, other_provider));
  EXPECT_EQ(scope.statistics().reader_releases, 0u);
  EXPECT_TRUE(trim_candidate_scope_readers(scope, provider));
  EXPECT_EQ(scope.statistics().reader_releases, 1u);
}

TEST(ProviderSharedHelpers, QualifiedNamesSplitAtTheFirstDot) {
  using Parts = std::vector<std::u16string>;
  EXPECT_EQ(split_qualified_name(u"Справочник.Товары"), (Parts{u"Справочник", u"Товары"}));
  EXPECT_EQ(split_qualified_name(u" Товары "), (Parts{u"Товары"}));
  EXPECT_EQ(split_qualified_name(u"Товары."), (Parts{u"Товары", u""}));
  EXPECT_EQ(split_qualified_name(u"Документ. Приход.Товар"), (Parts{u"Документ", u"Приход.Товар"}));
}

}  // namespace
}  // namespace pelmora77::data
