#include "metadata/md/read_file_bytes.h"

#include <gtest/gtest.h>

#include <stdexcept>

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

}  // namespace
}  // namespace pelmora77
