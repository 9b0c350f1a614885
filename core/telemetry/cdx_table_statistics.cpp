// The thread's slot for per-table CDX delta statistics.
#include "core/telemetry/cdx_table_statistics.h"

namespace pelmora77::data {
namespace {
thread_local CdxTableStatisticsMap* installed_statistics = nullptr;
}  // namespace

CdxTableStatisticsMap* installed_cdx_table_statistics() { return installed_statistics; }

CdxTableStatisticsScope::CdxTableStatisticsScope(CdxTableStatisticsMap& statistics)
    : previous_(installed_statistics) {
  installed_statistics = &statistics;
}

CdxTableStatisticsScope::~CdxTableStatisticsScope() { installed_statistics = previous_; }

}  // namespace pelmora77::data
