#include "data/dbf/values/dbf_identity.h"

#include <gtest/gtest.h>

#include "core/value/applied/v7_value.h"
#include "data/dbf/provider/provider_requests.h"
#include "data/dbf/session/data_session.h"
#include "tests/data/dbf/demo_base_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using test::error_of;

value::V7Value reference(const char16_t* kind, const char16_t* metadata, std::u16string storage) {
  value::V7Value value;
  value.kind = value::kind::catalog_reference;
  value.has_reference = true;
  value.reference.object_kind = kind;
  value.reference.metadata = metadata;
  value.reference.storage = std::move(storage);
  return value;
}

TEST(CanonicalIdentity, FoundInTheTableWhenTheWidthDiffers) {
  test::TempDir dir;
  test::write_demo_base_into(dir.path());
  const auto session = open_data_session(test::wide(dir.path()), nullptr, 4);
  const DataDictionaryMap& map = session->dictionary_map();
  // Row 46 of the goods catalog has the identity "    1A   ".
  EXPECT_EQ(canonical_dbf_identity(map, reference(u"catalog", u"20", make_dbf_identity("1A")), 9),
            "    1A   ");
  // Of the right width already: returned without reading, even when no row has it.
  EXPECT_EQ(
      canonical_dbf_identity(map, reference(u"catalog", u"20", make_dbf_identity("ZZZZZZ   ")), 9),
      "ZZZZZZ   ");
  EXPECT_EQ(canonical_dbf_identity(map, reference(u"document", u"50", make_dbf_identity("1")), 9),
            "     1   ");
  struct Refusal {
    const char16_t* kind;
    const char16_t* metadata;
    std::u16string storage;
    const char* error;
  };
  const Refusal refusals[] = {
      {u"catalog", u"20", u"5", "reference has no canonical DBF identity: catalog:20:5"},
      {u"enumeration", u"10", make_dbf_identity("1"),
       "reference has no canonical DBF identity: enumeration:10:dbf-id:31"},
      {u"catalog", u"99", make_dbf_identity("1"),
       "reference has no canonical DBF identity: catalog:99:dbf-id:31"},
      {u"catalog", u"20", make_dbf_identity("XYZ"),
       "reference has no canonical DBF identity: catalog:20:dbf-id:58595A"},
  };
  for (const Refusal& refusal : refusals) {
    EXPECT_EQ(error_of([&] {
                canonical_dbf_identity(
                    map, reference(refusal.kind, refusal.metadata, refusal.storage), 9);
              }),
              refusal.error);
  }
}

TEST(ProviderRequests, DefaultsAndTheReferenceSearch) {
  RecordSelectionRequest request;
  EXPECT_EQ(request.row_limit, -1);
  EXPECT_TRUE(request.metadata_identity.empty());
  EXPECT_FALSE(request.journal_membership);
  RecordSelectionRequest search = reference_search_journal_request(u"50");
  EXPECT_EQ(search.row_limit, 256);
  EXPECT_TRUE(search.journal_membership);
  EXPECT_EQ(search.period_from, u"1900-01-01 00:00:00");
  EXPECT_EQ(search.period_to, u"2100-12-31 23:59:59");
  search.fields.push_back(field::LogicalFieldRef::standard_field(13));
  EXPECT_TRUE(search.fields.back().is_consistent());
  search.init_head();
  EXPECT_EQ(search.row_limit, -1);
  EXPECT_TRUE(search.fields.empty());
  EXPECT_TRUE(search.journal_membership);
  const ObjectKey key{u"catalog", u"20", make_dbf_identity("1"), u""};
  const ObjectKey copy = key;
  EXPECT_EQ(copy.object_identity, u"dbf-id:31");
  EXPECT_TRUE(copy.qualifier.empty());
}

TEST(ProviderRequests, ADefaultRequestHoldsOnlyItsRowLimit) {
  const RecordSelectionRequest request;
  EXPECT_EQ(request.row_limit, -1);
  EXPECT_TRUE(request.fields.empty() && request.search_text.empty() && request.cursor.empty());
  EXPECT_FALSE(request.filter_field || request.filter_value || request.sort_field ||
               request.start_position || request.filter_comparison || request.parent ||
               request.journal || request.member_18);
  EXPECT_TRUE(request.and_conditions.empty() && request.advanced_conditions.empty() &&
              request.element_list.empty());
  EXPECT_FALSE(request.sort_descending || request.journal_mode || request.journal_membership ||
               request.identity_request || request.window_mode);
  EXPECT_EQ(request.switches, 0u);
  EXPECT_EQ(request.value_33, 0);
  EXPECT_EQ(request.page_size(), 0u);
}

TEST(ProviderRequests, PageSizesAndTheFilterMapOntoTheRequest) {
  JournalPageRequest request;
  const std::pair<uint32_t, int32_t> sizes[] = {
      {0, -1}, {1, 1}, {200, 200}, {0x7fffffffu, 0x7fffffff}, {0x80000000u, 0x7fffffff}};
  for (const auto& [size, limit] : sizes) {
    request.set_page_size(size);
    EXPECT_EQ(request.row_limit, limit) << size;
  }
  request.set_page_size(0);
  EXPECT_EQ(request.page_size(), 0u);

  FilterCondition condition;
  condition.field = field::LogicalFieldRef::standard_field(3);
  condition.has_field = true;
  condition.comparison = 5;
  condition.value.plain = u"  12";
  request.set_filter(condition);
  const FilterCondition back = request.filter();
  EXPECT_TRUE(back.has_field);
  EXPECT_EQ(back.field, condition.field);
  EXPECT_EQ(back.comparison, 5);
  EXPECT_EQ(back.value.plain, u"  12");
  EXPECT_FALSE(back.value.has_typed);
  request.set_filter(FilterCondition{});
  EXPECT_FALSE(request.filter_field || request.filter_comparison || request.filter().has_field);

  request.set_switch(RecordSelectionRequest::kElementListGiven, true);
  EXPECT_TRUE(request.element_list_given());
  EXPECT_FALSE(request.anchor() || request.tail_check());
  request.set_switch(RecordSelectionRequest::kElementListGiven, false);
  EXPECT_EQ(request.switches, 0u);
}

}  // namespace
}  // namespace pelmora77::data
