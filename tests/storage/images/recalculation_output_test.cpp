#include "storage/images/recalculation_output.h"

#include <gtest/gtest.h>

#include "platform/fault_injection.h"
#include "storage/images/accounting_rebuild_workspace.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

// A writer whose output holds a 32-byte header and 100 records of 3 bytes.
RecalculationTemplateWriter filled_writer(const std::filesystem::path& path) {
  RecalculationTemplateWriter writer;
  platform::FileOpenOptions options;
  options.access = platform::FileAccess::read_write;
  options.disposition = platform::FileDisposition::create_always;
  EXPECT_TRUE(writer.output.open(path.u16string(), options));
  const std::string bytes = std::string(32, '\0') + std::string(100 * 3, 'r');
  uint32_t done = 0;
  EXPECT_TRUE(writer.output.write(bytes.data(), static_cast<uint32_t>(bytes.size()), &done));
  writer.counter = 100;
  return writer;
}

TEST(RecalculationOutput, EndMarkAndRecordCount) {
  test::TempDir dir;
  RecalculationTemplateWriter writer = filled_writer(dir / "totals.dbf");
  close_recalculation_output(writer);
  const std::string bytes = test::read_file(dir / "totals.dbf");
  ASSERT_EQ(bytes.size(), 32u + 300u + 1u);
  EXPECT_EQ(bytes.back(), '\x1A');
  EXPECT_EQ(bytes.substr(4, 4), std::string("\x64\0\0\0", 4));
  EXPECT_EQ(bytes.substr(32, 300), std::string(300, 'r'));
}

TEST(RecalculationOutput, AStreamThatFailedIsReported) {
  RecalculationTemplateWriter never_opened;
  EXPECT_EQ(test::error_of([&] { close_recalculation_output(never_opened); }),
            "accounting-recalculation-output-close-failed");
}

// The output goes through the platform's files, so a device that fails or writes nothing is seen.
TEST(RecalculationOutput, AFailedOrEmptyWriteIsReported) {
  for (const uint32_t code : {5u, platform::fault::nothing_written}) {
    test::TempDir dir;
    RecalculationTemplateWriter writer = filled_writer(dir / "totals.dbf");
    platform::fault::FaultPlan plan(
        platform::fault::operation_bit(platform::fault::Operation::write), 1, code);
    EXPECT_EQ(test::error_of([&] { close_recalculation_output(writer); }),
              "accounting-recalculation-output-close-failed")
        << code;
    EXPECT_FALSE(writer.output.is_open());
  }
}

}  // namespace
}  // namespace pelmora77::data
