// The document header write on small tables built in code: numbering in a scope and a period,
// identities from the allocator and the journal, the journal row, the lines with their column
// total, and the catalog allocator row. Every case runs with the journal's index tags and with
// the row scan alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/dbf/writes/documents/document_header_write.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/dbf_field_text.h"
#include "storage/images/dbf_storage_image.h"
#include "tests/data/dbf/writes/documents/document_tables_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using own_document_storage::Image;
using test::JournalFixtureRow;

struct HeaderWriteEncoderCall {
  bool line = false;
  uint32_t row = 0;
  size_t changes = 0;
};

FieldChange number_change(int32_t standard_field, const std::u16string& text) {
  FieldChange change(field::LogicalFieldRef::standard_field(standard_field), value::V7Value{});
  change.value.kind = value::kind::string;
  change.value.text = text;
  return change;
}

FieldChange attribute_change(const std::u16string& id, const std::u16string& number) {
  FieldChange change(field::LogicalFieldRef::attribute_field(id), value::V7Value{});
  change.value.kind = value::kind::number;
  change.value.number = number;
  return change;
}

application::MetadataObject receipt_kind() {
  application::MetadataObject kind;
  kind.id = u"50";
  kind.kind = u"document";
  kind.name = u"Приход";
  kind.number_length = 10;
  for (const char16_t* id : {u"54", u"56"}) {
    application::MetadataParameter attribute;
    attribute.id = id;
    attribute.table_part = true;
    kind.attributes.push_back(attribute);
  }
  return kind;
}

class DocumentHeaderWriteTest : public ::testing::TestWithParam<JournalLookup> {
 protected:
  DocumentHeaderWriteTest() {
    application::JournalDefinition journal;
    journal.id = u"70";
    journal.membership_resolved = true;
    journal.member_document_ids = {u"50"};
    model_.journals.push_back(journal);
    for (const char16_t* id : {u"54", u"56"}) {
      BindingEntry entry;
      entry.object_kind_code = 2;
      entry.identity = u"50";
      entry.field = field::LogicalFieldRef::attribute_field(id);
      entry.storage_kind = storage_kind::attribute_column;
      entry.column = std::u16string(u"SP") + id;
      entry.confirmed = true;
      bindings_.add(entry);
    }
  }

  void build(const std::vector<JournalFixtureRow>& journal, const std::string& max_id = "     5   ",
             const std::vector<test::FixtureLine>& lines = {}) {
    // A fresh folder per build: the tables of an earlier build may still be open (Windows
    // refuses to replace an open file).
    base_ = dir_ / ("base" + std::to_string(++builds_));
    std::filesystem::create_directories(base_);
    test::write_journal_table(base_, journal, true);
    test::write_allocator_table(base_, {{"   0", max_id}});
    std::vector<std::string> headers;
    for (const JournalFixtureRow& row : journal) headers.push_back(row.identity);
    test::write_document_tables(base_, headers, lines);
    journal_ = open("1SJOURN");
    header_ = open("DH50");
    lines_ = open("DT50");
    images_ = {journal_.get(), header_.get(), lines_.get()};
    context_ = {};
    context_.journal = journal_.get();
    context_.base_directory = test::wide(base_);
    context_.model = &model_;
    context_.bindings = &bindings_;
    context_.commit_images = &images_;
    context_.journal_lookup = GetParam();
    context_.field_change_encoder = [this](Image& image, uint32_t row,
                                           const std::vector<FieldChange>& changes, bool line,
                                           const std::u16string&, uint32_t, const std::string&) {
      calls_.push_back({line, row, changes.size()});
      for (const FieldChange& change : changes) {
        if (change.field.kind != field::form::attribute) continue;
        const std::string column =
            "SP" + std::string(change.field.name.begin(), change.field.name.end());
        image.write_field(
            row, column,
            encode_field_text(image.schema.fields[image.field_index(column)], change.value.number));
      }
    };
  }

  std::unique_ptr<Image> open(const std::string& table) {
    return own_document_storage::parse_dbf_record_layout(test::wide(base_ / (table + ".DBF")));
  }

  // Writes a new document dated as given with the requested number and lines.
  DocumentHeaderState create(const std::u16string& date, const std::u16string& number = u"",
                             const std::vector<std::vector<FieldChange>>& lines = {}) {
    DocumentWriteRequest request;
    request.kind_id = u"50";
    request.header_changes = {number_change(7, number)};
    request.lines = lines;
    DocumentHeaderState state;
    state.date = date;
    write_document_header(context_, request, kind_, *header_, lines_.get(), state, {});
    return state;
  }

  // Changes the document of the journal row: its number, or only its lines.
  DocumentHeaderState change(uint32_t journal_row, const std::vector<FieldChange>& header_changes,
                             const std::vector<std::vector<FieldChange>>& lines = {}) {
    DocumentWriteRequest request;
    request.kind_id = u"50";
    request.mode = 2;
    request.header_changes = header_changes;
    request.lines = lines;
    DocumentHeaderState state;
    state.identity = field(*journal_, journal_row, "IDDOC");
    state.journal_row = {journal_row, true};
    write_document_header(context_, request, kind_, *header_, lines_.get(), state, {});
    return state;
  }

  static std::string field(Image& image, uint32_t row, const std::string& name) {
    return test::text(image.field_bytes(row, name, false));
  }

  std::string failure_of(const std::function<void()>& call) {
    try {
      call();
    } catch (const std::exception& failure) {
      return failure.what();
    }
    return "";
  }

  test::TempDir dir_;
  std::filesystem::path base_;
  int builds_ = 0;
  application::ApplicationModel model_;
  BindingRegistry bindings_;
  application::MetadataObject kind_ = receipt_kind();
  std::unique_ptr<Image> journal_, header_, lines_;
  std::vector<Image*> images_;
  DocumentWriteContext context_;
  std::vector<HeaderWriteEncoderCall> calls_;
};

JournalFixtureRow stored(const std::string& identity, const std::string& number,
                         const std::string& scope = "        50        ") {
  JournalFixtureRow row;
  row.identity = identity;
  row.number = number;
  row.scope = scope;
  return row;
}

TEST_P(DocumentHeaderWriteTest, ANewDocumentInAnEmptyJournalGetsNumberOneAndTheNextIdentity) {
  build({});
  const DocumentHeaderState state =
      create(u"2026-03-01", u"",
             {{attribute_change(u"54", u"1.5"), attribute_change(u"56", u"10.25")},
              {attribute_change(u"56", u"5")}});
  EXPECT_EQ(state.number, u"1");
  EXPECT_EQ(state.date, u"20260301");
  EXPECT_EQ(state.identity, "     6   ");
  ASSERT_TRUE(state.journal_row.set);
  ASSERT_TRUE(state.header_row.set);
  const uint32_t row = state.journal_row.row;
  const std::pair<const char*, const char*> expected[] = {
      {"IDDOC", "     6   "},  {"IDDOCDEF", "  1E"}, {"IDJOURNAL", "  1Y"},
      {"DATE", "20260301"},    {"TIME", "7579C0"},   {"DNPREFIX", "        50        "},
      {"DOCNO", "         1"}, {"ACTCNT", "     0"}, {"ISMARK", " "},
      {"VERSTAMP", "     1"},
  };
  for (const auto& [name, text] : expected) EXPECT_EQ(field(*journal_, row, name), text) << name;
  EXPECT_EQ(field(*header_, state.header_row.row, "IDDOC"), "     6   ");
  EXPECT_EQ(field(*header_, state.header_row.row, "SP56"), "       15.25");
  ASSERT_EQ(lines_->row_count, 2u);
  EXPECT_EQ(field(*lines_, 0, "LINENO"), "   1");
  EXPECT_EQ(field(*lines_, 1, "LINENO"), "   2");
  EXPECT_EQ(field(*lines_, 1, "IDDOC"), "     6   ");
  // The allocator was loaded for the write and hands the identity out once.
  ASSERT_EQ(images_.size(), 4u);
  EXPECT_EQ(field(*images_[3], 0, "MAXID"), "     6   ");
  ASSERT_EQ(calls_.size(), 3u);
  EXPECT_FALSE(calls_[0].line);
  EXPECT_TRUE(calls_[1].line);
  EXPECT_EQ(calls_[2].changes, 1u);

  // The next document of the same write takes the next number and identity.
  const DocumentHeaderState next = create(u"2026-03-02");
  EXPECT_EQ(next.number, u"2");
  EXPECT_EQ(next.identity, "     7   ");
}

TEST_P(DocumentHeaderWriteTest, ANewDocumentTakesTheRequestedNumberOrTheNextFreeOne) {
  struct Case {
    const char* name;
    std::vector<std::string> numbers;
    std::u16string requested;
    std::u16string expected;
  };
  const Case cases[] = {
      {"empty number after 7, 0012 and A5", {"         7", "      0012", "A5"}, u"", u"13"},
      {"taken number", {"         7"}, u"7", u"8"},
      {"taken number left-aligned", {"7", "         3"}, u" 7 ", u"8"},
      {"free number", {"         7", "         3"}, u"5", u"5"},
      {"text number", {"         7"}, u"A-1", u"A-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<JournalFixtureRow> rows;
    for (size_t i = 0; i < c.numbers.size(); ++i) {
      rows.push_back(stored(test::fixture_identity(i + 1), c.numbers[i]));
    }
    // Another scope's larger numbers never count.
    rows.push_back(stored(test::fixture_identity(9), "        99", "        60        "));
    build(rows);
    EXPECT_EQ(create(u"2026-01-10", c.requested).number, c.expected);
  }
}

TEST_P(DocumentHeaderWriteTest, AChangedDocumentKeepsItsNumberUnlessAnotherRowHoldsIt) {
  build({stored("     1   ", "         3"), stored("     2   ", "         7"),
         stored("     3   ", "         7")});
  EXPECT_EQ(failure_of([&] { change(0, {number_change(7, u"7")}); }),
            "document number already exists in numerator");
  // Unchanged date and number: no scan, although rows 1 and 2 share their number.
  EXPECT_EQ(change(1, {}).number, u"7");
  EXPECT_EQ(change(0, {number_change(7, u"3")}).number, u"3");
  const DocumentHeaderState moved = change(0, {number_change(7, u"9")});
  EXPECT_EQ(moved.number, u"9");
  EXPECT_EQ(field(*journal_, 0, "DOCNO"), "         9");
  EXPECT_EQ(field(*journal_, 0, "VERSTAMP"), "     3");  // changed twice
}

TEST_P(DocumentHeaderWriteTest, YearlyNumberingStartsAgainInANewYear) {
  build({stored("     1   ", "         1", "        502024    "),
         stored("     2   ", "         2", "        502024    ")});
  const DocumentHeaderState next_year = create(u"2025-02-01");
  EXPECT_EQ(next_year.number, u"1");
  EXPECT_EQ(field(*journal_, next_year.journal_row.row, "DNPREFIX"), "        502025    ");
  EXPECT_EQ(create(u"2024-12-31").number, u"3");
  EXPECT_EQ(create(u"2025-06-01").number, u"2");
}

TEST_P(DocumentHeaderWriteTest, WrongDatesTimesPeriodsAndNumbersStopTheWrite) {
  struct Case {
    const char* name;
    std::string scope;
    std::u16string date;
    std::vector<FieldChange> changes;
    std::string failure;
  };
  const Case cases[] = {
      {"29 February 2023", "        50        ", u"2023-02-29", {}, "document date is invalid"},
      {"year 0", "        50        ", u"0000-05-01", {}, "document date is invalid"},
      {"31 December 9999", "        50        ", u"9999-12-31", {}, "document date is invalid"},
      {"short date", "        50        ", u"2024031", {}, "document date is invalid"},
      {"24 o'clock",
       "        50        ",
       u"2024-02-29",
       {number_change(9, u"24:00:00")},
       "document time is invalid"},
      {"minute 60",
       "        50        ",
       u"2024-02-29",
       {number_change(9, u"12:60:00")},
       "document time is invalid"},
      {"five-character period",
       "        5020245   ",
       u"2024-02-29",
       {},
       "document numerator period shape is unsupported"},
      {"period with letters",
       "        5020AB    ",
       u"2024-02-29",
       {},
       "document numerator period shape is unsupported"},
      {"twelve characters",
       "        50        ",
       u"2024-02-29",
       {number_change(7, u"123456789012")},
       "document number exceeds metadata width;logical=10;physical=10;bytes=12;characters=12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build({stored("     1   ", "         1", c.scope)});
    DocumentWriteRequest request;
    request.kind_id = u"50";
    request.header_changes = c.changes;
    DocumentHeaderState state;
    state.date = c.date;
    EXPECT_EQ(failure_of([&] {
                write_document_header(context_, request, kind_, *header_, lines_.get(), state, {});
              }),
              c.failure);
  }
  build({});
  DocumentWriteRequest request;
  request.kind_id = u"50";
  request.header_changes = {number_change(9, u"23.59.59")};
  DocumentHeaderState state;
  state.date = u"2024-02-29";
  write_document_header(context_, request, kind_, *header_, lines_.get(), state, {});
  EXPECT_EQ(field(*journal_, state.journal_row.row, "TIME"), "EAEAY8");
}

TEST_P(DocumentHeaderWriteTest, TheIdentityCounterPassesTheJournalsIdentitiesOfTheSameSuffix) {
  build({stored("    2A   ", "         1"), stored("    9Z XY", "         2")}, "    1Z   ");
  EXPECT_EQ(create(u"2026-01-10").identity, "    2B   ");

  build({}, "     5   ");
  DocumentWriteRequest request;
  request.kind_id = u"50";
  request.reserved_identity = make_dbf_identity("    XY   ");
  DocumentHeaderState state;
  state.date = u"2026-01-10";
  write_document_header(context_, request, kind_, *header_, lines_.get(), state,
                        {.use_reserved_identity = true});
  EXPECT_EQ(state.identity, "    XY   ");
  EXPECT_EQ(images_.size(), 3u);  // the allocator was never needed

  for (const std::u16string& reserved : {std::u16string(u"dbf-id:2020"), std::u16string(u"x")}) {
    DocumentHeaderState other;
    other.date = u"2026-01-10";
    request.reserved_identity = reserved;
    EXPECT_EQ(failure_of([&] {
                write_document_header(context_, request, kind_, *header_, lines_.get(), other,
                                      {.use_reserved_identity = true});
              }),
              "reserved document identity is invalid");
  }
}

TEST_P(DocumentHeaderWriteTest, FewerLinesDeleteTheRestAndLaterLinesReuseThem) {
  build({stored("     1   ", "         1")}, "     5   ",
        {{"     1   ", "3", "1.000", "3.00"},
         {"     1   ", "1", "1.000", "1.00"},
         {"     1   ", "2", "1.000", "2.00"}});
  change(0, {}, {{attribute_change(u"56", u"4.5")}});
  // The row of line 1 keeps the document's only line; the other two are deleted.
  EXPECT_EQ(field(*lines_, 1, "LINENO"), "   1");
  EXPECT_EQ(field(*lines_, 1, "SP56"), "        4.50");
  EXPECT_TRUE(lines_->is_row_deleted(0, false));
  EXPECT_TRUE(lines_->is_row_deleted(2, false));
  EXPECT_EQ(field(*header_, 0, "SP56"), "        4.50");

  const DocumentHeaderState added = create(
      u"2026-01-11", u"", {{attribute_change(u"56", u"1")}, {attribute_change(u"56", u"2")}});
  EXPECT_EQ(lines_->row_count, 3u);  // both lines took the deleted rows
  EXPECT_EQ(field(*lines_, 0, "IDDOC"), added.identity);
  EXPECT_EQ(field(*lines_, 2, "IDDOC"), added.identity);
  EXPECT_FALSE(lines_->is_row_deleted(0, false));
}

INSTANTIATE_TEST_SUITE_P(Lookups, DocumentHeaderWriteTest,
                         ::testing::Values(JournalLookup::index_when_available,
                                           JournalLookup::row_scan));

TEST(CatalogAllocatorRowTest, AnAllocatorRowIsFoundOrMadeForAnEmptyCatalog) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> allocator;
    bool populated;
    std::string failure;
    std::string max_id;  // of the row returned
  };
  const Case cases[] = {
      {"existing row", {{"   0", "     9 AB"}, {"  K", "    12   "}}, true, "", "    12   "},
      {"new row", {{"   0", "     9 AB"}}, false, "", "     0 AB"},
      {"populated catalog",
       {{"   0", "     9 AB"}},
       true,
       "catalog ID allocator is missing for populated catalog",
       ""},
      {"no database row", {{"  Q", "     9 AB"}}, false, "database ID allocator is missing", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    std::vector<std::pair<std::string, std::string>> rows = c.allocator;
    for (auto& row : rows) row.first = test::right_aligned(row.first, 4);
    test::write_allocator_table(dir.path(), rows);
    test::write_document_tables(
        dir.path(),
        c.populated ? std::vector<std::string>{"     1   "} : std::vector<std::string>{}, {});
    auto allocator =
        own_document_storage::parse_dbf_record_layout(test::wide(dir.path() / "1SUIDCTL.DBF"));
    auto catalog =
        own_document_storage::parse_dbf_record_layout(test::wide(dir.path() / "DH50.DBF"));
    try {
      const uint32_t row = ensure_catalog_id_allocator_row(*allocator, "   K", *catalog);
      EXPECT_EQ(c.failure, "");
      EXPECT_EQ(test::text(allocator->field_bytes(row, "TYPEID", false)), "   K");
      EXPECT_EQ(test::text(allocator->field_bytes(row, "MAXID", false)), c.max_id);
    } catch (const std::exception& failure) {
      EXPECT_EQ(failure.what(), c.failure);
    }
  }
}

}  // namespace
}  // namespace pelmora77::data
