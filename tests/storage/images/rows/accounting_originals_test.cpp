// Original accounting rows of a posting: snapshots and key scopes, the check of the original
// entries against the chart of accounts, and the activity flag of entries.
#include "storage/images/rows/accounting_originals.h"

#include <gtest/gtest.h>

#include <map>

#include "storage/images/dbf_storage_image.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using own_document_storage::Image;
using test::error_of;
using test::TempDir;
using test::wide;

std::string originals_id(const std::string& text) {
  return std::string(9 - text.size(), ' ') + text;
}

// Document 1 has entries 0 (active, A41/A60), 1 (inactive, A50/0) and 3 (ACTIVE "?" counts as
// active, no accounts); entry 2 belongs to document 2. The chart holds A60 twice, first on a
// deleted row, and A41 with an object flag on its first subconto.
class AccountingOriginalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::DbfSpec header;
    header.fields = {{"DOCID", 'C', 9}, {"DOCNO", 'C', 5}};
    header.rows = {{false, {originals_id("1"), "00001"}}, {false, {originals_id("2"), "00002"}}};
    test::write_dbf(dir_ / "DH1.DBF", header);

    test::DbfSpec entries;
    entries.fields = {{"DOCID", 'C', 9},
                      {"ACTIVE", 'C', 1},
                      {"ACCDTID", 'C', 9},
                      {"ACCKTID", 'C', 9},
                      {"SUM", 'N', 10, 2}};
    entries.rows = {
        {false, {originals_id("1"), " ", originals_id("A41"), originals_id("A60"), "      1.00"}},
        {false, {originals_id("1"), "*", originals_id("A50"), originals_id("0"), "      2.00"}},
        {false, {originals_id("2"), " ", originals_id("A41"), originals_id("A50"), "      3.00"}},
        {false, {originals_id("1"), "?", "", originals_id("0"), "      4.00"}}};
    test::write_dbf(dir_ / "1SENTRY.DBF", entries);

    test::DbfSpec chart;
    chart.fields = {{"ID", 'C', 9},   {"SC0", 'C', 4},  {"SC1", 'C', 4}, {"SC2", 'C', 4},
                    {"OSC0", 'C', 1}, {"OSC1", 'C', 1}, {"OSC2", 'C', 1}};
    chart.rows = {{true, {originals_id("A60"), "   0", "   0", "   0", "0", "0", "0"}},
                  {false, {originals_id("A41"), "  12", "  13", "   0", "1", "0", "0"}},
                  {false, {originals_id("A50"), "   0", "   0", "   0", "0", "0", "0"}},
                  {false, {originals_id("A60"), "  13", "   0", "   0", "0", "0", "0"}}};
    test::write_dbf(dir_ / "1SACCS.DBF", chart);

    test::DbfSpec system;
    system.fields = {{"CURDATE", 'C', 8}};
    system.rows = {{false, {"20240131"}}};
    test::write_dbf(dir_ / "1SSYSTEM.DBF", system);
    system.rows.clear();
    test::write_dbf(dir_ / "EMPTYSYS.DBF", system);
  }

  std::unique_ptr<Image> open(const char* name) {
    return own_document_storage::parse_dbf_record_layout(wide(dir_ / name));
  }

  std::vector<RowSnapshot> entry_snapshots(Image& entries, std::vector<uint32_t> rows) {
    std::vector<RowSnapshot> snapshots;
    for (const uint32_t row : rows) capture_row_snapshot(snapshots, entries, row);
    return snapshots;
  }

  TempDir dir_;
};

TEST_F(AccountingOriginalsTest, TheAggregateKeepsEachRowWithItsFileOffsetAndTheDocumentScopes) {
  auto header = open("DH1.DBF");
  auto entries = open("1SENTRY.DBF");
  auto third = open("1SACCS.DBF");
  auto system = open("1SSYSTEM.DBF");
  const AggregateOriginals originals =
      capture_aggregate_originals(*header, *entries, third.get(), system.get(), {0, {0, 1, 3}, {2}},
                                  SystemRowCapture::include, originals_id("1"));

  struct Expected {
    Image* image;
    uint32_t row;
  } expected[] = {{header.get(), 0},  {entries.get(), 0}, {entries.get(), 1},
                  {entries.get(), 3}, {third.get(), 2},   {system.get(), 0}};
  ASSERT_EQ(originals.snapshots.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const RowSnapshot& snapshot = originals.snapshots[i];
    Image& image = *expected[i].image;
    EXPECT_EQ(snapshot.image, expected[i].image) << i;
    EXPECT_EQ(snapshot.file_offset,
              image.schema.header_length + uint64_t{expected[i].row} * image.record_width())
        << i;
    const auto committed = image.committed_row(expected[i].row);
    EXPECT_EQ(snapshot.bytes, std::vector<uint8_t>(committed.begin(), committed.end())) << i;
  }

  ASSERT_EQ(originals.key_scopes.size(), 2u);
  EXPECT_EQ(originals.key_scopes[0].table_path, header->path);
  EXPECT_EQ(originals.key_scopes[0].rows, std::vector<uint32_t>{0});
  EXPECT_EQ(originals.key_scopes[0].row_count, 2u);
  EXPECT_EQ(originals.key_scopes[1].table_path, entries->path);
  EXPECT_EQ(originals.key_scopes[1].rows, (std::vector<uint32_t>{0, 1, 3}));
  EXPECT_EQ(originals.key_scopes[1].record_length, entries->record_width());
  EXPECT_EQ(originals.key_scopes[1].document_id_offset, 1u);  // right after the delete flag
  EXPECT_EQ(originals.key_scopes[1].document_identity, originals_id("1"));
  EXPECT_EQ(originals.scope, accounting_scope_text(*header, *entries, originals_id("1")));
  EXPECT_NE(originals.scope, accounting_scope_text(*header, *entries, originals_id("2")));
}

TEST_F(AccountingOriginalsTest, AnAggregateThatCannotBeKeptWholeFails) {
  struct Case {
    const char* name;
    AggregateRows rows;
    const char* system;
    const char* header;
    std::string error;
  } cases[] = {
      {"an appended entry row", {0, {0, 4}, {}}, nullptr, "DH1.DBF", "DBF row outside aggregate"},
      {"a header row past the table",
       {2, {0}, {}},
       nullptr,
       "DH1.DBF",
       "DBF row outside aggregate"},
      {"an empty system table", {0, {0}, {}}, "EMPTYSYS.DBF", "DH1.DBF", "1SSYSTEM is empty"},
      {"a header without DOCID", {0, {0}, {}}, nullptr, "1SSYSTEM.DBF", "missing DBF field: DOCID"},
  };
  for (const Case& c : cases) {
    auto header = open(c.header);
    auto entries = open("1SENTRY.DBF");
    entries->append_row();
    std::unique_ptr<Image> system = c.system ? open(c.system) : nullptr;
    EXPECT_EQ(error_of([&] {
                capture_aggregate_originals(
                    *header, *entries, nullptr, system.get(), c.rows,
                    system ? SystemRowCapture::include : SystemRowCapture::skip, originals_id("1"));
              }),
              c.error)
        << c.name;
  }
}

TEST_F(AccountingOriginalsTest, TheCheckFindsTheAccountsOfTheSelectedEntriesInTheChart) {
  struct Case {
    const char* name;
    EntryActivity selected;
    std::vector<uint32_t> rows;
    bool selected_entries;
    std::map<std::string, uint32_t> chart_rows;
  } cases[] = {
      {"active entries", EntryActivity::active, {0, 1, 3}, true, {{"A41", 1}, {"A60", 3}}},
      {"inactive entries", EntryActivity::inactive, {0, 1, 3}, true, {{"A50", 2}}},
      {"no inactive entry", EntryActivity::inactive, {0, 3}, false, {}},
      {"an entry with blank and zero accounts", EntryActivity::active, {3}, true, {}},
  };
  for (const Case& c : cases) {
    auto entries = open("1SENTRY.DBF");
    auto chart = open("1SACCS.DBF");
    const auto originals = entry_snapshots(*entries, c.rows);
    const OriginalEntriesCheck check =
        check_original_entries(*entries, *chart, originals, c.selected, originals_id("1"));
    EXPECT_EQ(check.selected_entries, c.selected_entries) << c.name;
    std::map<std::string, uint32_t> chart_rows;
    for (const auto& [account, found] : check.accounts) chart_rows[account] = found.chart_row;
    EXPECT_EQ(chart_rows, c.chart_rows) << c.name;
  }
  auto entries = open("1SENTRY.DBF");
  auto chart = open("1SACCS.DBF");
  const auto check = check_original_entries(*entries, *chart, entry_snapshots(*entries, {0}),
                                            EntryActivity::active, originals_id("1"));
  const OwnedAccountSide& a41 = check.accounts.at("A41").record;
  EXPECT_EQ(a41.account, "A41");
  EXPECT_EQ(a41.subconto_kinds, (std::array<std::string, 3>{"  12", "  13", "   0"}));
  EXPECT_EQ(a41.account_flags, (std::array<bool, 3>{true, false, false}));
}

TEST_F(AccountingOriginalsTest, OriginalsThatDoNotBelongOrWhoseAccountIsGoneFail) {
  struct Case {
    const char* name;
    void (*damage)(std::vector<RowSnapshot>&, Image& chart);
    std::string error;
  } cases[] = {
      {"an entry of another document",
       [](std::vector<RowSnapshot>& originals, Image&) { originals[0].bytes[9] = '2'; },
       "transaction original validation failed"},
      {"a record of another width",
       [](std::vector<RowSnapshot>& originals, Image&) { originals[0].bytes.pop_back(); },
       "DBF record snapshot shape is invalid"},
      {"an account only on a deleted chart row",
       [](std::vector<RowSnapshot>&, Image& chart) { chart.mark_row_deleted(3); },
       "old accounting entry account is missing"},
  };
  for (const Case& c : cases) {
    auto entries = open("1SENTRY.DBF");
    auto chart = open("1SACCS.DBF");
    auto originals = entry_snapshots(*entries, {0});
    c.damage(originals, *chart);
    EXPECT_EQ(error_of([&] {
                check_original_entries(*entries, *chart, originals, EntryActivity::active,
                                       originals_id("1"));
              }),
              c.error)
        << c.name;
  }
}

class RecordingTotalsAdjuster : public EntryTotalsAdjuster {
 public:
  void add_entry_totals(Image&, uint32_t row) override {
    calls.push_back("+" + std::to_string(row));
  }
  void subtract_entry_totals(Image&, uint32_t row) override {
    calls.push_back("-" + std::to_string(row));
  }
  std::vector<std::string> calls;
};

TEST_F(AccountingOriginalsTest, OnlyEntriesThatChangeStateMoveTheTotalsAndTheFlag) {
  struct Case {
    const char* name;
    EntryActivity requested;
    EntryFlagWrite flag_write;
    std::vector<std::string> calls;
    std::vector<std::string> flags;  // ACTIVE of rows 0..3 afterwards
  } cases[] = {
      {"deactivate",
       EntryActivity::inactive,
       EntryFlagWrite::write,
       {"-0", "-3"},
       {"*", "*", " ", "*"}},
      {"activate", EntryActivity::active, EntryFlagWrite::write, {"+1"}, {" ", " ", " ", "?"}},
      {"deactivate, totals only",
       EntryActivity::inactive,
       EntryFlagWrite::leave_rows,
       {"-0", "-3"},
       {" ", "*", " ", "?"}},
  };
  for (const Case& c : cases) {
    auto entries = open("1SENTRY.DBF");
    RecordingTotalsAdjuster totals;
    const std::vector<uint32_t> rows = {0, 1, 3};
    set_entries_active(*entries, rows, c.requested, totals, c.flag_write);
    EXPECT_EQ(totals.calls, c.calls) << c.name;
    std::vector<std::string> flags;
    for (uint32_t row = 0; row < 4; ++row) {
      const auto bytes = entries->field_bytes(row, "ACTIVE", false);
      flags.emplace_back(bytes.begin(), bytes.end());
    }
    EXPECT_EQ(flags, c.flags) << c.name;
    EXPECT_EQ(entries->modified, c.flag_write == EntryFlagWrite::write) << c.name;
  }
}

class RecordingPreparedTotals : public PreparedEntryTotalsAdjuster {
 public:
  void adjust_side_totals(Image&, const PreparedActivityEntry& entry, const PostingSideView& side,
                          bool debit, EntryActivity requested) override {
    calls.push_back(std::string(requested == EntryActivity::active ? "+" : "-") +
                    std::to_string(entry.row) + (debit ? "D" : "K") + std::string(side.account));
  }
  std::vector<std::string> calls;
};

// Prepared entries carry no state test: the writer already chose them. Row 1 has an account
// without totals, so with the rows left unchanged nothing at all happens to it.
TEST_F(AccountingOriginalsTest, PreparedEntriesMoveTheTotalsOfBothSidesAndTheFlagWhenAsked) {
  struct Case {
    const char* name;
    EntryActivity requested;
    EntryFlagWrite flag_write;
    std::vector<std::string> calls;
    std::vector<std::string> flags;  // ACTIVE of rows 0..3 afterwards
  } cases[] = {
      {"deactivate",
       EntryActivity::inactive,
       EntryFlagWrite::write,
       {"-0DA41", "-0KA60"},
       {"*", "*", " ", "?"}},
      {"activate",
       EntryActivity::active,
       EntryFlagWrite::write,
       {"+0DA41", "+0KA60"},
       {" ", " ", " ", "?"}},
      {"activate, totals only",
       EntryActivity::active,
       EntryFlagWrite::leave_rows,
       {"+0DA41", "+0KA60"},
       {" ", "*", " ", "?"}},
  };
  for (const Case& c : cases) {
    auto entries = open("1SENTRY.DBF");
    PreparedActivityEntry with_totals;
    with_totals.row = 0;
    with_totals.debit.account = "A41";
    with_totals.credit.account = "A60";
    with_totals.account_keeps_totals = true;
    PreparedActivityEntry without_totals;
    without_totals.row = 1;
    const std::vector<PreparedActivityEntry> prepared = {with_totals, without_totals};
    RecordingPreparedTotals totals;
    set_entries_active(*entries, prepared, c.requested, totals, c.flag_write);
    EXPECT_EQ(totals.calls, c.calls) << c.name;
    std::vector<std::string> flags;
    for (uint32_t row = 0; row < 4; ++row) {
      const auto bytes = entries->field_bytes(row, "ACTIVE", false);
      flags.emplace_back(bytes.begin(), bytes.end());
    }
    EXPECT_EQ(flags, c.flags) << c.name;
    EXPECT_EQ(entries->modified, c.flag_write == EntryFlagWrite::write) << c.name;
  }
}

TEST_F(AccountingOriginalsTest, AChartRowWithAnOddObjectFlagIsRefused) {
  auto chart = open("1SACCS.DBF");
  chart->write_field(2, "OSC1", "2");
  EXPECT_EQ(error_of([&] { read_account_record(*chart, 2); }),
            "invalid account subconto object flag");
}

}  // namespace
}  // namespace pelmora77::data
