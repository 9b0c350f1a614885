#include "storage/images/recalculation_output.h"

#include <gtest/gtest.h>

#include "storage/images/accounting_rebuild_workspace.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

TEST(RecalculationOutput, EndMarkAndRecordCount) {
  test::TempDir dir;
  RecalculationTemplateWriter writer;
  writer.output.open(dir / "totals.dbf", std::ios::binary | std::ios::trunc);
  writer.output << std::string(32, '\0') << std::string(100 * 3, 'r');
  writer.counter = 100;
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

}  // namespace
}  // namespace pelmora77::data
