#include "data/dbf/reads/journals/journal_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/text/text.h"
#include "core/value/runtime/context_reference.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/values/dbf_identity.h"
#include "storage/cdx/cdx_delta_patcher.h"
#include "storage/cdx/cdx_reader.h"
#include "storage/dbf/dbf_table.h"
#include "tests/data/dbf/demo_base_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using test::wide;

constexpr char16_t kFrom[] = u"2026-01-01 00:00:00";
constexpr char16_t kTo[] = u"2026-03-31 00:00:00";

// What a request should list, worked out from a plain read of the tables.
struct Expected {
  std::u16string kind;  // decimal document kind, or empty for every member
  std::string from = "20260101";
  std::string to = "20260331";
  std::string counterparty;  // header attribute bytes (SP51 of Приход), or empty
  bool posted_only = false;
};

std::string trim(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return text;
}

std::string raw(const database::Table& table, const database::Row& row, const char* name) {
  return row.values[*database::find_field_index(table, name)].raw;
}

std::vector<std::u16string> full_scan(const std::filesystem::path& base, const Expected& want,
                                      bool descending) {
  const database::Table journal = database::read_table(base / "1SJOURN.DBF", true);
  std::map<std::string, std::string> counterparties;
  if (!want.counterparty.empty()) {
    const database::Table header = database::read_table(base / "DH50.DBF", true);
    for (const database::Row& row : header.rows) {
      counterparties[raw(header, row, "IDDOC")] = raw(header, row, "SP51");
    }
  }
  std::vector<std::pair<std::string, std::u16string>> rows;
  for (const database::Row& row : journal.rows) {
    if (row.deleted) continue;
    const std::string kind = trim(raw(journal, row, "IDDOCDEF"));
    const std::string date = raw(journal, row, "DATE");
    const std::string id = raw(journal, row, "IDDOC");
    // The journal's members are 50 and 60; the operation document 93 ("2L") is in no journal
    // and is listed only when asked for by its kind.
    const bool operations = want.kind == u"93";
    if (operations ? kind != "2L" : kind != "1E" && kind != "1O") continue;
    if (!operations && !want.kind.empty() && kind != (want.kind == u"50" ? "1E" : "1O")) continue;
    if (date < want.from || date > want.to) continue;
    if (want.posted_only && trim(raw(journal, row, "CLOSED")) != "1") continue;
    if (!want.counterparty.empty()) {
      const auto found = counterparties.find(id);
      if (found == counterparties.end() || found->second != want.counterparty) continue;
    }
    rows.emplace_back(date + raw(journal, row, "TIME") + id, make_dbf_identity(id));
  }
  std::sort(rows.begin(), rows.end());
  if (descending) std::reverse(rows.begin(), rows.end());
  std::vector<std::u16string> identities;
  for (const auto& [key, identity] : rows) identities.push_back(identity);
  return identities;
}

class JournalPage : public ::testing::Test {
 protected:
  JournalPage() {
    test::write_demo_base_into(dir_.path());
    model_ =
        std::make_shared<application::ApplicationModel>(demo::demo_model(test::demo_description()));
    session_ = open_data_session(wide(dir_.path()), model_, 1);
    provider_ = session_->create_provider(wide(dir_ / "settings"));
  }
  // A window of the journal Основной over the demo's three months.
  JournalPageRequest journal_window(uint32_t page_size, bool descending) const {
    JournalPageRequest request;
    request.metadata_identity = u"70";
    request.journal = model_->journals.front();
    request.journal_mode = true;
    request.window_mode = true;
    request.period_from = kFrom;
    request.period_to = kTo;
    request.sort_descending = descending;
    request.fields = {field::LogicalFieldRef::standard_field(8),
                      field::LogicalFieldRef::standard_field(7),
                      field::LogicalFieldRef::standard_field(10)};
    request.set_page_size(page_size);
    return request;
  }
  // Every row of the request, page after page by cursor; the plan texts of the pages.
  std::vector<std::u16string> all_pages(JournalPageRequest request,
                                        std::vector<std::u16string>* plans = nullptr) {
    std::vector<std::u16string> identities;
    for (int pages = 0; pages < 1000; ++pages) {
      const DataPage page = provider_->read_journal_page(request);
      EXPECT_EQ(page.code, u"ok") << utf16_to_utf8(page.message) << " " << utf16_to_utf8(page.plan);
      if (page.code != u"ok") break;
      if (plans != nullptr) plans->push_back(page.plan);
      for (const DataRow& row : page.rows) identities.push_back(row.identity);
      if (!page.has_more) break;
      EXPECT_FALSE(page.next_cursor.empty());
      request.cursor = page.next_cursor;
    }
    return identities;
  }

  test::TempDir dir_;
  std::shared_ptr<application::ApplicationModel> model_;
  std::shared_ptr<DbfApplicationDataSession> session_;
  std::shared_ptr<DbfApplicationDataProvider> provider_;
};

FilterCondition kind_is(std::u16string kind) {
  FilterCondition condition;
  condition.field = field::LogicalFieldRef::standard_field(10);
  condition.has_field = true;
  condition.value.plain = std::move(kind);
  return condition;
}

TEST_F(JournalPage, WindowsEqualAFullScanForATableOfFilters) {
  const std::string counterparty = demo::demo_object_id(3);
  struct Case {
    const char* name;
    Expected expected;
    const char* seek;
    void (*shape)(JournalPageRequest&, const std::string&);
  };
  const Case cases[] = {
      {"whole journal",
       {},
       ";seek=cdx-bounded-window",
       [](JournalPageRequest&, const std::string&) {}},
      {"one kind by filter",
       {u"50", "20260101", "20260331", {}, false},
       ";seek=cdx-bounded-window",
       [](JournalPageRequest& r, const std::string&) { r.set_filter(kind_is(u"50")); }},
      {"documents of one kind",
       {u"60", "20260101", "20260331", {}, false},
       ";seek=cdx-bounded-window",
       [](JournalPageRequest& r, const std::string&) {
         r.journal_mode = false;
         r.journal.reset();
         r.journal_membership = true;
         r.metadata_identity = u"60";
       }},
      {"one month",
       {{}, "20260201", "20260228", {}, false},
       ";seek=cdx-bounded-window",
       [](JournalPageRequest& r, const std::string&) {
         r.period_from = u"2026-02-01 00:00:00";
         r.period_to = u"2026-02-28 00:00:00";
       }},
      {"posted only",
       {{}, "20260101", "20260331", {}, true},
       ";seek=cdx-filter-window",
       [](JournalPageRequest& r, const std::string&) {
         FilterCondition posted;
         posted.field = field::LogicalFieldRef::standard_field(11);
         posted.has_field = true;
         posted.value.plain = u"1";
         r.and_conditions.push_back(posted);
       }},
      {"header attribute of one kind",
       {u"50", "20260101", "20260331", demo::demo_object_id(3), false},
       ";seek=cdx-filter-window",
       [](JournalPageRequest& r, const std::string& who) {
         r.journal_mode = false;
         r.journal.reset();
         r.journal_membership = true;
         r.metadata_identity = u"50";
         AdvancedCondition condition;
         condition.field = field::LogicalFieldRef::attribute_field(u"51");
         condition.active = true;
         condition.value.plain = make_dbf_identity(who);
         r.advanced_conditions.push_back(condition);
       }},
  };
  for (const Case& c : cases) {
    for (const bool descending : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (descending ? " descending" : " ascending"));
      JournalPageRequest request = journal_window(7, descending);
      c.shape(request, counterparty);
      std::vector<std::u16string> plans;
      const std::vector<std::u16string> rows = all_pages(request, &plans);
      const std::vector<std::u16string> expected = full_scan(dir_.path(), c.expected, descending);
      EXPECT_FALSE(expected.empty());
      EXPECT_EQ(rows, expected);
      for (const std::u16string& plan : plans) {
        EXPECT_NE(plan.find(utf8_to_utf16(c.seek)), std::u16string::npos) << utf16_to_utf8(plan);
      }
      // The same rows without a window come from the engine's other paths.
      request.window_mode = false;
      request.cursor.clear();
      request.set_page_size(0);
      EXPECT_EQ(all_pages(request), expected);
    }
  }
}

TEST_F(JournalPage, RowsCarryTheDocumentAndItsCells) {
  JournalPageRequest request = journal_window(5, false);
  const DataPage page = provider_->read_journal_page(request);
  ASSERT_EQ(page.code, u"ok") << utf16_to_utf8(page.message);
  ASSERT_EQ(page.rows.size(), 5u);
  EXPECT_TRUE(page.has_more);
  EXPECT_NE(page.plan.find(u";seek=cdx-bounded-window;total=header-estimate"), std::u16string::npos)
      << utf16_to_utf8(page.plan);
  for (const DataRow& row : page.rows) {
    EXPECT_EQ(row.key.kind, u"document");
    EXPECT_TRUE(row.key.metadata_identity == u"50" || row.key.metadata_identity == u"60");
    EXPECT_EQ(row.source, u"journal:1SJOURN.IDDOC");
    ASSERT_EQ(row.cells.size(), 3u);
    EXPECT_EQ(row.cells[0].display.size(), 10u);  // the date
    EXPECT_TRUE(row.cells[2].display == u"Приход" || row.cells[2].display == u"Расход");
  }
  // Default columns, and the refusal of a read that names no membership.
  JournalPageRequest plain = request;
  plain.fields.clear();
  EXPECT_EQ(provider_->read_journal_page(plain).rows.front().cells.size(), 5u);
  plain.journal_mode = false;
  EXPECT_EQ(provider_->read_journal_page(plain).code, u"journal-membership-unresolved");
}

TEST_F(JournalPage, AnchorPositionAndCursorChecks) {
  JournalPageRequest request = journal_window(0, false);
  request.window_mode = false;
  const DataPage all = provider_->read_journal_page(request);
  ASSERT_EQ(all.code, u"ok");
  ASSERT_GT(all.rows.size(), 10u);
  request.anchor_identity = all.rows[4].identity;
  request.set_switch(JournalPageRequest::kAnchor, true);
  request.set_page_size(3);
  DataPage anchored = provider_->read_journal_page(request);
  ASSERT_EQ(anchored.code, u"ok") << utf16_to_utf8(anchored.message);
  EXPECT_EQ(anchored.position, 4u);
  EXPECT_NE(anchored.plan.find(u";anchor=selected-row"), std::u16string::npos);
  EXPECT_EQ(anchored.rows.front().identity, all.rows[4].identity);

  JournalPageRequest at_end = journal_window(5, false);
  at_end.window_mode = false;
  at_end.start_position = all.rows.size();
  EXPECT_EQ(provider_->read_journal_page(at_end).code, u"ok");
  at_end.start_position = all.rows.size() + 1;
  EXPECT_EQ(provider_->read_journal_page(at_end).code, u"provider-error");

  // A cursor of an ascending window does not belong to a descending one.
  const DataPage first = provider_->read_journal_page(journal_window(5, false));
  JournalPageRequest other = journal_window(5, true);
  other.cursor = first.next_cursor;
  EXPECT_EQ(provider_->read_journal_page(other).code, u"provider-error");
}

TEST_F(JournalPage, PeriodEndIsInclusiveAndLeapDaysCount) {
  EXPECT_EQ(journal_upper_period_key(u"2024-02-28 00:00:00"), "20240229");
  EXPECT_EQ(journal_upper_period_key(u"2025-02-28 00:00:00"), "20250301");
  EXPECT_EQ(journal_upper_period_key(u"31.12.2026"), "20270101");
  EXPECT_EQ(journal_upper_period_key(u"9999-12-31"), std::nullopt);
  EXPECT_EQ(journal_upper_period_key(u"2026-02-30"), std::nullopt);
  EXPECT_EQ(journal_period_day(u"20260115"), "20260115");
}

// Appends one document to 1SJOURN and its tags as another writer would.
void append_document(const std::filesystem::path& base, const std::string& id,
                     const std::string& date) {
  const std::filesystem::path path = base / "1SJOURN.DBF";
  const database::Table layout = database::read_table(path, false);
  std::string record(layout.record_length, ' ');
  std::map<std::string, std::string> values = {
      {"IDDOC", id}, {"IDDOCDEF", "  1E"}, {"DATE", date}, {"TIME", "     1"}, {"CLOSED", "0"}};
  size_t at = 1;
  std::map<std::string, std::string> stored;
  for (const database::Field& field : layout.fields) {
    std::string value = values.count(field.name) ? values[field.name] : std::string();
    value.resize(field.length, ' ');
    record.replace(at, field.length, value);
    stored[field.name] = value;
    at += field.length;
  }
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const uint32_t count = layout.record_count + 1;
  bytes.insert(
      layout.header_length + static_cast<size_t>(layout.record_count) * layout.record_length,
      record);
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

  const std::filesystem::path cdx = base / "1SJOURN.CDX";
  const std::string chronology = stored["DATE"] + stored["TIME"] + stored["IDDOC"];
  const database::CdxPatchSet set =
      database::patch_cdx(cdx, [&](const database::CdxTagMetadata& tag) {
        database::CdxTagChanges changes;
        changes.name = tag.name;
        std::string key = tag.name == "IDDOC"     ? stored["IDDOC"]
                          : tag.name == "DOCTYPE" ? stored["IDDOCDEF"] + chronology
                          : tag.name == "DOCNO"   ? stored["DNPREFIX"] + stored["DOCNO"]
                                                  : chronology;
        changes.insertions.push_back({database::CdxKey(key.begin(), key.end()), count});
        return changes;
      });
  std::fstream out(cdx, std::ios::binary | std::ios::in | std::ios::out);
  for (const database::CdxPagePatch& patch : set.patches) {
    out.seekp(static_cast<std::streamoff>(patch.offset));
    out.write(reinterpret_cast<const char*>(patch.bytes.data()),
              static_cast<std::streamsize>(patch.bytes.size()));
  }
}

TEST_F(JournalPage, TailCheckAfterABackDatedDocumentAsksForAReload) {
  JournalPageRequest request = journal_window(10, false);
  ASSERT_EQ(provider_->read_journal_page(request).code, u"ok");
  JournalPageRequest check = request;
  check.set_switch(JournalPageRequest::kTailCheck, true);
  const DataPage unchanged = provider_->read_journal_page(check);
  EXPECT_EQ(unchanged.code, u"ok");
  EXPECT_NE(unchanged.plan.find(u";bounded-revision-hit"), std::u16string::npos);

  const std::string id = demo::demo_object_id(5000);
  append_document(dir_.path(), id, "20260102");
  const DataPage changed = provider_->read_journal_page(check);
  EXPECT_EQ(changed.code, u"tail-index-reordered");
  EXPECT_EQ(changed.message, u"Изменена ревизия журнала; требуется обновление текущего окна.");
  EXPECT_TRUE(changed.rows.empty());
  EXPECT_TRUE(changed.total_is_estimate);

  const std::vector<std::u16string> reloaded = all_pages(request);
  EXPECT_NE(std::find(reloaded.begin(), reloaded.end(), make_dbf_identity(id)), reloaded.end());
  EXPECT_EQ(reloaded, full_scan(dir_.path(), {}, false));
  // The document has no header row: it is listed, marked so.
  JournalPageRequest first = request;
  first.set_page_size(0);
  first.window_mode = false;
  const DataPage page = provider_->read_journal_page(first);
  const auto row = std::find_if(page.rows.begin(), page.rows.end(), [&](const DataRow& r) {
    return r.identity == make_dbf_identity(id);
  });
  ASSERT_NE(row, page.rows.end());
  EXPECT_EQ(row->status, u"document-header-missing");
  EXPECT_EQ(row->key.kind, u"journal");
}

// Sets the deletion byte of the record holding `id` in its first field `key` and moves the
// file's write time on, as another writer's change in place would.
void delete_in_place(const std::filesystem::path& path, const std::string& key,
                     const std::string& id) {
  const database::Table table = database::read_table(path, true);
  const size_t field = *database::find_field_index(table, key);
  size_t row = 0;
  while (row < table.rows.size() && table.rows[row].values[field].raw != id) ++row;
  ASSERT_LT(row, table.rows.size());
  {
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(table.header_length + row * table.record_length));
    out.put('*');
  }
  std::filesystem::last_write_time(
      path, std::filesystem::last_write_time(path) + std::chrono::seconds(2));
}

TEST_F(JournalPage, PagesFollowChangesMadeInPlace) {
  // The provider keeps journal records and the documents' presence between pages; a change in
  // place (same file sizes) must still show on the next page.
  const JournalPageRequest request = journal_window(5, false);
  const DataPage before = provider_->read_journal_page(request);
  ASSERT_EQ(before.code, u"ok") << utf16_to_utf8(before.message);
  ASSERT_EQ(before.rows.size(), 5u);
  EXPECT_EQ(provider_->read_journal_page(request).rows.front().identity,
            before.rows.front().identity);

  const std::string gone = *parse_dbf_identity(before.rows[0].identity);
  const std::string headless = *parse_dbf_identity(before.rows[1].identity);
  delete_in_place(dir_ / "1SJOURN.DBF", "IDDOC", gone);
  const std::u16string kind = before.rows[1].key.metadata_identity;
  delete_in_place(dir_ / ("DH" + utf16_to_utf8(kind) + ".DBF"), "IDDOC", headless);

  const DataPage after = provider_->read_journal_page(request);
  ASSERT_EQ(after.code, u"ok") << utf16_to_utf8(after.message);
  ASSERT_FALSE(after.rows.empty());
  EXPECT_EQ(after.rows[0].identity, before.rows[1].identity);
  EXPECT_EQ(after.rows[0].status, u"document-header-missing");
  EXPECT_EQ(after.rows[0].key.kind, u"journal");
  for (const DataRow& row : after.rows) EXPECT_NE(row.identity, before.rows[0].identity);
}

TEST_F(JournalPage, JournalRowTypesADocumentReference) {
  const DataPage page = provider_->read_journal_page(journal_window(2, false));
  ASSERT_EQ(page.rows.size(), 2u);
  const std::u16string identity = page.rows[0].identity;
  const std::u16string kind = page.rows[0].key.metadata_identity;
  const auto reference = [&](std::u16string scope, std::u16string storage) {
    return *make_context_reference(value::kind::document_reference, u"document", u"Документ",
                                   std::move(storage), std::move(scope), u"Алиас");
  };
  const JournalRowAnswer found = provider_->read_document_journal_row(reference(u"1", identity));
  ASSERT_EQ(found.code, u"ok") << utf16_to_utf8(found.message);
  EXPECT_TRUE(found.found);
  EXPECT_EQ(found.document.metadata, kind);
  EXPECT_EQ(found.document.type_scope, kind);
  EXPECT_EQ(found.document.storage, identity);
  EXPECT_EQ(found.document.type_detail, u"Алиас");

  value::Reference catalog = reference(u"1", identity);
  catalog.object_kind = u"catalog";
  value::Reference logical = reference(u"1", identity);
  logical.logical = u"x";
  value::Reference untyped = reference(u"1", identity);
  untyped.type_scope.clear();
  struct Case {
    const char* name;
    value::Reference reference;
    const char16_t* code;
    const char16_t* message;
  };
  const Case cases[] = {
      {"catalog kind word", catalog, u"document-reference-invalid",
       u"нужна typed ссылка на документ"},
      {"logical identity", logical, u"document-reference-invalid",
       u"нужна typed ссылка на документ"},
      {"no document kind", untyped, u"document-reference-invalid",
       u"нужна typed ссылка на документ"},
      {"not a dbf identity", reference(u"1", u"record:4"), u"provider-unavailable",
       u"не доступна каноническая строка журнала"},
      {"unknown document", reference(u"1", make_dbf_identity(demo::demo_object_id(999999))),
       u"provider-unavailable", u"строка журнала документа не найдена"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const JournalRowAnswer answer = provider_->read_document_journal_row(c.reference);
    EXPECT_FALSE(answer.found);
    EXPECT_EQ(answer.code, c.code);
    EXPECT_EQ(answer.message, c.message);
    EXPECT_TRUE(answer.document.is_default());
  }
  // A deleted journal row is no row.
  delete_in_place(dir_ / "1SJOURN.DBF", "IDDOC", *parse_dbf_identity(identity));
  EXPECT_EQ(provider_->read_document_journal_row(reference(u"1", identity)).message,
            u"строка журнала документа не найдена");
}

TEST_F(JournalPage, WindowWithoutTheChronologyTagIsRefused) {
  // A journal index without its chronology tags: windows are refused, plain reads scan.
  std::filesystem::remove(dir_ / "1SJOURN.CDX");
  JournalPageRequest request = journal_window(10, false);
  const DataPage refused = provider_->read_journal_page(request);
  EXPECT_EQ(refused.code, u"journal-index-unavailable");
  request.window_mode = false;
  const DataPage scanned = provider_->read_journal_page(request);
  EXPECT_EQ(scanned.code, u"ok") << utf16_to_utf8(scanned.message);
  EXPECT_EQ(scanned.plan.find(u";seek="), std::u16string::npos);
  request.set_switch(JournalPageRequest::kTailCheck, true);
  EXPECT_EQ(provider_->read_journal_page(request).code, u"tail-index-unavailable");
}

// The candidate batch reads the documents of every kind at once and hands them back kind by kind
// in the order asked, as the per-kind reads would list them.
TEST_F(JournalPage, DocumentCandidatesComeKindByKindFromOneTraversal) {
  RecordSelectionRequest request;
  request.document_kinds = {u"60", u"50", u"93", u"60"};
  request.period_from = kFrom;
  request.period_to = u"2026-02-28 00:00:00";
  const ReadViewLease view = provider_->acquire_read_view();
  const DocumentCandidates batch = provider_->read_document_candidates(request, view);
  ASSERT_TRUE(batch.answered);
  ASSERT_EQ(batch.code, u"ok") << utf16_to_utf8(batch.message);
  EXPECT_NE(batch.note.find(u";candidate-batch=1;candidate-traversals=1"), std::u16string::npos);
  Expected sales{u"60"};
  sales.to = "20260228";
  Expected receipts{u"50"};
  receipts.to = "20260228";
  const std::vector<std::u16string> sold = full_scan(dir_.path(), sales, false);
  const std::vector<std::u16string> received = full_scan(dir_.path(), receipts, false);
  Expected operations{u"93"};
  operations.to = "20260228";
  const std::vector<std::u16string> operated = full_scan(dir_.path(), operations, false);
  ASSERT_FALSE(sold.empty());
  ASSERT_FALSE(received.empty());
  ASSERT_FALSE(operated.empty());
  std::vector<std::u16string> expected = sold;
  expected.insert(expected.end(), received.begin(), received.end());
  expected.insert(expected.end(), operated.begin(), operated.end());
  expected.insert(expected.end(), sold.begin(), sold.end());
  std::vector<std::u16string> listed;
  for (const DocumentCandidate& candidate : batch.candidates) {
    listed.push_back(candidate.storage);
    EXPECT_EQ(candidate.identity.kind, u"document");
    EXPECT_EQ(candidate.identity.object_identity, candidate.storage);
  }
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(batch.candidates.front().identity.metadata_identity, u"60");
  EXPECT_EQ(batch.candidates[sold.size()].identity.metadata_identity, u"50");

  struct Case {
    const char* what;
    std::vector<std::u16string> kinds;
  };
  const Case declined[] = {
      {"one kind", {u"50"}},
      {"one kind twice", {u"50", u"50"}},
      {"a kind of the configuration left out", {u"50", u"70"}},
      {"a leading zero", {u"050", u"60"}},
      {"more than four base-36 digits", {u"50", u"60", u"1679616"}},
      {"not a number", {u"50", u"60", u"x"}},
  };
  for (const Case& c : declined) {
    SCOPED_TRACE(c.what);
    RecordSelectionRequest asked = request;
    asked.document_kinds = c.kinds;
    const DocumentCandidates answer = provider_->read_document_candidates(asked, view);
    EXPECT_FALSE(answer.answered);
    EXPECT_TRUE(answer.candidates.empty());
  }
  const DocumentCandidates stale = provider_->read_document_candidates(request, nullptr);
  EXPECT_TRUE(stale.answered);
  EXPECT_EQ(stale.code, u"provider-read-view-stale-or-unavailable");
}

}  // namespace
}  // namespace pelmora77::data
