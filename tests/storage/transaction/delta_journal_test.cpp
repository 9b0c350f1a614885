#include "storage/transaction/delta_journal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/fault_injection.h"
#include "storage/transaction/journal_files.h"
#include "storage/transaction/system_failure.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::database {
namespace {

using test::bytes;

DeltaPatch patch(uint64_t offset, const std::string& original, const std::string& intended) {
  return DeltaPatch{offset, bytes(original), bytes(intended)};
}

std::string validation_message(const DeltaJournal& delta) {
  try {
    validate_delta(delta);
  } catch (const std::runtime_error& failure) {
    return failure.what();
  }
  return "valid";
}

TEST(DeltaJournal, ValidationRules) {
  const struct {
    DeltaJournal delta;
    const char* message;
  } cases[] = {
      {{10, 10, {}}, "valid"},
      {{10, 12, {patch(8, "ab", "abcd")}}, "valid"},
      {{10, 14, {patch(10, "", "wxyz")}}, "valid"},
      {{10, 6, {patch(6, "abcd", "")}}, "valid"},
      {{10, 6, {}}, "delta truncated tail has no undo bytes"},
      {{10, 6, {patch(6, "ab", "")}}, "delta truncated tail has no undo bytes"},
      {{10, 10, {patch(2, "ab", "xy"), patch(3, "b", "z")}},
       "delta patches overlap or exceed file bounds"},
      {{10, 10, {patch(2, "", "")}}, "delta patches overlap or exceed file bounds"},
      {{10, 10, {patch(9, "ab", "xy")}}, "delta patches overlap or exceed file bounds"},
      {{10, 14, {patch(10, "a", "wxyz")}}, "delta original/intended range invalid"},
      {{10, 12, {patch(8, "a", "abcd")}}, "delta original/intended range invalid"},
      {{10, 10, {patch(8, "ab", "abc")}}, "delta patches overlap or exceed file bounds"},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(validation_message(cases[i].delta), cases[i].message) << i;
}

TEST(DeltaJournal, CoalescesAdjacentEqualPatchesAndBoundedGrowth) {
  DeltaJournal equal{
      10, 10, {patch(0, "a", "x"), patch(1, "bc", "yz"), patch(3, "d", "w"), patch(5, "f", "v")}};
  coalesce_delta(equal);
  ASSERT_EQ(equal.patches.size(), 2u);
  EXPECT_EQ(equal.patches[0].original, bytes("abcd"));
  EXPECT_EQ(equal.patches[0].intended, bytes("xyzw"));

  const std::string big(1048000, 'q');
  DeltaJournal growing{4,
                       4 + 2 + big.size() + 1000,
                       {patch(2, "cd", "CDEF"), patch(6, "", big),
                        patch(6 + big.size(), "", std::string(1000, 'r'))}};
  coalesce_delta(growing);
  ASSERT_EQ(growing.patches.size(), 2u);
  EXPECT_EQ(growing.patches[0].intended.size(), 4 + big.size());
  validate_delta(growing);
}

TEST(DeltaJournal, FileFormRoundTripsAndRejectsDamage) {
  const DeltaJournal delta{6, 8, {patch(1, "bc", "XY"), patch(5, "f", "FGH")}};
  std::vector<uint8_t> form;
  append_delta_journal(form, delta);
  const DeltaJournal back = parse_delta_journal(form.data(), form.size());
  EXPECT_EQ(back.intended_size, 8u);
  EXPECT_EQ(back.patches[1].intended, bytes("FGH"));

  const auto message = [](std::vector<uint8_t> data) -> std::string {
    try {
      parse_delta_journal(data.data(), data.size());
    } catch (const std::runtime_error& failure) {
      return failure.what();
    }
    return "valid";
  };
  std::vector<uint8_t> header_only(form.begin(), form.begin() + 32);
  EXPECT_EQ(message(header_only), "invalid delta journal count");
  EXPECT_EQ(message(bytes("PMDELTA2")), "invalid delta journal magic");
  EXPECT_EQ(message(std::vector<uint8_t>(form.begin(), form.begin() + 20)),
            "truncated delta journal");
  std::vector<uint8_t> longer = form;
  longer.push_back(0);
  EXPECT_EQ(message(longer), "unexpected delta journal suffix");
  std::vector<uint8_t> extent = form;
  extent[32 + 8] = 200;  // first patch's original length runs past the end
  EXPECT_EQ(message(extent), "invalid delta journal extent");
}

TEST(DeltaJournal, BundleRoundTripsAndRejectsDamage) {
  const DeltaJournal first{4, 4, {patch(0, "ab", "xy")}};
  const DeltaJournal second{2, 3, {patch(2, "", "z")}};
  const std::vector<uint8_t> bundle = build_delta_bundle({{0, &first}, {3, &second}});
  const DeltaBundle read = parse_delta_bundle(bundle.data(), bundle.size());
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read.at(3).patches[0].intended, bytes("z"));
  EXPECT_THROW(build_delta_bundle({{0, nullptr}}), std::runtime_error);

  const auto message = [](const std::vector<uint8_t>& data) -> std::string {
    try {
      parse_delta_bundle(data.data(), data.size());
    } catch (const std::runtime_error& failure) {
      return failure.what();
    }
    return "valid";
  };
  EXPECT_EQ(message(std::vector<uint8_t>(bundle.begin(), bundle.begin() + 15)),
            "invalid packed delta journal magic");
  EXPECT_EQ(message(build_delta_bundle({{1, &first}, {1, &second}})),
            "duplicate packed delta journal slot");
  std::vector<uint8_t> count = bundle;
  count[8] = 0xFF;
  EXPECT_EQ(message(count), "invalid packed delta journal count");
  std::vector<uint8_t> longer = bundle;
  longer.push_back(1);
  EXPECT_EQ(message(longer), "unexpected packed delta journal suffix");
}

class DeltaOnFile : public ::testing::Test {
 protected:
  platform::OsFile open(const std::string& content) {
    test::write_file(dir_ / "file.bin", content);
    platform::OsFile file;
    platform::FileOpenOptions options;
    options.access = platform::FileAccess::read_write;
    EXPECT_TRUE(file.open(from_fs_path(dir_ / "file.bin"), options));
    return file;
  }
  std::string content() { return test::read_file(dir_ / "file.bin"); }
  test::TempDir dir_;
};

TEST_F(DeltaOnFile, RedoThenUndoRestoresBothSidesForGrowthAndShrink) {
  const DeltaJournal grow{6, 9, {patch(1, "bc", "XY"), patch(5, "f", "FGHI")}};
  platform::OsFile file = open("abcdef");
  validate_delta_originals(file, grow);
  apply_delta(file, grow, {.undo = false, .sync = true});
  EXPECT_EQ(content(), "aXYdeFGHI");
  apply_delta(file, grow, {.undo = true, .sync = false});
  EXPECT_EQ(content(), "abcdef");

  const DeltaJournal shrink{6, 3, {patch(0, "a", "Z"), patch(3, "def", "")}};
  apply_delta(file, shrink, {.undo = false, .sync = false});
  EXPECT_EQ(content(), "Zbc");
  apply_delta(file, shrink, {.undo = true, .sync = false});
  EXPECT_EQ(content(), "abcdef");
}

// A patch write that the system reports as 0 bytes written is the delta's system failure, as a
// failed write is; a copy of whole files keeps its own "short transaction write".
TEST_F(DeltaOnFile, AWriteOfNothingIsADeltaWriteFailure) {
  namespace fault = platform::fault;
  platform::OsFile file = open("abcdef");
  const DeltaJournal delta{6, 6, {patch(1, "bc", "XY")}};
  {
    fault::FaultPlan plan(fault::operation_bit(fault::Operation::write), 1, fault::nothing_written);
    EXPECT_EQ(test::error_of([&] { apply_delta(file, delta, {.undo = false, .sync = false}); }),
              "delta write failed: 0");
  }
  {
    fault::FaultPlan plan(fault::operation_bit(fault::Operation::write), 1, 5);
    EXPECT_EQ(test::error_of([&] { apply_delta(file, delta, {.undo = false, .sync = false}); }),
              "delta write failed: 5");
  }
  fault::FaultPlan plan(fault::operation_bit(fault::Operation::write), 1, fault::nothing_written);
  const uint8_t byte = 'x';
  EXPECT_EQ(test::error_of([&] { write_all(file, &byte, 1, "WriteFile"); }),
            "short transaction write");
}

TEST_F(DeltaOnFile, OriginalCheckAndRangeReads) {
  platform::OsFile file = open("abcdef");
  EXPECT_THROW(validate_delta_originals(file, DeltaJournal{6, 6, {patch(1, "xx", "yy")}}),
               std::runtime_error);
  EXPECT_THROW(validate_delta_originals(file, DeltaJournal{5, 5, {}}), std::runtime_error);
  std::vector<uint8_t> out;
  read_range_into(file, 2, 3, out);
  EXPECT_EQ(out, bytes("cde"));
  try {
    read_range_into(file, uint64_t{1} << 63, 1, out);
    FAIL();
  } catch (const std::runtime_error& failure) {
    EXPECT_STREQ(failure.what(), "delta offset overflow");
  }
  EXPECT_THROW(read_range_into(file, 4, 10, out), std::runtime_error);
  EXPECT_EQ(read_whole_file(file), bytes("abcdef"));
}

// A length must be refused before the buffer is sized from it: cut down to size_t it would leave
// a small buffer that the read then overruns.
TEST_F(DeltaOnFile, RangeReadRefusesLengthsNoBufferCanHold) {
  platform::OsFile file = open("abcdef");
  struct Case {
    uint64_t offset, length;
  };
  std::vector<Case> cases = {
      {0, UINT64_MAX}, {2, UINT64_MAX - 1}, {(uint64_t{1} << 63) - 1, (uint64_t{1} << 63) + 1}};
  if (sizeof(size_t) < sizeof(uint64_t)) cases.push_back({0, (uint64_t{1} << 32) + 3});
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    try {
      read_range_into(file, c.offset, c.length, out);
      ADD_FAILURE() << c.offset << "+" << c.length;
    } catch (const std::exception& failure) {
      EXPECT_STREQ(failure.what(), "delta read range overflow") << c.offset << "+" << c.length;
    }
    EXPECT_TRUE(out.empty());
  }
}

}  // namespace
}  // namespace pelmora77::database
