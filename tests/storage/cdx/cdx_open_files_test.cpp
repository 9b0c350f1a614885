#include "storage/cdx/cdx_open_files_internal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/telemetry/provider_telemetry_counters.h"
#include "platform/file.h"
#include "platform/os_file.h"
#include "storage/cdx/cdx_reader.h"
#include "storage/process_state.h"
#include "tests/storage/cdx/cdx_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::database {
namespace {

using test::cdx_key;

// Writes a one-tag CDX whose records 1..count carry the keys A1..A<count>, record numbers
// shifted by `base` so that two generations of the file answer differently.
void write_kept_cdx(const std::filesystem::path& folder, const std::string& name, uint32_t count,
                    uint32_t base) {
  std::vector<CdxLeafEntry> entries;
  for (uint32_t r = 1; r <= count; ++r)
    entries.push_back({cdx_key("A" + std::to_string(r), 8), base + r});
  test::write_cdx_fixture(folder, name, {test::tag_spec("CODE", "CODE", 8)}, {{"CODE", entries}});
}

std::vector<uint32_t> kept_seek(const std::filesystem::path& path) {
  return seek_cdx_prefix(path, "CODE", cdx_key("A1"), 0, 3, false).records;
}

// Outside a reader-cache scope a seek keeps the file's tag header (and its handle where a held
// file can still be replaced): the next seek reads only the pages of its descent, the leaf once.
TEST(CdxOpenFiles, SecondSeekReadsOnlyItsDescent) {
  test::TempDir dir;
  write_kept_cdx(dir.path(), "K.CDX", 2000, 0);
  reset_cdx_open_files();
  kept_seek(dir / "K.CDX");
  data::ProviderTelemetryCounters counters;
  CdxSeekPage page;
  {
    data::ProviderCountersScope installed(counters);
    page = seek_cdx_prefix(dir / "K.CDX", "CODE", cdx_key("A1999"), 0, 1, false);
  }
  EXPECT_EQ(page.records, std::vector<uint32_t>{1999});
  EXPECT_EQ(counters.opens, platform::held_files_can_be_replaced() ? 0u : 1u);
  EXPECT_GE(counters.cdx_pages, 2u);                   // the index is deeper than its root
  EXPECT_EQ(counters.cdx_pages + 1, page.pages_read);  // the leaf is counted by both phases
  EXPECT_EQ(counters.read_bytes, 512u * counters.cdx_pages);
  EXPECT_EQ(counters.seeks, counters.cdx_pages);
}

// A kept handle never stands in the way of the file's writers, and a seek after any change of
// the file reads the file the path names now.
TEST(CdxOpenFiles, SeeksFollowTheFileThePathNames) {
  struct Case {
    const char* name;
    std::function<void(const test::TempDir&)> change;
  };
  const std::vector<Case> cases = {
      {"atomic replace",
       [](const test::TempDir& dir) {
         write_kept_cdx(dir.path(), "NEW.CDX", 300, 5000);
         ASSERT_TRUE(platform::move_file(test::wide(dir / "NEW.CDX"), test::wide(dir / "K.CDX"),
                                         {.replace = true, .write_through = true}))
             << platform::last_error();
       }},
      {"deleted and written again",
       [](const test::TempDir& dir) {
         ASSERT_TRUE(platform::delete_file(test::wide(dir / "K.CDX"))) << platform::last_error();
         write_kept_cdx(dir.path(), "K.CDX", 300, 5000);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    write_kept_cdx(dir.path(), "K.CDX", 40, 0);
    EXPECT_EQ(kept_seek(dir / "K.CDX"), (std::vector<uint32_t>{1, 10, 11}));
    c.change(dir);
    EXPECT_EQ(kept_seek(dir / "K.CDX"), (std::vector<uint32_t>{5001, 5010, 5100}));
  }
}

TEST(CdxOpenFiles, DeletedFileFailsAsAMissingOne) {
  test::TempDir dir;
  write_kept_cdx(dir.path(), "K.CDX", 40, 0);
  kept_seek(dir / "K.CDX");
  ASSERT_TRUE(platform::delete_file(test::wide(dir / "K.CDX"))) << platform::last_error();
  EXPECT_EQ(test::error_of([&] { kept_seek(dir / "K.CDX"); }),
            "cannot open CDX: " + (dir / "K.CDX").string());
  reset_cdx_open_files();
}

}  // namespace
}  // namespace pelmora77::database
