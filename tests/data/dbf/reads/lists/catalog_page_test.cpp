#include "data/dbf/reads/lists/catalog_page.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "core/text/text.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/reads/lists/active_ordinals.h"
#include "data/dbf/reads/lists/identity_lookup.h"
#include "data/dbf/values/dbf_identity.h"
#include "metadata/rights/session_access.h"
#include "storage/transaction/system_failure.h"
#include "tests/data/dbf/demo_base_fixture.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using test::wide;

// The demo base's goods: a catalog of two levels with folders.
class CatalogPage : public ::testing::Test {
 protected:
  CatalogPage() {
    test::write_demo_base_into(dir_.path());
    auto model =
        std::make_shared<application::ApplicationModel>(demo::demo_model(test::demo_description()));
    session_ = open_data_session(wide(dir_.path()), model, 1);
    provider_ = session_->create_provider(wide(dir_ / "settings"));
  }
  JournalPageRequest goods(uint32_t page_size) const {
    JournalPageRequest request;
    request.metadata_identity = u"20";
    request.fields = {field::LogicalFieldRef::standard_field(1),
                      field::LogicalFieldRef::standard_field(2),
                      field::LogicalFieldRef::attribute_field(u"21")};
    request.set_page_size(page_size);
    return request;
  }
  static FilterCondition parent_is(std::u16string identity) {
    FilterCondition condition;
    condition.field = field::LogicalFieldRef::standard_field(3);
    condition.has_field = true;
    condition.value.plain = std::move(identity);
    return condition;
  }
  test::TempDir dir_;
  std::shared_ptr<DbfApplicationDataSession> session_;
  std::shared_ptr<DbfApplicationDataProvider> provider_;
};

TEST_F(CatalogPage, PagesForwardAndBackByCursorAndPosition) {
  JournalPageRequest request = goods(100);
  std::set<std::u16string> seen;
  std::vector<std::u16string> first_codes;
  uint64_t pages = 0;
  uint64_t total = 0;
  for (;;) {
    const DataPage page = provider_->read_catalog_list_page(request);
    ASSERT_EQ(page.code, u"ok") << utf16_to_utf8(page.message) << utf16_to_utf8(page.plan);
    EXPECT_EQ(page.position, pages * 100);
    total = page.total;
    for (const DataRow& row : page.rows) {
      EXPECT_TRUE(seen.insert(row.identity).second);
      ASSERT_EQ(row.cells.size(), 3u);
      EXPECT_FALSE(row.cells[2].raw.empty());  // the price column
      EXPECT_EQ(row.key.kind, u"catalog");
      EXPECT_EQ(row.identity.rfind(u"dbf-id:", 0), 0u);
      if (pages == 0) first_codes.push_back(row.cells[0].display);
    }
    ++pages;
    if (!page.has_more) {
      EXPECT_TRUE(page.next_cursor.empty());
      break;
    }
    EXPECT_EQ(page.rows.size(), 100u);
    request.cursor = page.next_cursor;
  }
  EXPECT_EQ(seen.size(), total);
  EXPECT_GE(total, 205u);
  EXPECT_EQ(pages, (total + 99) / 100);
  // Back to the first page by position.
  JournalPageRequest back = goods(100);
  back.start_position = 0;
  back.cursor = u"cursor-v2:plan-v2-0:100";  // the position wins over a cursor
  const DataPage again = provider_->read_catalog_list_page(back);
  ASSERT_EQ(again.code, u"ok");
  ASSERT_EQ(again.rows.size(), 100u);
  EXPECT_EQ(again.rows[0].cells[0].display, first_codes[0]);
}

TEST_F(CatalogPage, HierarchyLevelsAreSelectedByTheirParent) {
  JournalPageRequest top = goods(0);
  top.set_filter(parent_is(u""));
  const DataPage roots = provider_->read_catalog_list_page(top);
  ASSERT_EQ(roots.code, u"ok");
  ASSERT_FALSE(roots.rows.empty());
  const DataRow* folder = nullptr;
  for (const DataRow& row : roots.rows) {
    EXPECT_TRUE(row.parent_identity.empty());
    if (row.is_folder && folder == nullptr) folder = &row;
  }
  ASSERT_NE(folder, nullptr);
  JournalPageRequest inside = goods(0);
  inside.and_conditions = {parent_is(folder->identity)};
  const DataPage children = provider_->read_catalog_list_page(inside);
  ASSERT_EQ(children.code, u"ok");
  ASSERT_FALSE(children.rows.empty());
  for (const DataRow& row : children.rows) EXPECT_EQ(row.parent_identity, folder->identity);
  // And back up: the folder's own level again.
  EXPECT_EQ(provider_->read_catalog_list_page(top).total, roots.total);

  JournalPageRequest broken = goods(0);
  broken.set_filter(parent_is(u"12"));
  EXPECT_EQ(provider_->read_catalog_list_page(broken).code, u"parent-identity-invalid");
}

TEST_F(CatalogPage, CursorsAnchorsAndElementLists) {
  const DataPage first = provider_->read_catalog_list_page(goods(10));
  ASSERT_EQ(first.code, u"ok");
  // A cursor of another plan (another order) is refused.
  JournalPageRequest sorted = goods(10);
  sorted.sort_field = field::LogicalFieldRef::standard_field(2);
  sorted.cursor = first.next_cursor;
  EXPECT_EQ(provider_->read_catalog_list_page(sorted).code, u"provider-error");

  JournalPageRequest anchored = goods(10);
  anchored.anchor_identity = first.rows[7].identity;
  anchored.set_switch(RecordSelectionRequest::kAnchor, true);
  const DataPage window = provider_->read_catalog_list_page(anchored);
  ASSERT_EQ(window.code, u"ok");
  EXPECT_EQ(window.position, 7u);
  EXPECT_EQ(window.rows[0].identity, first.rows[7].identity);
  EXPECT_NE(window.plan.find(u";anchor=selected-row"), std::u16string::npos);

  JournalPageRequest listed = goods(0);
  listed.set_switch(RecordSelectionRequest::kElementListGiven, true);
  const DataPage none = provider_->read_catalog_list_page(listed);
  EXPECT_EQ(none.code, u"ok");
  EXPECT_TRUE(none.rows.empty());
  EXPECT_NE(none.plan.find(u";selection-source=element-list-empty"), std::u16string::npos);
  value::Reference second;
  second.object_kind = u"catalog";
  second.metadata = u"20";
  second.storage = first.rows[1].identity;
  listed.element_list = {second, second};
  const DataPage one = provider_->read_catalog_list_page(listed);
  ASSERT_EQ(one.rows.size(), 1u);
  EXPECT_EQ(one.rows[0].identity, first.rows[1].identity);
  second.metadata = u"30";
  listed.element_list = {second};
  EXPECT_EQ(provider_->read_catalog_list_page(listed).code, u"element-list-reference-invalid");
}

TEST_F(CatalogPage, SearchKeepsRowsWithEveryWord) {
  const DataPage all = provider_->read_catalog_list_page(goods(0));
  ASSERT_EQ(all.code, u"ok");
  JournalPageRequest search = goods(0);
  search.search_text = u"  гвозди ";
  const DataPage found = provider_->read_catalog_list_page(search);
  ASSERT_EQ(found.code, u"ok");
  ASSERT_FALSE(found.rows.empty());
  EXPECT_LT(found.total, all.total);
  for (const DataRow& row : found.rows) {
    EXPECT_NE(row.cells[1].display.find(u"Гвозди"), std::u16string::npos);
  }
}

TEST_F(CatalogPage, ComplexFiltersKeepTheRowsThatSatisfyEveryCondition) {
  const DataPage all = provider_->read_catalog_list_page(goods(0));
  ASSERT_EQ(all.code, u"ok");
  AdvancedCondition dear;  // price above 500.00
  dear.field = field::LogicalFieldRef::attribute_field(u"21");
  dear.operation = 4;
  dear.value.plain = u"500";
  dear.active = true;
  AdvancedCondition nails;  // the name contains "гвозди"
  nails.field = field::LogicalFieldRef::standard_field(2);
  nails.operation = 6;
  nails.value.plain = u"гвозди";
  nails.active = true;
  std::vector<std::u16string> expected;
  for (const DataRow& row : all.rows) {
    const std::string price = utf16_to_utf8(trim_whitespace(row.cells[2].display));
    if (!price.empty() && std::stod(price) > 500 &&
        row.cells[1].display.find(u"Гвозди") != std::u16string::npos) {
      expected.push_back(row.identity);
    }
  }
  ASSERT_FALSE(expected.empty());
  JournalPageRequest filtered = goods(7);
  filtered.advanced_conditions = {dear, nails};
  std::vector<std::u16string> rows;
  for (int pages = 0; pages < 100; ++pages) {
    const DataPage page = provider_->read_catalog_list_page(filtered);
    ASSERT_EQ(page.code, u"ok") << utf16_to_utf8(page.message);
    for (const DataRow& row : page.rows) rows.push_back(row.identity);
    if (!page.has_more) break;
    filtered.cursor = page.next_cursor;
  }
  EXPECT_EQ(rows, expected);
  // An inactive condition changes nothing; one on a field the catalog lacks refuses the page.
  JournalPageRequest inactive = goods(0);
  nails.active = false;
  inactive.advanced_conditions = {nails};
  EXPECT_EQ(provider_->read_catalog_list_page(inactive).rows.size(), all.rows.size());
  JournalPageRequest unknown = goods(0);
  AdvancedCondition missing = dear;
  missing.field = field::LogicalFieldRef::attribute_field(u"999");
  unknown.advanced_conditions = {missing};
  EXPECT_EQ(provider_->read_catalog_list_page(unknown).code, u"logical-field-unresolved");
}

TEST_F(CatalogPage, RefusalsComeBackInThePage) {
  JournalPageRequest unknown = goods(10);
  unknown.metadata_identity = u"99";
  const DataPage missing = provider_->read_catalog_list_page(unknown);
  EXPECT_EQ(missing.code, u"provider-unavailable");
  EXPECT_EQ(missing.message, u"физическое хранилище объекта не подтверждено");

  auto policy = std::make_shared<security::SessionPolicy>();
  policy->evaluate = [](const security::Resource& resource) {
    return resource.kind == u"catalog" ? security::Verdict{1, "denied"} : security::Verdict{};
  };
  security::publish_session_policy(provider_->base_directory(), policy);
  const DataPage denied = provider_->read_catalog_list_page(goods(10));
  security::revoke_session_policy(provider_->base_directory());
  EXPECT_EQ(denied.code, u"access_denied");
  EXPECT_TRUE(denied.rows.empty());
}

TEST_F(CatalogPage, TheSharedTableIsReadOnceWhileTheFileIsUnchanged) {
  clear_shared_tables();
  const uint64_t before = shared_table_reads();
  JournalPageRequest sorted = goods(10);
  sorted.sort_field = field::LogicalFieldRef::standard_field(2);
  ASSERT_EQ(provider_->read_catalog_list_page(sorted).code, u"ok");
  ASSERT_EQ(provider_->read_catalog_list_page(sorted).code, u"ok");
  EXPECT_EQ(shared_table_reads() - before, 1u);
}

TEST_F(CatalogPage, AnUnrestrictedPageDecodesOnlyItsWindow) {
  const uint64_t scans = active_ordinal_scans();
  const DataPage whole = provider_->read_catalog_list_page(goods(0));
  ASSERT_EQ(whole.code, u"ok");
  EXPECT_EQ(whole.plan.find(u";count-source="), std::u16string::npos);
  JournalPageRequest request = goods(60);
  request.start_position = 120;
  const DataPage window = provider_->read_catalog_list_page(request);
  ASSERT_EQ(window.code, u"ok");
  EXPECT_NE(
      window.plan.find(u";count-source=active-record-index;active-scanned=" +
                       decimal_text(static_cast<int64_t>(whole.total)) + u";window-decoded=60"),
      std::u16string::npos);
  ASSERT_EQ(window.rows.size(), 60u);
  EXPECT_EQ(window.total, whole.total);
  for (size_t i = 0; i < window.rows.size(); ++i) {
    EXPECT_EQ(window.rows[i].identity, whole.rows[120 + i].identity);
    EXPECT_EQ(window.rows[i].parent_identity, whole.rows[120 + i].parent_identity);
    EXPECT_EQ(window.rows[i].cells[1].display, whole.rows[120 + i].cells[1].display);
  }
  ASSERT_EQ(provider_->read_catalog_list_page(request).code, u"ok");
  EXPECT_EQ(active_ordinal_scans() - scans, 1u);
  request.start_position = whole.total + 1;
  EXPECT_EQ(provider_->read_catalog_list_page(request).message,
            u"data page cursor is out of range");
  request.start_position = whole.total;
  const DataPage end = provider_->read_catalog_list_page(request);
  EXPECT_TRUE(end.rows.empty());
  EXPECT_FALSE(end.has_more);
}

TEST_F(CatalogPage, IdentityLookupsGoThroughTheLiveRowsTag) {
  const DataPage page = provider_->read_catalog_list_page(goods(5));
  ASSERT_EQ(page.code, u"ok");
  const std::u16string path = *session_->dictionary_map().find_catalog_table(u"20");
  const database::Table header = database::read_table(database::to_fs_path(path), false);
  const std::string id = *parse_dbf_identity(page.rows[3].identity);
  IdentityLookup found;
  std::u16string reason;
  lookup_identity_rows(found, path, header.fields, {"ID", "DESCR"}, "ID", id, &reason);
  ASSERT_TRUE(found.ok) << utf16_to_utf8(reason);
  ASSERT_EQ(found.rows.rows.size(), 1u);
  EXPECT_EQ(found.rows.rows[0].values[0].raw, id);
  EXPECT_EQ(found.tag, "ID");
  ASSERT_EQ(found.record_numbers.size(), 1u);
  EXPECT_GT(found.nodes_visited, 0u);

  IdentityLookup absent;
  lookup_identity_rows(absent, path, header.fields, {"ID"}, "ID", std::string(9, 'Z'), &reason);
  EXPECT_TRUE(absent.ok);
  EXPECT_TRUE(absent.rows.rows.empty());

  struct Case {
    std::string column;
    std::string identity;
    std::u16string reason;
  };
  const Case refusals[] = {
      {"NOSUCH", id, u"identity-unavailable"},
      {"ID", "", u"identity-unavailable"},
      {"ID", id.substr(1), u"identity-key-width"},
      {"CODE", "    1", u"identity-tag-incompatible"},  // a tag over every row
  };
  for (const Case& c : refusals) {
    IdentityLookup refused;
    std::u16string why;
    lookup_identity_rows(refused, path, header.fields, {"ID"}, c.column, c.identity, &why);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(why, c.reason) << c.column;
  }
  test::TempDir bare;
  test::DbfSpec spec;
  spec.fields = {{"ID", 'C', 9, 0}};
  spec.rows = {{false, {id}}};
  write_dbf(bare / "T.DBF", spec);
  IdentityLookup no_index;
  lookup_identity_rows(no_index, wide(bare / "T.DBF"), header.fields, {"ID"}, "ID", id, &reason);
  EXPECT_FALSE(no_index.ok);
  EXPECT_EQ(reason, u"identity-cdx-unavailable");
}

// A window of the live records reads its character cells straight from the row's bytes; the
// whole-table page decodes them through the field decoder. Both must give the same texts for
// every kind of byte a description may hold.
TEST(CatalogPageTexts, AWindowDecodesCharacterCellsAsTheFieldDecoderDoes) {
  test::TempDir dir;
  const std::string descriptions[] = {
      "item 1",
      "  leading and trailing  ",
      "\xD2\xEE\xE2\xE0\xF0 \xB8\xA8",  // Cyrillic letters, with yo in both cases
      "tab\tinside",                    // a control byte
      "\t\ttabs around\r",
      "\x98 unassigned",
      "del\x7F",
      "",
  };
  test::DbfSpec spec;
  spec.fields = {{"ID", 'C', 9},       {"CODE", 'C', 5},     {"DESCR", 'C', 30},
                 {"PARENTID", 'C', 9}, {"ISFOLDER", 'N', 1}, {"ISMARK", 'C', 1}};
  int number = 0;
  for (const std::string& description : descriptions) {
    ++number;
    spec.rows.push_back({false,
                         {"     " + std::to_string(number) + "   ", " " + std::to_string(number),
                          description, "     0   ", "0", " "}});
  }
  const std::filesystem::path table = dir / "SC20.DBF";
  test::write_dbf(table, spec);
  JournalPageRequest request;
  request.metadata_identity = u"20";
  request.fields = {field::LogicalFieldRef::standard_field(1),
                    field::LogicalFieldRef::standard_field(2)};
  const DataPage whole =
      select_catalog_list_page(wide(table), request, u"catalog", u"plan", true, nullptr, nullptr);
  request.set_page_size(100);
  const DataPage window =
      select_catalog_list_page(wide(table), request, u"catalog", u"plan", true, nullptr, nullptr);
  ASSERT_EQ(whole.code, u"ok");
  ASSERT_EQ(window.code, u"ok");
  ASSERT_NE(window.plan.find(u"count-source=active-record-index"), std::u16string::npos);
  ASSERT_EQ(whole.rows.size(), std::size(descriptions));
  ASSERT_EQ(window.rows.size(), whole.rows.size());
  for (size_t i = 0; i < whole.rows.size(); ++i) {
    SCOPED_TRACE(descriptions[i]);
    ASSERT_EQ(window.rows[i].cells.size(), 2u);
    for (size_t c = 0; c < 2; ++c) {
      const FieldValue& decoded = whole.rows[i].cells[c];
      const FieldValue& direct = window.rows[i].cells[c];
      EXPECT_EQ(direct.display, decoded.display);
      EXPECT_EQ(direct.stored, decoded.stored);
      EXPECT_EQ(direct.raw, decoded.raw);
    }
  }
  EXPECT_EQ(window.rows[2].cells[1].display, u"Товар ёЁ");
  EXPECT_EQ(window.rows[1].cells[1].display, u"leading and trailing");
}

TEST(ActiveOrdinals, LiveRecordsInFileOrder) {
  test::TempDir dir;
  test::DbfSpec spec;
  spec.fields = {{"ID", 'C', 9, 0}};
  for (int i = 0; i < 4; ++i) spec.rows.push_back({i == 0 || i == 2, {std::to_string(i)}});
  write_dbf(dir / "A.DBF", spec);
  const ActiveOrdinals list = read_active_ordinals(wide(dir / "A.DBF"));
  EXPECT_EQ(*list, (std::vector<uint32_t>{1, 3}));

  // A header that claims more records than the file holds: only those present are read.
  std::string bytes = test::build_dbf(spec);
  bytes[4] = static_cast<char>(200);
  std::ofstream(dir / "B.DBF", std::ios::binary) << bytes;
  EXPECT_EQ(read_active_ordinals(wide(dir / "B.DBF"))->size(), 2u);
  bytes[10] = 0;
  bytes[11] = 0;
  std::ofstream(dir / "C.DBF", std::ios::binary) << bytes;
  EXPECT_EQ(test::error_of([&] { read_active_ordinals(wide(dir / "C.DBF")); }),
            "DBF active ordinal header is invalid");
  EXPECT_EQ(test::error_of([&] { read_active_ordinals(wide(dir / "none.DBF")); }),
            "cannot stat DBF active ordinal source");
}

}  // namespace
}  // namespace pelmora77::data
