// Reference integrity of a permanent document delete: which bindings are scanned, how stored
// reference texts are read, the refusals of both passes over a small base built here, and the
// delete committed through storage images with the re-check as the transaction's check, also
// when another thread writes a referring line between the pre-check and the commit.
#include "data/dbf/writes/deletes/document_reference_integrity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data/dbf/bindings/binding_registry.h"
#include "metadata/model/application_model.h"
#include "storage/images/commit/storage_image_commit.h"
#include "storage/images/data_dictionary_map.h"
#include "storage/images/dbf_storage_image.h"
#include "storage/transaction/file_transaction.h"
#include "tests/storage/cdx/cdx_fixture.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

namespace fs = std::filesystem;
using own_document_storage::DocumentDeleteRejected;
using test::DbfRowSpec;
using test::DbfSpec;
using test::wide;

// Document kind 100 is "  2S" in storage; the document being deleted is 1, another one 2.
constexpr const char* kRefIntKind = "  2S";
constexpr const char* kRefIntDeleted = "     1   ";
constexpr const char* kRefIntOther = "     2   ";
constexpr const char* kRefIntUnsupported = "document-delete-reference-integrity-unavailable";

std::string refint_composite(const std::string& kind, const std::string& object) {
  return "O1" + kind + object + std::string(8, ' ');
}

struct RefIntOutcome {
  std::string code;
  std::string message;
};

template <typename Call>
RefIntOutcome refint_outcome_of(Call&& call) {
  try {
    call();
  } catch (const DocumentDeleteRejected& rejected) {
    return {rejected.code, rejected.what()};
  } catch (const std::exception& failure) {
    return {"error", failure.what()};
  }
  return {};
}

BindingEntry refint_binding(int32_t kind_code, const std::u16string& object,
                            const std::u16string& id, const std::u16string& type,
                            const std::u16string& detail_1 = {},
                            const std::u16string& detail_2 = {}) {
  BindingEntry entry;
  entry.object_kind_code = kind_code;
  entry.owner_code = kind_code;
  entry.identity = object;
  entry.field = field::LogicalFieldRef::attribute_field(id);
  entry.storage_kind = kind_code == binding_kind::constant ? storage_kind::constant_route
                                                           : storage_kind::attribute_column;
  entry.column = kind_code == binding_kind::constant ? u"" : u"SP" + id;
  entry.type_text = type;
  entry.type_detail_1 = detail_1;
  entry.type_detail_2 = detail_2;
  entry.confirmed = true;
  return entry;
}

// The configuration: a header attribute of kind 100 (9 characters), a line attribute of any
// document (13), a composite line attribute (23 with its type tag), a catalog attribute holding
// catalog elements, a document constant and a number constant, and two subconto kinds: one of
// documents of kind 100 (storage id "  32") and one of catalog elements ("  33").
std::vector<BindingEntry> refint_bindings() {
  return {refint_binding(1, u"100", u"101", u"O", u"100", u"document"),
          refint_binding(2, u"100", u"102", u"O"),
          refint_binding(2, u"100", u"103", u"U"),
          refint_binding(0, u"7", u"104", u"B", u"8", u"catalog"),
          refint_binding(binding_kind::constant, u"105", u"105", u"O", u"100"),
          refint_binding(binding_kind::constant, u"106", u"106", u"N")};
}

application::ApplicationModel refint_model() {
  application::ApplicationModel model;
  application::SubcontoKindDefinition documents;
  documents.id = u"110";
  documents.type_code = u"O";
  documents.aggregate_type = u"100";
  application::SubcontoKindDefinition elements;
  elements.id = u"111";
  elements.type_code = u"B";
  model.accounting.subconto_kinds = {documents, elements};
  return model;
}

struct RefIntTables {
  DbfSpec journal;
  DbfSpec header;
  DbfSpec lines;
  DbfSpec catalog;
  DbfSpec crdoc;
  DbfSpec constants;
  DbfSpec entries;
};

RefIntTables refint_clean_tables() {
  RefIntTables tables;
  tables.journal.fields = {{"IDDOC", 'C', 9}, {"IDDOCDEF", 'C', 4}};
  tables.journal.rows = {{false, {kRefIntDeleted, kRefIntKind}},
                         {false, {kRefIntOther, kRefIntKind}}};
  // The deleted document names itself in its own header row: that goes away with it.
  tables.header.fields = {{"IDDOC", 'C', 9}, {"SP101", 'C', 9}};
  tables.header.rows = {{false, {kRefIntDeleted, kRefIntDeleted}},
                        {false, {kRefIntOther, "     0   "}}};
  tables.lines.fields = {{"IDDOC", 'C', 9},
                         {"LINENO", 'N', 4},
                         {"SP102", 'C', 13},
                         {"SP103", 'C', 23},
                         {"TSP103", 'C', 3}};
  tables.lines.rows = {{false, {kRefIntOther, "1", "   0     0   ", "", ""}}};
  // A catalog element whose ID text equals the deleted document's IDDOC.
  tables.catalog.fields = {{"ID", 'C', 9}, {"SP104", 'C', 9}};
  tables.catalog.rows = {{false, {"     4   ", kRefIntDeleted}}};
  tables.crdoc.fields = {{"PARENTVAL", 'C', 23}, {"CHILDID", 'C', 9}};
  tables.constants.fields = {
      {"OBJID", 'C', 9}, {"ID", 'C', 4}, {"DATE", 'D', 8}, {"VALUE", 'C', 23}, {"DOCID", 'C', 9}};
  tables.constants.rows = {{false, {"     0   ", "  2X", "", "12", "     0   "}}};
  tables.entries.fields = {{"DOCID", 'C', 9},
                           {"VDTSC0", 'C', 4},
                           {"DTSC0", 'C', 13},
                           {"VKTSC0", 'C', 4},
                           {"KTSC0", 'C', 13}};
  tables.entries.rows = {
      {false, {kRefIntOther, "   0", std::string(13, ' '), "   0", std::string(13, ' ')}}};
  return tables;
}

// Writes the table and, keyed by IDDOC, its index.
void refint_write_indexed(const fs::path& folder, const std::string& name, const DbfSpec& spec) {
  fs::remove(folder / (name + ".CDX"));  // a case before this one wrote it
  test::write_dbf(folder / (name + ".DBF"), spec);
  std::vector<database::CdxLeafEntry> entries;
  uint32_t record = 0;
  for (const DbfRowSpec& row : spec.rows)
    entries.push_back({test::cdx_key(row.values[0]), ++record});
  std::sort(entries.begin(), entries.end(), [](const auto& left, const auto& right) {
    return left.key != right.key ? left.key < right.key : left.record < right.record;
  });
  test::write_cdx_fixture(folder, name + ".CDX", {test::tag_spec("IDDOC", "IDDOC", 9)},
                          {{"IDDOC", entries}});
  fs::remove(folder / (name + ".CDX.template.cdx"));
}

void refint_write_base(const fs::path& folder, const RefIntTables& tables) {
  refint_write_indexed(folder, "1SJOURN", tables.journal);
  refint_write_indexed(folder, "DT100", tables.lines);
  test::write_dbf(folder / "DH100.DBF", tables.header);
  test::write_dbf(folder / "SC7.DBF", tables.catalog);
  test::write_dbf(folder / "1SCRDOC.DBF", tables.crdoc);
  test::write_dbf(folder / "1SCONST.DBF", tables.constants);
  test::write_dbf(folder / "1SENTRY.DBF", tables.entries);
}

class RefIntBaseTest : public ::testing::Test {
 protected:
  DataDictionaryMap dictionary() const {
    DataDictionaryMap map;
    map.catalog_tables[u"7"] = wide(dir_ / "SC7.DBF");
    map.document_tables[u"100"] = wide(dir_ / "DH100.DBF");
    map.document_line_tables[u"100"] = wide(dir_ / "DT100.DBF");
    map.journal_table = wide(dir_ / "1SJOURN.DBF");
    return map;
  }
  DocumentDeleteRecheck plan() const {
    const std::vector<BindingEntry> entries = refint_bindings();
    return plan_document_delete_checks(dictionary(), entries, refint_model(), wide(dir_.path()),
                                       u"100", kRefIntKind, kRefIntDeleted);
  }
  // The re-check alone, inside a transaction over the plan's tables that is never committed.
  RefIntOutcome recheck_outcome(const DocumentDeleteRecheck& checks) {
    return refint_outcome_of([&] {
      database::FileTransaction transaction(wide(dir_.path()), checks.targets(),
                                            database::CommitMode::logical,
                                            database::LockMode::shared);
      checks(transaction);
    });
  }

  test::TempDir dir_;
};

TEST(DocumentReferenceTexts, MatchByWidthByteForByte) {
  const struct {
    std::string text;
    size_t width;
    bool matches;
  } cases[] = {
      {kRefIntDeleted, 9, true},
      {"    1    ", 9, false},  // other padding
      {kRefIntOther, 9, false},
      {std::string(kRefIntKind) + kRefIntDeleted, 13, true},
      {std::string("  2T") + kRefIntDeleted, 13, false},
      {std::string(kRefIntKind) + kRefIntDeleted + " ", 13, false},
      {refint_composite(kRefIntKind, kRefIntDeleted), 23, true},
      {"B1" + refint_composite(kRefIntKind, kRefIntDeleted).substr(2), 23, false},
      {"O2" + refint_composite(kRefIntKind, kRefIntDeleted).substr(2), 23, false},
      {refint_composite(kRefIntKind, kRefIntOther), 23, false},
      {"", 23, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reference_text_matches(c.text, c.width, kRefIntKind, kRefIntDeleted), c.matches)
        << "'" << c.text << "' width " << c.width;
  }
  const RefIntOutcome refused = refint_outcome_of(
      [] { reference_text_matches("          ", 10, kRefIntKind, kRefIntDeleted); });
  EXPECT_EQ(refused.code, kRefIntUnsupported);
  EXPECT_EQ(refused.message, "document reference storage width is unsupported");
}

TEST(DocumentReferenceBindings, ScanDocumentAndCompositeColumnsOnly) {
  BindingEntry unconfirmed = refint_binding(1, u"100", u"1", u"O");
  unconfirmed.confirmed = false;
  BindingEntry outside = refint_binding(1, u"100", u"2", u"O");
  outside.storage_kind = storage_kind::outside_row;
  BindingEntry no_column = refint_binding(1, u"100", u"3", u"O");
  no_column.column.clear();
  const struct {
    const char* name;
    BindingEntry entry;
    bool scanned;
  } cases[] = {
      {"same kind", refint_binding(1, u"100", u"4", u"O", u"100", u"document"), true},
      {"russian word", refint_binding(1, u"100", u"5", u"Документ", u"100"), true},
      {"any document", refint_binding(1, u"100", u"6", u"O"), true},
      {"kind in detail", refint_binding(1, u"100", u"7", u"", u"", u"Document"), true},
      {"other kind", refint_binding(1, u"100", u"8", u"O", u"200", u"document"), false},
      {"designation", refint_binding(1, u"100", u"9", u"O", u"Документ.Счет"), true},
      {"composite", refint_binding(2, u"100", u"10", u"U"), true},
      {"composite word", refint_binding(2, u"100", u"11", u"Неопределённый"), true},
      {"catalog", refint_binding(0, u"7", u"12", u"B", u"100", u"catalog"), false},
      {"number", refint_binding(0, u"7", u"13", u"N"), false},
      {"unconfirmed", unconfirmed, false},
      {"outside the row", outside, false},
      {"no column", no_column, false},
      {"constant route", refint_binding(binding_kind::constant, u"14", u"14", u"O"), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(binding_may_reference_document_kind(c.entry, u"100"), c.scanned) << c.name;
  }
}

TEST(DocumentReferenceBindings, LocationsFollowTheBindingsOnceEach) {
  DataDictionaryMap map;
  map.catalog_tables[u"7"] = u"C:/base/SC7.DBF";
  map.document_tables[u"100"] = u"C:/base/DH100.DBF";
  map.document_line_tables[u"100"] = u"C:/base/DT100.DBF";
  map.journal_table = u"C:/base/1SJOURN.DBF";
  std::vector<BindingEntry> entries = refint_bindings();
  entries.push_back(refint_binding(2, u"100", u"102", u"O"));  // the same column again
  entries.push_back(refint_binding(3, u"", u"120", u"O"));
  entries.push_back(refint_binding(0, u"7", u"121", u"U"));
  EXPECT_EQ(collect_document_reference_locations(map, entries, u"100"),
            (std::vector<DocumentReferenceLocation>{{u"C:/base/DH100.DBF", "SP101", 1},
                                                    {u"C:/base/DT100.DBF", "SP102", 2},
                                                    {u"C:/base/DT100.DBF", "SP103", 2},
                                                    {u"C:/base/1SJOURN.DBF", "SP120", 3},
                                                    {u"C:/base/SC7.DBF", "SP121", 0}}));
  EXPECT_EQ(collect_constant_reference_ids(entries, u"100"),
            (std::vector<std::string>{"105", "121"}));
  EXPECT_EQ(collect_document_subconto_kind_ids(refint_model(), u"100"),
            std::vector<std::string>{"110"});

  BindingEntry enumeration = refint_binding(2, u"100", u"130", u"U");
  enumeration.object_kind_code = binding_kind::enumeration;
  const RefIntOutcome physical = refint_outcome_of([&] {
    collect_document_reference_locations(map, {&enumeration, 1}, u"100");
  });
  EXPECT_EQ(physical.code, kRefIntUnsupported);
  EXPECT_EQ(physical.message, "document reference owner has no confirmed physical scan");
  const BindingEntry unmapped = refint_binding(2, u"300", u"131", u"O");
  EXPECT_EQ(refint_outcome_of([&] {
              collect_document_reference_locations(map, {&unmapped, 1}, u"100");
            }).message,
            "document reference storage is not mapped");
  map.journal_table.clear();
  const BindingEntry journal = refint_binding(3, u"", u"132", u"O");
  EXPECT_EQ(refint_outcome_of([&] {
              collect_document_reference_locations(map, {&journal, 1}, u"100");
            }).message,
            "document reference storage is not mapped");
}

// The pre-check message of a reference, and what the re-check says of the same reference.
std::string refint_recheck_message(const std::string& message) {
  for (const auto& [from, to] : std::map<std::string, std::string>{
           {"document has an incoming reference;",
            "document gained an incoming reference before commit;"},
           {"document has an incoming 1SCRDOC reference",
            "document gained an incoming 1SCRDOC reference before commit"}}) {
    if (message.rfind(from, 0) == 0) return to + message.substr(from.size());
  }
  return message;
}

TEST_F(RefIntBaseTest, BothPassesRefuseWhatStillPointsAtTheDocument) {
  const std::string referenced = "document-delete-referenced";
  const std::string line_of_other = kRefIntOther;
  const struct {
    const char* name;
    std::function<void(RefIntTables&)> change;
    std::string code;
    std::string message;
  } cases[] = {
      {"nothing points at it", [](RefIntTables&) {}, "", ""},
      {"another header names it",
       [](RefIntTables& t) { t.header.rows[1].values[1] = kRefIntDeleted; }, referenced,
       "document has an incoming reference;table=DH100.DBF;field=SP101"},
      {"a deleted header row names it",
       [](RefIntTables& t) {
         t.header.rows.push_back({true, {"     3   ", kRefIntDeleted}});
       },
       "", ""},
      {"a line names kind and document",
       [](RefIntTables& t) {
         t.lines.rows[0].values[2] = std::string(kRefIntKind) + kRefIntDeleted;
       },
       referenced, "document has an incoming reference;table=DT100.DBF;field=SP102"},
      {"a line of the document itself",
       [](RefIntTables& t) {
         t.lines.rows.push_back(
             {false, {kRefIntDeleted, "1", std::string(kRefIntKind) + kRefIntDeleted, "", ""}});
       },
       "", ""},
      {"a composite line column names it",
       [](RefIntTables& t) {
         t.lines.rows[0].values[3] = refint_composite(kRefIntKind, kRefIntDeleted);
         t.lines.rows[0].values[4] = "0";
       },
       referenced, "document has an incoming reference;table=DT100.DBF;field=SP103"},
      {"a composite column names another kind",
       [](RefIntTables& t) {
         t.lines.rows[0].values[3] = refint_composite("  2T", kRefIntDeleted);
       },
       "", ""},
      {"a selection criterion names it",
       [&](RefIntTables& t) {
         t.crdoc.rows.push_back(
             {false, {refint_composite(kRefIntKind, kRefIntDeleted), line_of_other}});
       },
       referenced, "document has an incoming 1SCRDOC reference"},
      {"its own selection criterion",
       [](RefIntTables& t) {
         t.crdoc.rows.push_back(
             {false, {refint_composite(kRefIntKind, kRefIntDeleted), kRefIntDeleted}});
       },
       "", ""},
      {"a deleted selection criterion",
       [&](RefIntTables& t) {
         t.crdoc.rows.push_back(
             {true, {refint_composite(kRefIntKind, kRefIntDeleted), line_of_other}});
       },
       "", ""},
      {"a document constant holds it",
       [](RefIntTables& t) {
         t.constants.rows.push_back(
             {false, {"     0   ", "  2X", "", kRefIntDeleted, "     0   "}});
       },
       referenced, "document has an incoming reference;table=1SCONST.DBF;field=VALUE"},
      {"a number constant with the same text",
       [](RefIntTables& t) {
         t.constants.rows.push_back(
             {false, {"     0   ", "  2Y", "", kRefIntDeleted, "     0   "}});
       },
       "", ""},
      {"a periodic value the document set",
       [](RefIntTables& t) {
         t.constants.rows.push_back(
             {false, {"     0   ", "  2X", "", kRefIntDeleted, kRefIntDeleted}});
       },
       "", ""},
      {"a subconto of any kind names it",
       [](RefIntTables& t) {
         t.entries.rows[0].values[4] = std::string(kRefIntKind) + kRefIntDeleted;
       },
       referenced, "document has an incoming reference;table=1SENTRY.DBF;field=KTSC0"},
      {"a document subconto names it",
       [](RefIntTables& t) {
         t.entries.rows[0].values[1] = "  32";
         t.entries.rows[0].values[2] = std::string(kRefIntDeleted) + "    ";
       },
       referenced, "document has an incoming reference;table=1SENTRY.DBF;field=DTSC0"},
      {"a catalog subconto with the same id",
       [](RefIntTables& t) {
         t.entries.rows[0].values[1] = "  33";
         t.entries.rows[0].values[2] = std::string(kRefIntDeleted) + "    ";
       },
       "", ""},
      {"its own postings",
       [](RefIntTables& t) {
         t.entries.rows.push_back({false,
                                   {kRefIntDeleted, "  32", std::string(kRefIntDeleted) + "    ",
                                    "   0", std::string(13, ' ')}});
       },
       "", ""},
      {"a reference column of width 10", [](RefIntTables& t) { t.header.fields[1].length = 10; },
       kRefIntUnsupported, "document reference field width is unsupported"},
      {"a reference column that is numeric",
       [](RefIntTables& t) {
         t.header.fields[1].type = 'N';
         t.header.rows[0].values[1] = "1";
         t.header.rows[1].values[1] = "2";
       },
       kRefIntUnsupported, "document reference field is not a confirmed character column"},
      {"a header table without IDDOC", [](RefIntTables& t) { t.header.fields[0].name = "IDDOK"; },
       kRefIntUnsupported, "document reference owner has no IDDOC field"},
      {"1SCRDOC with a short PARENTVAL", [](RefIntTables& t) { t.crdoc.fields[0].length = 22; },
       kRefIntUnsupported, "1SCRDOC schema is not confirmed"},
      {"1SCONST without DOCID", [](RefIntTables& t) { t.constants.fields[4].name = "DOCNO"; },
       kRefIntUnsupported, "1SCONST schema is not confirmed"},
      {"1SENTRY subconto value without its kind",
       [](RefIntTables& t) { t.entries.fields[3].name = "VKTSCX"; }, kRefIntUnsupported,
       "1SENTRY schema is not confirmed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RefIntTables tables = refint_clean_tables();
    c.change(tables);
    refint_write_base(dir_.path(), tables);
    const DocumentDeleteRecheck checks = plan();
    const RefIntOutcome before = refint_outcome_of([&] { check_document_references(checks); });
    EXPECT_EQ(before.code, c.code);
    EXPECT_EQ(before.message, c.message);
    const RefIntOutcome at_commit = recheck_outcome(checks);
    EXPECT_EQ(at_commit.code, c.code);
    EXPECT_EQ(at_commit.message, refint_recheck_message(c.message));
  }
}

// An attribute common to all documents lives in the journal: a document (or composite) one is
// scanned there, in both passes, even though its binding names the header table.
TEST_F(RefIntBaseTest, CommonDocumentAttributesAreScannedInTheJournal) {
  std::vector<BindingEntry> entries = refint_bindings();
  entries.push_back(refint_binding(1, u"100", u"107", u"O"));
  application::ApplicationModel model = refint_model();
  application::MetadataParameter common;
  common.id = u"107";
  common.type_code = u"O";
  model.common_attributes.push_back(common);
  for (const bool referenced : {false, true}) {
    SCOPED_TRACE(referenced);
    RefIntTables tables = refint_clean_tables();
    tables.journal.fields.push_back({"SP107", 'C', 9});
    tables.journal.rows[0].values.push_back(kRefIntDeleted);  // its own row does not count
    tables.journal.rows[1].values.push_back(referenced ? kRefIntDeleted : "     0   ");
    refint_write_base(dir_.path(), tables);
    const DocumentDeleteRecheck checks = plan_document_delete_checks(
        dictionary(), entries, model, wide(dir_.path()), u"100", kRefIntKind, kRefIntDeleted);
    const std::string message =
        referenced ? "document has an incoming reference;table=1SJOURN.DBF;field=SP107" : "";
    const RefIntOutcome before = refint_outcome_of([&] { check_document_references(checks); });
    EXPECT_EQ(before.message, message);
    EXPECT_EQ(recheck_outcome(checks).message, refint_recheck_message(message));
  }
}

TEST_F(RefIntBaseTest, ServiceTablesThatAreAbsentPassAndAreNotLocked) {
  refint_write_base(dir_.path(), refint_clean_tables());
  for (const char* name : {"1SCRDOC.DBF", "1SCONST.DBF", "1SENTRY.DBF"}) fs::remove(dir_ / name);
  const DocumentDeleteRecheck checks = plan();
  EXPECT_EQ(checks.targets(),
            (std::vector<std::u16string>{wide(dir_ / "DH100.DBF"), wide(dir_ / "DT100.DBF")}));
  EXPECT_EQ(refint_outcome_of([&] { check_document_references(checks); }).message, "");
  EXPECT_EQ(recheck_outcome(checks).message, "");
}

TEST_F(RefIntBaseTest, LockedReadsSeeStagedRowsAndRefuseRowsPastTheFile) {
  RefIntTables tables = refint_clean_tables();
  refint_write_base(dir_.path(), tables);
  const std::u16string header = wide(dir_ / "DH100.DBF");
  database::FileTransaction transaction(wide(dir_.path()), {header}, database::CommitMode::logical,
                                        database::LockMode::shared);
  const LockedTableLayout layout = read_locked_table_layout(transaction, header);
  ASSERT_EQ(layout.table.record_count, 2u);
  EXPECT_EQ(read_locked_field_text(transaction, layout, 1, 1), "     0   ");
  EXPECT_EQ(refint_outcome_of([&] { read_locked_field_text(transaction, layout, 2, 1); }).message,
            "DBF row outside aggregate");

  // Stage the second row's reference: the locked read sees it before anything is written.
  const uint64_t field_offset =
      layout.table.header_length + uint64_t{layout.table.record_length} + layout.field_offsets[1];
  database::DeltaJournal delta;
  delta.original_size = fs::file_size(dir_ / "DH100.DBF");
  delta.intended_size = delta.original_size;
  delta.patches.push_back({field_offset, test::bytes("     0   "), test::bytes(kRefIntDeleted)});
  transaction.stage_delta(header, delta);
  EXPECT_EQ(read_locked_field_text(transaction, layout, 1, 1), kRefIntDeleted);

  // A header that claims a row the file does not hold.
  LockedTableLayout longer = layout;
  longer.table.record_count = 3;
  const RefIntOutcome past =
      refint_outcome_of([&] { read_locked_field_text(transaction, longer, 2, 1); });
  EXPECT_EQ(past.code, kRefIntUnsupported);
  EXPECT_EQ(past.message, "locked document reference row is invalid");
}

TEST_F(RefIntBaseTest, RowBelongsToDocumentByIddocOfDocumentTables) {
  RefIntTables tables = refint_clean_tables();
  refint_write_base(dir_.path(), tables);
  std::unique_ptr<own_document_storage::Image> header =
      own_document_storage::parse_dbf_record_layout(wide(dir_ / "DH100.DBF"));
  EXPECT_TRUE(row_belongs_to_document(*header, 0, 1, kRefIntDeleted));
  EXPECT_FALSE(row_belongs_to_document(*header, 1, 1, kRefIntDeleted));
  EXPECT_FALSE(row_belongs_to_document(*header, 0, 0, kRefIntDeleted));
  std::unique_ptr<own_document_storage::Image> catalog =
      own_document_storage::parse_dbf_record_layout(wide(dir_ / "SC7.DBF"));
  EXPECT_EQ(
      refint_outcome_of([&] { row_belongs_to_document(*catalog, 0, 2, kRefIntDeleted); }).message,
      "document reference owner has no IDDOC field");
}

// The delete as the document writer commits it: the journal row marked deleted, the re-check as
// the transaction's check over the tables it must lock.
class RefIntDeleteTest : public RefIntBaseTest {
 protected:
  void delete_document(const DocumentDeleteRecheck& checks) {
    std::unique_ptr<own_document_storage::Image> journal =
        own_document_storage::parse_dbf_record_layout(wide(dir_ / "1SJOURN.DBF"));
    journal->mark_row_deleted(0);
    StorageCommitRequest request;
    request.extra_targets = checks.targets();
    request.callback = checks;
    commit_storage_images(wide(dir_.path()), {journal.get()}, std::move(request));
  }
  bool journal_row_deleted() const {
    std::unique_ptr<own_document_storage::Image> journal =
        own_document_storage::parse_dbf_record_layout(wide(dir_ / "1SJOURN.DBF"));
    return journal->is_row_deleted(0, true);
  }
  // Another session's line of document 3 naming the deleted document, committed by itself.
  void write_referring_line() {
    std::unique_ptr<own_document_storage::Image> lines =
        own_document_storage::parse_dbf_record_layout(wide(dir_ / "DT100.DBF"));
    const uint32_t row = lines->append_row();
    lines->write_field(row, "IDDOC", "     3   ");
    lines->write_field(row, "SP102", std::string(kRefIntKind) + kRefIntDeleted);
    commit_storage_images(wide(dir_.path()), {lines.get()});
  }
};

TEST_F(RefIntDeleteTest, ADocumentNobodyPointsAtIsDeleted) {
  refint_write_base(dir_.path(), refint_clean_tables());
  const DocumentDeleteRecheck checks = plan();
  check_document_references(checks);
  delete_document(checks);
  EXPECT_TRUE(journal_row_deleted());
}

TEST_F(RefIntDeleteTest, ALineOfAnotherDocumentRefusesTheDeleteBeforeAnythingIsPrepared) {
  RefIntTables tables = refint_clean_tables();
  tables.lines.rows[0].values[2] = std::string(kRefIntKind) + kRefIntDeleted;
  refint_write_base(dir_.path(), tables);
  const RefIntOutcome refused = refint_outcome_of([&] { check_document_references(plan()); });
  EXPECT_EQ(refused.code, "document-delete-referenced");
  EXPECT_EQ(refused.message, "document has an incoming reference;table=DT100.DBF;field=SP102");
  EXPECT_FALSE(journal_row_deleted());
}

TEST_F(RefIntDeleteTest, ALineWrittenByAnotherThreadAfterThePrecheckAbortsTheCommit) {
  refint_write_base(dir_.path(), refint_clean_tables());
  const DocumentDeleteRecheck checks = plan();
  check_document_references(checks);
  std::string writer_failure;
  std::thread other_session(
      [&] { writer_failure = test::error_of([&] { write_referring_line(); }); });
  other_session.join();
  ASSERT_EQ(writer_failure, "");
  const RefIntOutcome refused = refint_outcome_of([&] { delete_document(checks); });
  EXPECT_EQ(refused.code, "document-delete-referenced");
  EXPECT_EQ(refused.message,
            "document gained an incoming reference before commit;table=DT100.DBF;field=SP102");
  EXPECT_FALSE(journal_row_deleted());
}

}  // namespace
}  // namespace pelmora77::data
