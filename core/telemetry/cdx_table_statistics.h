// Per-table statistics of the CDX page deltas a commit prepares: for each table, the index pages
// and bytes the patcher read and the time it spent. A caller that wants them installs a map on
// its thread for the duration of the work; without one nothing is collected.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace pelmora77::data {

struct CdxTableStatistics {
  uint64_t pages = 0;  // CDX node pages requested
  uint64_t bytes = 0;  // bytes read from the CDX file
  double seconds = 0;
};

// By table name (the table file's name without its extension).
using CdxTableStatisticsMap = std::map<std::string, CdxTableStatistics>;

// The map installed on the calling thread, or null.
CdxTableStatisticsMap* installed_cdx_table_statistics();

// Installs a map on the calling thread for its lifetime and puts the previous one back after it.
class CdxTableStatisticsScope {
 public:
  explicit CdxTableStatisticsScope(CdxTableStatisticsMap& statistics);
  ~CdxTableStatisticsScope();
  CdxTableStatisticsScope(const CdxTableStatisticsScope&) = delete;
  CdxTableStatisticsScope& operator=(const CdxTableStatisticsScope&) = delete;

 private:
  CdxTableStatisticsMap* previous_;
};

}  // namespace pelmora77::data
