// The per-table statistics of the CDX deltas a commit of storage images prepares.
#include <gtest/gtest.h>

#include "core/telemetry/cdx_table_statistics.h"
#include "core/telemetry/provider_telemetry_counters.h"
#include "storage/images/commit/storage_image_commit.h"
#include "tests/storage/images/catalog_image_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using own_document_storage::Image;
using test::TempDir;
using test::wide;
using test::catalog_images::padded_right;
using test::catalog_images::three_elements;
using test::catalog_images::write_catalog;

// SC1 gets a new description (its DESCR tag changes); SC2 only a new folder flag, which no tag
// holds, so its index is not patched.
void commit_two_tables_for_statistics(const TempDir& dir) {
  write_catalog(dir.path(), three_elements(), "SC1");
  write_catalog(dir.path(), three_elements(), "SC2");
  auto described = own_document_storage::parse_dbf_record_layout(wide(dir / "SC1.DBF"));
  auto flagged = own_document_storage::parse_dbf_record_layout(wide(dir / "SC2.DBF"));
  described->write_field(0, "DESCR", padded_right("Washers", 20));
  flagged->write_field(0, "ISFOLDER", "1");
  commit_storage_images(wide(dir.path()), {described.get(), flagged.get()}, StorageCommitRequest{});
}

TEST(StorageImageCommitStatistics, OnlyTablesWhoseIndexChangedAreCountedWithTheirReads) {
  for (const bool action_counters : {false, true}) {
    TempDir dir;
    ProviderTelemetryCounters outer;
    std::optional<ProviderCountersScope> outer_scope;
    if (action_counters) outer_scope.emplace(outer);
    CdxTableStatisticsMap statistics;
    {
      CdxTableStatisticsScope scope(statistics);
      commit_two_tables_for_statistics(dir);
    }
    ASSERT_EQ(statistics.size(), 1u) << action_counters;
    const CdxTableStatistics& sc1 = statistics.at("SC1");
    EXPECT_GT(sc1.pages, 0u) << action_counters;
    EXPECT_GE(sc1.bytes, sc1.pages * 512) << action_counters;
    EXPECT_GE(sc1.seconds, 0.0) << action_counters;
    // The action's own counters still see every page the patcher read.
    if (action_counters) EXPECT_GE(outer.cdx_pages, sc1.pages);
    // The commit's time: its delta preparation and its transaction, each counted once.
    if (action_counters) {
      EXPECT_GT(outer.delta_prepare_ms, 0u);
      EXPECT_GT(outer.commit_ms, 0u);
    }
  }
  EXPECT_EQ(installed_provider_telemetry(), nullptr);
  EXPECT_EQ(installed_cdx_table_statistics(), nullptr);
}

TEST(StorageImageCommitStatistics, NothingIsCollectedWithoutAnInstalledMap) {
  TempDir dir;
  commit_two_tables_for_statistics(dir);
  EXPECT_EQ(installed_cdx_table_statistics(), nullptr);
  EXPECT_EQ(installed_provider_telemetry(), nullptr);
}

}  // namespace
}  // namespace pelmora77::data
