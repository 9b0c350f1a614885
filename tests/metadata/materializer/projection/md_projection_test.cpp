// The read-only projection cache of a base's 1Zu7.MD: a first open writes the tree and its
// marker, a later open of the same content reuses it, another content gets its own folder,
// incomplete or foreign folders are never used and are rebuilt, two processes build one folder
// once, and a process killed at any file call leaves nothing a later open would use.
#include "metadata/materializer/projection/md_projection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "metadata/md/md_payload.h"
#include "platform/child_process.h"
#include "platform/environment.h"
#include "platform/process_info.h"
#include "platform/text_conversion.h"
#include "tests/metadata/materializer/demo_configuration_md.h"
#include "tests/support/links.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::configuration_materializer {
namespace {

namespace fs = std::filesystem;

std::string utf8(const std::u16string& text) { return platform::utf16_to_utf8(text); }

// Every open of a test sees its own user temporary folder, so caches of tests never meet.
class MdProjection : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(base_);
    fs::create_directories(user_temp_);
    write_md(test::demo_configuration_file());
    for (const char16_t* name : {u"TMPDIR", u"TMP", u"TEMP"}) {
      saved_.emplace_back(name, platform::get_environment_variable(name));
      platform::set_environment_variable(name, test::wide(user_temp_));
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) platform::set_environment_variable(name, value);
  }

  void write_md(const std::vector<uint8_t>& bytes) {
    test::write_file(base_ / "1Zu7.MD", std::string(bytes.begin(), bytes.end()));
  }
  std::string digest() const { return sha256_hex(test::file_bytes(base_ / "1Zu7.MD")); }
  fs::path cache_root() const { return user_temp_ / "Pelmora77"; }
  fs::path cache_folder() const { return cache_root() / (".trial-r4-md-view-v20-" + digest()); }
  ProjectionResult open() {
    ProjectionResult result;
    open_md_projection(result, test::wide(base_), nullptr, false);
    return result;
  }

  test::TempDir temp_;
  const fs::path base_ = temp_ / "base";
  const fs::path user_temp_ = temp_ / "user-temp";
  std::vector<std::pair<const char16_t*, std::optional<std::u16string>>> saved_;
};

TEST_F(MdProjection, FirstOpenWritesTheTreeSecondReusesItChangedContentGetsItsOwn) {
  const ProjectionResult first = open();
  ASSERT_TRUE(first.ok) << utf8(first.message);
  EXPECT_EQ(first.status, u"ok");
  EXPECT_EQ(first.message, u"Read-only MD resource projection cache is ready.");
  EXPECT_EQ(first.sha256, digest());
  const std::string hex = digest();
  EXPECT_EQ(first.source_label, u"MD:" + std::u16string(hex.begin(), hex.end()));
  EXPECT_EQ(fs::path(first.projection_root), cache_folder());
  EXPECT_FALSE(first.manifest.empty());
  EXPECT_FALSE(first.stats.cache_hit);
  EXPECT_EQ(first.stats.md_read_count, 1u);
  EXPECT_EQ(first.stats.cfb_parse_count, 1u);
  EXPECT_GT(first.stats.planned_files, 0u);
  ASSERT_NE(first.model, nullptr);
  EXPECT_NE(first.model->find_object(u"catalog", u"20"), nullptr);
  EXPECT_TRUE(fs::is_regular_file(fs::path(first.src_root) / fs::u8path("ОбъектыМетаданных.txt")));
  const std::string marker = "pelmora77-trial-r4-md-view-v20:" + digest() + "\r\n";
  EXPECT_EQ(test::file_bytes(cache_folder() / ".pelmora77-md-projection-cache"),
            std::vector<uint8_t>(marker.begin(), marker.end()));

  const ProjectionResult second = open();
  ASSERT_TRUE(second.ok) << utf8(second.message);
  EXPECT_EQ(second.status, u"cache-hit");
  EXPECT_TRUE(second.stats.cache_hit);
  EXPECT_TRUE(second.manifest.empty());
  EXPECT_EQ(second.projection_root, first.projection_root);
  EXPECT_EQ(second.stats.candidate_write_count, 0u);
  ASSERT_NE(second.model, nullptr);
  EXPECT_EQ(second.model->objects, first.model->objects);

  // Releasing a complete cache keeps it for the next open.
  EXPECT_TRUE(release_md_projection(second.projection_root));
  EXPECT_TRUE(fs::is_directory(cache_folder()));

  write_md(test::demo_configuration_file(1));
  const ProjectionResult changed = open();
  ASSERT_TRUE(changed.ok) << utf8(changed.message);
  EXPECT_EQ(changed.status, u"ok");
  EXPECT_NE(changed.projection_root, first.projection_root);
  EXPECT_TRUE(fs::is_directory(first.projection_root));  // another digest's folder stays
}

TEST_F(MdProjection, AFolderWithoutItsExactMarkerIsNeverUsedAndIsRebuilt) {
  ASSERT_TRUE(open().ok);
  const fs::path marker = cache_folder() / ".pelmora77-md-projection-cache";
  const std::string good = "pelmora77-trial-r4-md-view-v20:" + digest() + "\r\n";
  const std::string other(64, 'a');
  const struct {
    const char* title;
    std::optional<std::string> marker;
  } cases[] = {
      {"no marker", std::nullopt},
      {"another digest", "pelmora77-trial-r4-md-view-v20:" + other + "\r\n"},
      {"an extra byte", good + "x"},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.title);
    fs::remove(marker);
    if (item.marker) test::write_file(marker, *item.marker);
    test::write_file(cache_folder() / "Src" / "leftover.txt", "x");
    EXPECT_FALSE(is_valid_projection_cache(test::wide(cache_folder()), digest()));
    const ProjectionResult result = open();
    ASSERT_TRUE(result.ok) << utf8(result.message);
    EXPECT_EQ(result.status, u"ok");
    EXPECT_FALSE(fs::exists(cache_folder() / "Src" / "leftover.txt"));
    EXPECT_EQ(test::file_bytes(marker), std::vector<uint8_t>(good.begin(), good.end()));
  }
  std::string upper = digest();
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper != digest()) {
    EXPECT_FALSE(is_valid_projection_cache(test::wide(cache_folder()), upper));
  }
  EXPECT_TRUE(is_valid_projection_cache(test::wide(cache_folder()), digest()));
}

TEST_F(MdProjection, FailuresAreStatusesAndLeaveNoFolderBehind) {
  std::atomic<bool> cancel{true};
  ProjectionResult cancelled;
  open_md_projection(cancelled, test::wide(base_), &cancel, false);
  EXPECT_FALSE(cancelled.ok);
  EXPECT_EQ(cancelled.status, u"cancelled");
  EXPECT_EQ(cancelled.message, u"Создание Src отменено до публикации.");
  EXPECT_FALSE(fs::exists(cache_root()));  // nothing was touched

  ProjectionResult missing;
  open_md_projection(missing, test::wide(temp_ / "no-such-base"), nullptr, false);
  EXPECT_EQ(missing.status, u"database_invalid");

  fs::create_directories(temp_ / "empty-base");
  ProjectionResult no_md;
  open_md_projection(no_md, test::wide(temp_ / "empty-base"), nullptr, false);
  EXPECT_EQ(no_md.status, u"md_open_failed");

  write_md(std::vector<uint8_t>(1024, 0x41));
  const ProjectionResult garbage = open();
  EXPECT_EQ(garbage.status, u"cfb_rejected");
  EXPECT_EQ(utf8(garbage.message).rfind("1Zu7.MD compound storage was rejected: ", 0), 0u);
  EXPECT_EQ(garbage.model, nullptr);
  EXPECT_TRUE(garbage.sha256.empty());
}

TEST_F(MdProjection, ReleaseRemovesOnlyIncompleteFoldersDirectlyUnderTheCacheRoot) {
  EXPECT_TRUE(release_md_projection(u""));
  ASSERT_TRUE(open().ok);

  // A folder elsewhere is never touched, whatever its name.
  const fs::path elsewhere = temp_ / (".trial-r4-md-view-v20-" + digest());
  fs::create_directories(elsewhere / "Src");
  EXPECT_FALSE(release_md_projection(test::wide(elsewhere)));
  EXPECT_TRUE(fs::is_directory(elsewhere / "Src"));
  const fs::path unknown = cache_root() / "other";
  fs::create_directories(unknown);
  EXPECT_FALSE(release_md_projection(test::wide(unknown)));
  EXPECT_TRUE(fs::is_directory(unknown));

  // A private folder goes only with its owner marker.
  const fs::path private_folder = cache_root() / ".md-projection-1";
  fs::create_directories(private_folder / "Src");
  EXPECT_FALSE(release_md_projection(test::wide(private_folder)));
  test::write_file(private_folder / ".pelmora77-md-projection-owned",
                   "pelmora77-md-projection-v1\r\n");
  EXPECT_TRUE(release_md_projection(test::wide(private_folder)));
  EXPECT_FALSE(fs::exists(private_folder));

  // An incomplete cache goes, unless a link lies anywhere inside it.
  fs::remove(cache_folder() / ".pelmora77-md-projection-cache");
  fs::create_directories(temp_ / "outside");
  test::write_file(temp_ / "outside" / "keep.txt", "keep");
  if (test::make_folder_link(temp_ / "outside", cache_folder() / "Src" / "link")) {
    EXPECT_FALSE(release_md_projection(test::wide(cache_folder())));
    EXPECT_TRUE(fs::exists(cache_folder()));
    EXPECT_TRUE(fs::exists(temp_ / "outside" / "keep.txt"));
    fs::remove(cache_folder() / "Src" / "link");
  }
  EXPECT_TRUE(release_md_projection(test::wide(cache_folder())));
  EXPECT_FALSE(fs::exists(cache_folder()));
  EXPECT_TRUE(fs::exists(temp_ / "outside" / "keep.txt"));
}

std::u16string projection_helper_path() {
  const fs::path self(platform::current_executable_path());
#ifdef _WIN32
  return test::wide(self.parent_path() / "metadata_projection_helper.exe");
#else
  return test::wide(self.parent_path() / "metadata_projection_helper");
#endif
}

TEST_F(MdProjection, TwoProcessesOpeningAtOnceBuildTheFolderOnce) {
  platform::ChildProcess first;
  platform::ChildProcess second;
  ASSERT_TRUE(first.start(projection_helper_path(), {u"open", test::wide(base_), u"0"}));
  ASSERT_TRUE(second.start(projection_helper_path(), {u"open", test::wide(base_), u"0"}));
  const auto one = first.wait(300000);
  const auto two = second.wait(300000);
  ASSERT_TRUE(one.has_value() && two.has_value()) << "helper did not finish";
  // 0: built, 3: found complete.
  EXPECT_EQ(*one + *two, 3u) << *one << " " << *two;
  EXPECT_TRUE(is_valid_projection_cache(test::wide(cache_folder()), digest()));
}

// The helper is killed just before each of its file calls in turn; whatever it leaves, the next
// open either builds the projection afresh or finds a complete one, never a partial one.
TEST_F(MdProjection, AnOpenKilledAtAnyFileCallLeavesNothingALaterOpenWouldUse) {
  const ProjectionResult reference = open();
  ASSERT_TRUE(reference.ok);
  const size_t files = reference.manifest.size();
  fs::remove_all(cache_folder());
  // The calls are sampled evenly (an open makes several hundred): every process start costs,
  // under Wine most of all.
#ifdef _WIN32
  const int stride = 41;
#else
  const int stride = 7;
#endif
  int killed = 0;
  for (int step = 1;; step += stride) {
    ASSERT_LT(step, 5000) << "the open never finished";
    platform::ChildProcess child;
    ASSERT_TRUE(child.start(projection_helper_path(),
                            {u"open", test::wide(base_), test::wide(std::to_string(step))}));
    const auto code = child.wait(300000);
    ASSERT_TRUE(code.has_value()) << "helper did not finish";
    const bool complete = is_valid_projection_cache(test::wide(cache_folder()), digest());
    const ProjectionResult next = open();
    ASSERT_TRUE(next.ok) << "step " << step << ": " << utf8(next.message);
    if (*code == 0) {
      EXPECT_EQ(next.status, u"cache-hit");
      break;
    }
    ASSERT_EQ(*code, platform::killed_exit_code) << "step " << step;
    ++killed;
    EXPECT_EQ(next.status, complete ? u"cache-hit" : u"ok") << "step " << step;
    if (next.status == u"ok") EXPECT_EQ(next.manifest.size(), files) << "step " << step;
    fs::remove_all(cache_folder());
  }
  EXPECT_GT(killed, 3);
}

}  // namespace
}  // namespace pelmora77::configuration_materializer
