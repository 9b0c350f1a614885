#include <gtest/gtest.h>

#include "core/text/text.h"
#include "core/value/applied/value_reference.h"
#include "core/value/runtime/context_reference.h"
#include "data/accounts/account_texts.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/presentation/batch_presentation.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/session/data_session.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/dbf/values/identity_text.h"
#include "storage/dbf/dbf_field_text.h"
#include "storage/dbf/dbf_table.h"
#include "tests/data/dbf/demo_base_fixture.h"
#include "tests/support/temp_dir.h"

namespace pelmora77::data {
namespace {

using test::wide;

// The demo base's goods: five folders, then elements spread over them in turn.
class RowPresentation : public ::testing::Test {
 protected:
  RowPresentation() {
    test::write_demo_base_into(dir_.path());
    model_ =
        std::make_shared<application::ApplicationModel>(demo::demo_model(test::demo_description()));
    session_ = open_data_session(wide(dir_.path()), model_, 1);
    provider_ = session_->create_provider(wide(dir_ / "settings"));
  }
  static JournalPageRequest goods_with_parents(uint32_t page_size) {
    JournalPageRequest request;
    request.metadata_identity = u"20";
    request.fields = {field::LogicalFieldRef::standard_field(1),
                      field::LogicalFieldRef::standard_field(2),
                      field::LogicalFieldRef::standard_field(3)};
    request.set_page_size(page_size);
    return request;
  }
  value::V7Value goods(const std::u16string& storage) const {
    value::V7Value value;
    value.kind = value::kind::catalog_reference;
    value.has_reference = true;
    value.reference =
        *make_context_reference(value::kind::catalog_reference, u"catalog", u"20", storage, {}, {});
    return value;
  }
  test::TempDir dir_;
  std::shared_ptr<application::ApplicationModel> model_;
  std::shared_ptr<DbfApplicationDataSession> session_;
  std::shared_ptr<DbfApplicationDataProvider> provider_;
};

TEST_F(RowPresentation, ParentFoldersArePresentedAndTheNextPageHitsTheCache) {
  JournalPageRequest request = goods_with_parents(20);
  const DataPage first = provider_->read_catalog_list_page(request);
  ASSERT_EQ(first.code, u"ok") << utf16_to_utf8(first.message);
  std::map<std::u16string, std::u16string> folders;  // identity -> description
  size_t presented = 0;
  for (const DataRow& row : first.rows) {
    if (row.is_folder) folders[row.identity] = row.cells[1].display;
  }
  ASSERT_FALSE(folders.empty());
  for (const DataRow& row : first.rows) {
    const FieldValue& parent = row.cells[2];
    EXPECT_EQ(parent.value.kind, value::kind::catalog_reference);
    EXPECT_TRUE(parent.is_reference);
    if (row.parent_identity.empty()) {
      EXPECT_TRUE(parent.value.reference.empty);
      EXPECT_EQ(parent.display, u"");
      continue;
    }
    EXPECT_EQ(parent.identity, row.parent_identity);
    EXPECT_EQ(parent.value.reference.storage, row.parent_identity);
    ASSERT_TRUE(folders.count(row.parent_identity));
    EXPECT_EQ(parent.display, folders[row.parent_identity]);
    EXPECT_EQ(parent.value.presentation.tertiary, u"Товары: " + folders[row.parent_identity]);
    ++presented;
  }
  EXPECT_GT(presented, 0u);
  EXPECT_NE(first.plan.find(u";presentation;rows=60;"), std::u16string::npos)
      << utf16_to_utf8(first.plan);
  EXPECT_NE(first.plan.find(u"storage-reads=1;"), std::u16string::npos);

  request.cursor = first.next_cursor;
  const DataPage second = provider_->read_catalog_list_page(request);
  ASSERT_EQ(second.code, u"ok");
  for (const DataRow& row : second.rows) {
    ASSERT_FALSE(row.parent_identity.empty());
    EXPECT_EQ(row.cells[2].display, folders[row.parent_identity]);
  }
  EXPECT_NE(second.plan.find(u"resolved=20;missing=0;cache-hits=20;storage-reads=0;"),
            std::u16string::npos)
      << utf16_to_utf8(second.plan);
}

TEST_F(RowPresentation, SingleValuesArePresentedOrRefused) {
  // Lower-case hex comes back canonical and presented; a stale text is not trusted.
  value::V7Value folder = goods(u"dbf-id:202020202031202020");
  set_presentation_text(folder, u"устарело");
  const std::optional<value::V7Value> presented = provider_->resolve_presentations(folder);
  ASSERT_TRUE(presented);
  EXPECT_EQ(presented->presentation.primary, u"Группа 1");
  value::V7Value lower = goods(u"dbf-id:20202020203a202020");
  lower.reference.storage = u"dbf-id:20202020203a202020";
  EXPECT_FALSE(provider_->resolve_presentations(lower));  // no such element
  value::V7Value broken = goods(u"dbf-id:2");
  EXPECT_FALSE(provider_->resolve_presentations(broken));
  const std::optional<value::V7Value> empty = provider_->resolve_presentations(goods(u""));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->reference.empty);
  value::V7Value text;
  text.kind = value::kind::string;
  EXPECT_FALSE(provider_->resolve_presentations(text));
}

TEST_F(RowPresentation, BatchBranchesPresentDocumentsEnumerationsAndCatalogs) {
  const database::Table journal = database::read_table_projected(
      dir_.path() / "1SJOURN.DBF", {"IDDOC", "IDDOCDEF", "DOCNO", "DATE"});
  ASSERT_FALSE(journal.rows.empty());
  const database::Row& row = journal.rows.front();
  const auto text_of = [&](const char16_t* name) {
    return field_value_to_text(
        row.values[static_cast<size_t>(find_dbf_field(journal.fields, name))]);
  };
  const std::u16string kind = base36_identity_to_decimal(text_of(u"IDDOCDEF"));
  std::u16string date = text_of(u"DATE");
  date = date.substr(8, 2) + u"." + date.substr(5, 2) + u"." + date.substr(0, 4);
  const application::MetadataObject* document = model_->find_object(u"document", kind);
  ASSERT_NE(document, nullptr);

  std::vector<presentation::PresentationReference> refs;
  const std::u16string document_identity = make_dbf_identity(
      row.values[static_cast<size_t>(find_dbf_field(journal.fields, u"IDDOC"))].raw);
  for (int32_t value_kind : {value::kind::document_reference, value::kind::document_object}) {
    refs.push_back({value_kind, *make_context_reference(value_kind, u"document", kind,
                                                        document_identity, kind, {})});
  }
  refs.push_back({value::kind::document_reference,
                  *make_context_reference(value::kind::document_reference, u"document", kind,
                                          document_identity, u"99", {})});  // kind text differs
  value::Reference unit = *value::make_enumeration_reference(u"10", u"11");
  refs.push_back({value::kind::enumeration, unit});
  refs.push_back({value::kind::catalog_reference, goods(u"dbf-id:202020202032202020").reference});
  refs.push_back({value::kind::catalog_reference, goods(u"dbf-id:202020202032202020").reference});
  refs.push_back({value::kind::catalog_reference, goods(u"dbf-id:2020202020ZZ202020").reference});

  const PresentationSource source{model_.get(), &provider_->dictionary_map(),
                                  provider_->base_directory()};
  const presentation::BatchResolution answer = resolve_presentation_batch(source, refs);
  std::vector<std::u16string> texts;
  for (const presentation::ResolvedPresentation& item : answer.items) {
    texts.push_back(item.presentation.primary);
  }
  const std::u16string document_text =
      format_document_presentation(document_display_name(*document), text_of(u"DOCNO"), date);
  EXPECT_EQ(texts,
            (std::vector<std::u16string>{u"Группа 2", document_text, document_text, u"Штука"}));
  EXPECT_EQ(answer.storage_reads, 2u);  // the goods table and the journal
  EXPECT_NE(document_text.find(u" №"), std::u16string::npos);
}

// Dates of a page sorted by date repeat from row to row; each cell still shows its own.
TEST_F(RowPresentation, EachDateCellShowsItsOwnDate) {
  struct Case {
    std::u16string stored;
    std::u16string date;
    std::u16string shown;
  };
  const Case cases[] = {
      {u"2026-02-03", u"2026-02-03 00:00:00", u"03.02.2026"},
      {u"2026-02-03", u"2026-02-03 00:00:00", u"03.02.2026"},
      {u" 2026-03-01 ", u"2026-03-01 00:00:00", u"01.03.2026"},
      {u"", u"0001-01-01 00:00:00", u""},
      {u"2026-03-01", u"2026-03-01 00:00:00", u"01.03.2026"},
      {u"2026-03-01 10:20:30", u"2026-03-01 10:20:30", u"01.03.2026"},
      {u"2026-02-03", u"2026-02-03 00:00:00", u"03.02.2026"},
  };
  DataPage page;
  for (const Case& c : cases) {
    DataRow row;
    row.cells.resize(1);
    row.cells[0].stored = c.stored;
    row.cells[0].display = c.stored;
    page.rows.push_back(std::move(row));
  }
  provider_->present_list_rows(page, {field::LogicalFieldRef::standard_field(8)}, u"journal", u"",
                               true);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const FieldValue& cell = page.rows[i].cells[0];
    EXPECT_EQ(cell.value.kind, value::kind::date);
    EXPECT_EQ(cell.value.date, cases[i].date);
    EXPECT_EQ(cell.display, cases[i].shown);
    EXPECT_EQ(cell.value.presentation.secondary, cases[i].shown);
    EXPECT_EQ(cell.value.presentation.tertiary, cases[i].shown);
    EXPECT_TRUE(cell.value.presentation.resolved);
  }
}

TEST(BatchPresentationTexts, DocumentAndAccountTexts) {
  EXPECT_EQ(format_document_presentation(u"Приход", u"", u""), u"Приход");
  EXPECT_EQ(format_document_presentation(u"Приход", u"7", u"03.02.2001"),
            u"Приход №7 от 03.02.2001");
  EXPECT_EQ(account::normalize_account_code(u" 60. 1. "), u"60.1");
  EXPECT_EQ(account::normalize_account_code(u"41"), u"41");
  EXPECT_EQ(account::normalize_account_code(u"..."), u"");
}

}  // namespace
}  // namespace pelmora77::data
