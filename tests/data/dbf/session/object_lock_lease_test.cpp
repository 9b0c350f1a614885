#include "data/dbf/session/object_lock_lease.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

platform::OsFile open_file(const std::u16string& path) {
  platform::OsFile file;
  platform::FileOpenOptions options;
  options.access = platform::FileAccess::read_write;
  options.disposition = platform::FileDisposition::open_always;
  EXPECT_TRUE(file.open(path, options));
  return file;
}

TEST(ObjectLockLease, HoldsItsByteUntilReleasedOrDestroyed) {
  test::TempDir dir;
  const std::u16string path = test::wide(dir / "SC20.DBF");
  test::write_file(dir / "SC20.DBF", std::string(64, ' '));
  platform::OsFile handle = open_file(path);
  ASSERT_TRUE(handle.lock_range(12, 1, true));
  auto lease = std::make_unique<DbfObjectLockLease>(std::move(handle), 12);
  platform::OsFile other = open_file(path);
  EXPECT_FALSE(other.lock_range(12, 1, true));
  const ObjectLockReleaseResult released = lease->release();
  EXPECT_TRUE(released.ok);
  EXPECT_EQ(released.code, u"object-lock-released");
  EXPECT_FALSE(lease->valid());
  EXPECT_EQ(lease->release().code, u"object-lock-already-released");
  EXPECT_TRUE(lease->release().ok);
  ASSERT_TRUE(other.lock_range(12, 1, true));
  ASSERT_TRUE(other.unlock_range(12, 1));

  platform::OsFile second = open_file(path);
  ASSERT_TRUE(second.lock_range(13, 1, true));
  { DbfObjectLockLease destroyed(std::move(second), 13); }
  EXPECT_TRUE(other.lock_range(13, 1, true));
}

}  // namespace
}  // namespace pelmora77::data
