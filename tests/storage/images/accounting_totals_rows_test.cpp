#include "storage/images/accounting_totals_rows.h"

#include <gtest/gtest.h>

#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using own_document_storage::Image;
using test::error_of;
using test::TempDir;
using test::wide;

const std::string kBlankValue(13, ' ');

AccountingTotalsRow period(const std::string& date) {
  AccountingTotalsRow row;
  row.date = date;
  return row;
}

PostingSideView posting_side() {
  PostingSideView side;
  side.account = "     A41";
  side.subconto_kinds = {"  12", "  13", "   0"};
  side.subconto_values = {"     1ABC   ", "     2DEF    ", kBlankValue};
  side.subconto_flags = {"1", "0", " 1"};
  side.flags = "5";
  return side;
}

TEST(AccountingTotalsRows, RowsAreBuiltFromAPostingSide) {
  const PostingSideView side = posting_side();
  const AccountingTotalsRow blank = blank_totals_row(period("20240101"), side);
  EXPECT_EQ(blank.date, "20240101");
  EXPECT_EQ(blank.account, "     A41");
  EXPECT_EQ(blank.currency, "     0   ");
  EXPECT_EQ(blank.kind, "4");
  EXPECT_EQ(blank.flags, "5");
  EXPECT_EQ(blank.subconto_kinds, (std::array<std::string, 3>{"   0", "   0", "   0"}));
  EXPECT_EQ(blank.subconto_values,
            (std::array<std::string, 3>{kBlankValue, kBlankValue, kBlankValue}));
  EXPECT_EQ(blank.subconto_flags, (std::array<std::string, 3>{"0", "0", "0"}));

  const AccountingTotalsRow plain = totals_row_from_posting(period("20240101"), side, '1');
  EXPECT_EQ(plain.kind, "1");
  EXPECT_EQ(plain.subconto_values[0], "     1ABC   ");
  EXPECT_EQ(plain.subconto_kinds[1], "  13");
  EXPECT_EQ(plain.subconto_flags[2], " 1");

  // Only a flag of exactly "1" blanks its value; " 1" and "01" do not.
  PostingSideView flagged = side;
  flagged.subconto_flags = {"1", "01", " 1"};
  flagged.subconto_values[2] = "     3GHI    ";
  const AccountingTotalsRow masked = masked_totals_row(period("20240101"), flagged, '1');
  EXPECT_EQ(masked.subconto_values,
            (std::array<std::string, 3>{kBlankValue, "     2DEF    ", "     3GHI    "}));
}

TEST(AccountingTotalsRows, AnOwnedSideGivesItsFlagsDigitUnlessItsAccountIsBlank) {
  OwnedAccountSide side;
  side.subconto_kinds = {"  12", "   0", "   0"};
  side.texts = {"     1ABC    ", kBlankValue, kBlankValue, "1", "0", "0"};
  side.account_flags = {true, false, true};
  struct Case {
    const char* account;
    const char* flags;
  };
  for (const Case& c :
       {Case{"     A41", "5"}, Case{"        ", "0"}, Case{"       0", "0"}, Case{"", "0"}}) {
    side.account = c.account;
    EXPECT_EQ(totals_row_from_posting(period("20240101"), side, '1').flags, c.flags) << c.account;
  }
  side.account = "     A41";
  const AccountingTotalsRow masked = masked_totals_row(period("20240101"), side, '2');
  EXPECT_EQ(masked.subconto_values[0], kBlankValue);
  EXPECT_EQ(masked.subconto_flags[0], "1");
  EXPECT_EQ(blank_totals_row(period("20240101"), side).flags, "5");
}

TEST(AccountingTotalsRows, InterningStoresEachDistinctRowOnce) {
  AccountingTotalsState state;
  const PostingSideView side = posting_side();
  const AccountingTotalsRow row = totals_row_from_posting(period("20240101"), side, '1');
  AccountingTotalsRow other = row;
  other.subconto_values[1] = "     2DEG    ";
  EXPECT_EQ(intern_totals_row(state, row), 0u);
  EXPECT_EQ(intern_totals_row(state, other), 1u);
  EXPECT_EQ(intern_totals_row(state, row), 0u);
  EXPECT_EQ(state.rows.size(), 2u);
  EXPECT_EQ(state.written, (std::vector<bool>{false, false}));
  EXPECT_EQ(
      totals_row_text_key(row),
      "20240101     A41     0   15  12     1ABC   1  13     2DEF    0   0" + kBlankValue + " 1");
}

// Records every call of the totals writer as text.
struct RecordingOperations : AccountingTotalsOperations {
  std::vector<std::string> calls;
  uint32_t totals_row_record(Image&, uint32_t row, AccountingTotalsState&) override {
    return 100 + row;
  }
  void add_totals_column(Image&, uint32_t record, uint32_t column_index,
                         std::string_view column_name, const value::Decimal& amount,
                         AccountingTotalsState&) override {
    calls.push_back(std::to_string(record) + " " + std::to_string(column_index) + " " +
                    std::string(column_name) + " " + value::format_decimal(amount));
  }
  void record_totals_change(AccountingTotalsState&, uint32_t row, bool first_period,
                            uint32_t value_kind, bool debit,
                            const value::Decimal& amount) override {
    calls.push_back("deferred " + std::to_string(row) + (first_period ? " first " : " later ") +
                    std::to_string(value_kind) + (debit ? " debit " : " credit ") +
                    value::format_decimal(amount));
  }
};

value::Decimal decimal(const std::string& text) {
  value::Decimal number;
  EXPECT_TRUE(value::parse_decimal(text.data(), text.size(), number));
  return number;
}

TEST(AccountingTotalsPeriodShape, SpreadsAnAmountOverTheLaterPeriods) {
  struct Case {
    const char* name;
    uint32_t first;
    uint32_t kind;
    bool debit;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"credit in the second of four periods",
       1,
       0,
       false,
       {"101 2 OBKT1 100", "102 0 SD -100", "103 0 SD -100"}},
      {"debit in the second of four periods",
       1,
       0,
       true,
       {"101 1 OBDT1 100", "102 0 SD 100", "103 0 SD 100"}},
      {"third value kind, credit, last period", 3, 2, false, {"103 6 OBKT3 100"}},
      {"second value kind, debit, first period",
       0,
       1,
       true,
       {"100 3 OBDT2 100", "101 0 SD 100", "102 0 SD 100", "103 0 SD 100"}},
  };
  Image totals;
  for (const Case& c : cases) {
    RecordingOperations operations;
    AccountingTotalsState state;
    state.operations = &operations;
    accounting_totals_period_shape(totals, std::vector<uint32_t>{0, 1, 2, 3}, c.first, c.kind,
                                   c.debit, decimal("100"), state);
    EXPECT_EQ(operations.calls, c.calls) << c.name;
  }
}

TEST(AccountingTotalsPeriodShape, RefusesShapesItCannotSpread) {
  Image totals;
  RecordingOperations operations;
  AccountingTotalsState state;
  state.operations = &operations;
  const std::vector<uint32_t> periods{0, 1};
  for (const auto& [rows, first, kind] : {std::tuple{periods, 0u, 3u}, std::tuple{periods, 2u, 0u},
                                          std::tuple{std::vector<uint32_t>{}, 0u, 0u}}) {
    EXPECT_EQ(error_of([&] {
                accounting_totals_period_shape(totals, rows, first, kind, true, decimal("1"),
                                               state);
              }),
              "accounting totals period shape unsupported");
  }
  EXPECT_TRUE(operations.calls.empty());
}

TEST(AccountingTotalsPeriodShape, DeferredModeRecordsTheChangesWhileRecordingIsOn) {
  Image totals;
  RecordingOperations operations;
  AccountingTotalsState state;
  state.operations = &operations;
  state.deferred = true;
  const std::vector<AccountingTotalsRow> periods = {period("20240101"), period("20240201"),
                                                    period("20240301")};
  accounting_totals_period_shape(totals, periods, 1, 1, false, decimal("5.5"), state);
  EXPECT_EQ(operations.calls, (std::vector<std::string>{"deferred 0 first 1 credit 5.5",
                                                        "deferred 1 later 1 credit 5.5"}));
  EXPECT_EQ(state.rows.size(), 2u);  // the periods reached were interned
  state.recording = false;
  operations.calls.clear();
  accounting_totals_period_shape(totals, periods, 0, 0, true, decimal("1"), state);
  EXPECT_TRUE(operations.calls.empty());
}

TEST(TotalsTableLayout, FindsEveryColumnOrNamesTheMissingOne) {
  TempDir dir;
  test::DbfSpec spec;
  spec.fields = {{"DATE", 'D', 8}, {"ACCID", 'C', 9}, {"CURRID", 'C', 9}, {"KIND", 'C', 1},
                 {"SC0", 'C', 13}, {"SC1", 'C', 13},  {"SC2", 'C', 13},   {"VSC0", 'C', 4},
                 {"VSC1", 'C', 4}, {"VSC2", 'C', 4},  {"OSC0", 'C', 1},   {"OSC1", 'C', 1},
                 {"OSC2", 'C', 1}, {"SD", 'N', 15, 2}};
  test::write_dbf(dir / "1SBKTTL.DBF", spec);
  const std::unique_ptr<Image> image =
      own_document_storage::parse_dbf_record_layout(wide(dir / "1SBKTTL.DBF"));
  std::optional<TotalsTableLayout> slot;
  read_totals_table_layout(*image, slot);
  ASSERT_TRUE(slot);
  EXPECT_EQ(slot->account.index, 1);
  EXPECT_EQ(slot->account.offset, 9);
  EXPECT_EQ(slot->account.width, 9);
  EXPECT_FALSE(slot->account.numeric);
  EXPECT_EQ(slot->subconto_values[2].index, 6);
  EXPECT_EQ(slot->subconto_kinds[0].offset, 1 + 8 + 9 + 9 + 1 + 39);
  EXPECT_EQ(slot->subconto_flags[2].index, 12);

  spec.fields.erase(spec.fields.begin() + 11);  // OSC1
  test::write_dbf(dir / "OTHER.DBF", spec);
  const std::unique_ptr<Image> other =
      own_document_storage::parse_dbf_record_layout(wide(dir / "OTHER.DBF"));
  EXPECT_EQ(error_of([&] { read_totals_table_layout(*other, slot); }), "missing DBF field: OSC1");
  EXPECT_FALSE(slot);
}

TEST(PostingRowSelection, CountsLiveRowsWhoseActiveFieldIsOneSpace) {
  TempDir dir;
  test::DbfSpec spec;
  spec.fields = {{"DOCID", 'C', 9}, {"ACTIVE", 'C', 1}};
  spec.rows = {{false, {"1", " "}},
               {false, {"2", "1"}},
               {true, {"3", " "}},
               {false, {"4", " "}},
               {false, {"5", "*"}}};
  test::write_dbf(dir / "1SENTRY.DBF", spec);
  const std::unique_ptr<Image> image =
      own_document_storage::parse_dbf_record_layout(wide(dir / "1SENTRY.DBF"));
  std::vector<uint32_t> rows{4, 3, 2, 1, 0};
  EXPECT_EQ(*find_inactive_posting_row(rows, *image), 4u);
  select_active_posting_rows(rows, *image);
  EXPECT_EQ(rows, (std::vector<uint32_t>{3, 0}));
  EXPECT_EQ(find_inactive_posting_row(rows, *image), rows.end());

  // A row changed in the image counts by its new bytes.
  std::vector<uint8_t> changed(image->schema.record_length, ' ');
  changed[image->field_offsets[1]] = '1';
  image->overlay[3] = changed;
  select_active_posting_rows(rows, *image);
  EXPECT_EQ(rows, (std::vector<uint32_t>{0}));
}

}  // namespace
}  // namespace pelmora77::data
