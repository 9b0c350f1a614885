#include "data/dbf/provider/provider_telemetry.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/text/text.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

TEST(ProviderTelemetry, LineHasEveryKeyInOrderAndNoWhiteSpace) {
  ProviderTelemetryScope scope("save");
  scope.counters().opens = 2;
  scope.counters().read_ms = 1500000;
  EXPECT_EQ(scope.line(3000000),
            "{\"action\":\"save\",\"provider_ms\":3,\"opens\":2,\"seeks\":0,\"read_bytes\":0,"
            "\"write_bytes\":0,\"decoded_rows\":0,\"cdx_pages\":0,\"patch_bytes\":0,"
            "\"journal_bytes\":0,\"flush_count\":0,\"read_ms\":1.5,\"prepare_ms\":0,\"flush_ms\":0,"
            "\"data_lock_held_ms\":0,\"coordination_lock_held_ms\":0,\"lock_wait_ms\":0,"
            "\"lock_retry_count\":0,\"lock_backoff_count\":0,\"lock_backoff_ms\":0,\"commit_ms\":0,"
            "\"data_lock_peak\":0,\"data_lock_current\":0,\"delta_prepare_ms\":0,"
            "\"preparation_under_data_lock\":0,\"slices\":[]}\n");
  scope.add_slice({"read", 0.25, 1, 2, 3});
  scope.add_slice({"seek", 1, 0, 0, 0});
  const std::string line = scope.line(0);
  EXPECT_NE(line.find("\"slices\":[{\"name\":\"read\",\"elapsed_ms\":0.25,\"cdx_pages\":1,"
                      "\"read_bytes\":2,\"seeks\":3},{\"name\":\"seek\",\"elapsed_ms\":1,"
                      "\"cdx_pages\":0,\"read_bytes\":0,\"seeks\":0}]}\n"),
            std::string::npos);
}

TEST(ProviderTelemetry, DisabledScopeWritesNothingAndEnabledScopeCountsAndAppends) {
  test::TempDir dir;
  const std::string path = utf16_to_utf8(test::wide(dir / "telemetry.jsonl"));
  { ProviderTelemetryScope disabled("mark"); }
  EXPECT_EQ(installed_provider_telemetry(), nullptr);
  ProviderTelemetryCounters outer;
  ProviderLockState outer_state;
  ActionCountersScope action(&outer, &outer_state);
  for (const char* action_name : {"save", "toggle"}) {
    ProviderTelemetryScope scope(action_name);
    scope.enable(path);
    count_provider(&ProviderTelemetryCounters::seeks, 4);
    EXPECT_EQ(scope.counters().seeks, 4u);
  }
  EXPECT_EQ(installed_provider_telemetry(), &outer);
  EXPECT_EQ(current_action_counters().lock_state, &outer_state);
  EXPECT_EQ(outer.seeks, 0u);
  const std::string text = test::read_file(dir / "telemetry.jsonl");
  EXPECT_EQ(text.rfind("{\"action\":\"save\",", 0), 0u);
  EXPECT_NE(text.find("\n{\"action\":\"toggle\","), std::string::npos);
  EXPECT_NE(text.find("\"seeks\":4,"), std::string::npos);
}

// Telemetry never fails an action: a file that cannot be opened (a missing folder, a folder in
// the file's place) is left alone, the scope still counts, and the outer counters come back.
TEST(ProviderTelemetry, UnwritableFileIsIgnored) {
  test::TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  for (const std::filesystem::path& path : {dir / "missing" / "telemetry.jsonl", dir / "folder"}) {
    ProviderTelemetryCounters outer;
    ProviderLockState outer_state;
    ActionCountersScope action(&outer, &outer_state);
    EXPECT_NO_THROW({
      ProviderTelemetryScope scope("save");
      scope.enable(utf16_to_utf8(test::wide(path)));
      count_provider(&ProviderTelemetryCounters::seeks, 4);
      EXPECT_EQ(scope.counters().seeks, 4u);
    }) << path;
    EXPECT_EQ(installed_provider_telemetry(), &outer) << path;
    EXPECT_EQ(outer.seeks, 0u) << path;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "folder"));
}

}  // namespace
}  // namespace pelmora77::data
