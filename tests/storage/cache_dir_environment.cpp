// Points the equality and row-order caches of the whole storage test run at a fresh folder, so
// that tests never read or leave cache files in the user's own cache folder.
#include <gtest/gtest.h>

#include <memory>

#include "platform/environment.h"
#include "tests/support/temp_dir.h"

namespace pelmora77::database {
namespace {

class CacheDirEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    dir_ = std::make_unique<test::TempDir>();
    platform::set_environment_variable(u"PELMORA77_CACHE_DIR", dir_->path().u16string());
  }
  void TearDown() override {
    platform::set_environment_variable(u"PELMORA77_CACHE_DIR", std::nullopt);
    dir_.reset();
  }

 private:
  std::unique_ptr<test::TempDir> dir_;
};

[[maybe_unused]] ::testing::Environment* const kCacheDir =
    ::testing::AddGlobalTestEnvironment(new CacheDirEnvironment);

}  // namespace
}  // namespace pelmora77::database
