#include "metadata/md/read_file_bytes.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/fault_injection.h"
#include "platform/text_conversion.h"
#include "tests/support/temp_dir.h"

namespace pelmora77 {
namespace {

TEST(ReadFileBytes, ReadsWholeFilesAndNamesTheMissingOne) {
  test::TempDir dir;
  const std::string content(200000, '\x7F');
  test::write_file(dir / "data.bin", content);
  test::write_file(dir / "empty.bin", "");
  const auto bytes = source::read_file_bytes(dir / "data.bin");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content);
  EXPECT_TRUE(source::read_file_bytes(dir / "empty.bin").empty());
  const auto missing = dir / u"нет.bin";
  try {
    source::read_file_bytes(missing);
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()),
              "cannot read: " + platform::utf16_to_utf8(missing.u16string()));
  }
}

// A read that fails after the file was opened is a failure, never a shorter file.
TEST(ReadFileBytes, AFailedReadIsAFailureNotAShorterFile) {
  test::TempDir dir;
  test::write_file(dir / "data.bin", std::string(5000, 'x'));
  platform::fault::FaultPlan plan(platform::fault::operation_bit(platform::fault::Operation::read),
                                  1, 5);
  try {
    source::read_file_bytes(dir / "data.bin");
    FAIL() << "a failed read gave bytes";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()),
              "cannot read: " + platform::utf16_to_utf8((dir / "data.bin").u16string()));
  }
  EXPECT_EQ(plan.failures(), 1u);
}

}  // namespace
}  // namespace pelmora77
