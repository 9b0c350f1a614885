// The telemetry scope of one provider write action. Created disabled (no output path, zero
// counters, no slices): a disabled scope costs nothing and writes nothing. Once enabled it
// installs its counters on the calling thread, so that storage code counts into them, and when
// it ends it appends one JSON line to its file: the action, its time, the 23 counters and the
// slices. Writes from every thread are serialised; a file that cannot be written is ignored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/telemetry/provider_telemetry_counters.h"

namespace pelmora77::data {

struct ProviderTelemetrySlice {
  std::string name;
  double elapsed_ms = 0;
  uint64_t cdx_pages = 0;
  uint64_t read_bytes = 0;
  uint64_t seeks = 0;
};

class ProviderTelemetryScope {
 public:
  // action: a fixed identifier of the system ("save", "mark", ...), written unescaped.
  explicit ProviderTelemetryScope(const char* action) : action_(action) {}
  // Ends the scope: write_provider_telemetry.
  ~ProviderTelemetryScope();
  ProviderTelemetryScope(const ProviderTelemetryScope&) = delete;
  ProviderTelemetryScope& operator=(const ProviderTelemetryScope&) = delete;

  // Starts counting on the calling thread into this scope, to be written to the UTF-8 path.
  void enable(std::string output_path);
  bool enabled() const { return enabled_; }
  ProviderTelemetryCounters& counters() { return counters_; }
  void add_slice(ProviderTelemetrySlice slice) { slices_.push_back(std::move(slice)); }

  // The JSON line of the scope as it stands, elapsed time given.
  std::string line(int64_t elapsed_ns) const;

 private:
  friend void write_provider_telemetry(ProviderTelemetryScope& scope) noexcept;

  const char* action_;
  std::string output_path_;
  ProviderTelemetryCounters counters_;
  ProviderTelemetryCounters* saved_counters_ = nullptr;
  ProviderLockState* saved_lock_state_ = nullptr;
  bool enabled_ = false;
  int64_t start_ = 0;
  std::vector<ProviderTelemetrySlice> slices_;
  ProviderLockState lock_state_;
};

void write_provider_telemetry(ProviderTelemetryScope& scope) noexcept;

}  // namespace pelmora77::data
