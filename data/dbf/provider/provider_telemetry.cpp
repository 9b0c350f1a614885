// The provider telemetry line and its serialised append to the telemetry file.
#include "data/dbf/provider/provider_telemetry.h"

#include <chrono>
#include <mutex>
#include <sstream>

#include "core/text/text.h"
#include "platform/os_file.h"

namespace pelmora77::data {

namespace {

std::mutex& telemetry_write_mutex() {
  static std::mutex mutex;
  return mutex;
}

int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void append_line(const std::string& path, const std::string& line) {
  platform::OsFile file;
  platform::FileOpenOptions options;
  options.access = platform::FileAccess::write;
  options.share = platform::share_all;
  options.disposition = platform::FileDisposition::open_always;
  if (!file.open(utf8_to_utf16(path), options)) return;
  uint64_t end = 0;
  uint32_t done = 0;
  if (!file.size(&end) || !file.seek(end)) return;
  file.write(line.data(), static_cast<uint32_t>(line.size()), &done);
}

}  // namespace

ProviderTelemetryScope::~ProviderTelemetryScope() { write_provider_telemetry(*this); }

void ProviderTelemetryScope::enable(std::string output_path) {
  if (enabled_) return;
  output_path_ = std::move(output_path);
  start_ = steady_ns();
  const CurrentActionCounters previous = install_action_counters({&counters_, &lock_state_});
  saved_counters_ = previous.counters;
  saved_lock_state_ = previous.lock_state;
  enabled_ = true;
}

std::string ProviderTelemetryScope::line(int64_t elapsed_ns) const {
  const ProviderTelemetryCounters& c = counters_;
  std::ostringstream out;
  const auto ms = [](uint64_t ns) { return static_cast<double>(ns) / 1000000.0; };
  out << "{\"action\":\"" << action_
      << "\",\"provider_ms\":" << static_cast<double>(elapsed_ns) / 1000000.0
      << ",\"opens\":" << c.opens << ",\"seeks\":" << c.seeks << ",\"read_bytes\":" << c.read_bytes
      << ",\"write_bytes\":" << c.write_bytes << ",\"decoded_rows\":" << c.decoded_rows
      << ",\"cdx_pages\":" << c.cdx_pages << ",\"patch_bytes\":" << c.patch_bytes
      << ",\"journal_bytes\":" << c.journal_bytes << ",\"flush_count\":" << c.flush_count
      << ",\"read_ms\":" << ms(c.read_ms) << ",\"prepare_ms\":" << ms(c.prepare_ms)
      << ",\"flush_ms\":" << ms(c.flush_ms) << ",\"data_lock_held_ms\":" << ms(c.data_lock_held_ms)
      << ",\"coordination_lock_held_ms\":" << ms(c.coordination_lock_held_ms)
      << ",\"lock_wait_ms\":" << ms(c.lock_wait_ms)
      << ",\"lock_retry_count\":" << c.lock_retry_count
      << ",\"lock_backoff_count\":" << c.lock_backoff_count
      << ",\"lock_backoff_ms\":" << ms(c.lock_backoff_ms) << ",\"commit_ms\":" << ms(c.commit_ms)
      << ",\"data_lock_peak\":" << c.data_lock_peak
      << ",\"data_lock_current\":" << c.data_lock_current
      << ",\"delta_prepare_ms\":" << ms(c.delta_prepare_ms)
      << ",\"preparation_under_data_lock\":" << c.preparation_under_data_lock << ",\"slices\":[";
  for (size_t index = 0; index < slices_.size(); ++index) {
    const ProviderTelemetrySlice& slice = slices_[index];
    if (index != 0) out << ",";
    out << "{\"name\":\"" << slice.name << "\",\"elapsed_ms\":" << slice.elapsed_ms
        << ",\"cdx_pages\":" << slice.cdx_pages << ",\"read_bytes\":" << slice.read_bytes
        << ",\"seeks\":" << slice.seeks << "}";
  }
  out << "]}\n";
  return out.str();
}

void write_provider_telemetry(ProviderTelemetryScope& scope) noexcept {
  if (!scope.enabled_) {
    scope.slices_.clear();
    scope.output_path_.clear();
    return;
  }
  const int64_t elapsed = steady_ns() - scope.start_;
  install_action_counters({scope.saved_counters_, scope.saved_lock_state_});
  scope.enabled_ = false;
  try {
    const std::string text = scope.line(elapsed);
    std::lock_guard<std::mutex> lock(telemetry_write_mutex());
    append_line(scope.output_path_, text);
  } catch (...) {
    // Telemetry never fails an action.
  }
  scope.slices_.clear();
  scope.output_path_.clear();
}

}  // namespace pelmora77::data
