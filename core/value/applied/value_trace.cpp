// The value trace filter (see the header).
#include "core/value/applied/value_trace.h"

#include "core/text/text.h"
#include "core/value/applied/value_utf8.h"
#include "platform/os_file.h"

namespace pelmora77::value {

namespace {

// Valid UTF-8 is lower-cased so that lists match names in any case; other bytes stay as given.
std::string normalized_name(const char* name, size_t count) {
  std::u16string wide;
  if (!utf8_to_wide(name, count, wide)) return std::string(name, count);
  return wide_to_utf8(to_lower_case(wide.data(), wide.size()));
}

bool list_contains(const std::vector<std::string>& list, const char* name, size_t count) {
  if (value_trace_registry().log_path.empty() || list.empty()) return false;
  const std::string wanted = normalized_name(name, count);
  for (const std::string& entry : list) {
    if (entry == wanted) return true;
  }
  return false;
}

}  // namespace

const ValueTraceRegistry& value_trace_registry() {
  static const ValueTraceRegistry registry;
  return registry;
}

bool thread_name_set_contains(const char* name, size_t count) {
  return list_contains(value_trace_registry().first_names, name, count);
}

bool thread_name_set_contains_second(const char* name, size_t count) {
  return list_contains(value_trace_registry().second_names, name, count);
}

void append_value_trace_line(std::string_view text) {
  const std::u16string& path = value_trace_registry().log_path;
  if (path.empty()) return;
  platform::FileOpenOptions options;
  options.access = platform::FileAccess::write;
  options.disposition = platform::FileDisposition::open_always;
  platform::OsFile file;
  uint64_t end = 0;
  if (!file.open(path, options) || !file.size(&end) || !file.seek(end)) return;
  std::string line(text);
  line.push_back('\n');
  uint32_t done = 0;
  file.write(line.data(), static_cast<uint32_t>(line.size()), &done);
}

}  // namespace pelmora77::value
