// The global module's stream of a configuration-file session, read through the bound runtime
// library, inflated and decoded.
#include "app/startup/stages/read_md_global_module.h"

#include <string_view>
#include <vector>

#include "app/launcher/state/application_state.h"
#include "app/startup/global_module_preparation.h"
#include "app/startup/runtime_library_binding.h"
#include "core/text/cp1251.h"
#include "core/text/text.h"
#include "metadata/compound/raw_deflate.h"

namespace pelmora77 {
namespace {

constexpr uint64_t kMaxModuleStream = 16777216;
constexpr uint64_t kMaxModuleText = 33554432;

}  // namespace

bool read_md_global_module(State& state, std::string* text, std::string* error) {
  text->clear();
  const auto fail = [error](const char* code) {
    if (error != nullptr) *error = code;
    return false;
  };
  const RuntimeLibrarySession& session = state.runtime_binding;
  bool listed = false;
  for (const ConfigurationEntry& entry : session.entries) {
    listed = listed ||
             (entry.name == kGlobalModuleStreamName && entry.kind == runtime_library::kStreamEntry);
  }
  if (!session.bound || !listed) return fail("md-global-module-unavailable");
  std::vector<uint8_t> bytes;
  if (!read_named_stream(session, kGlobalModuleStreamName, kMaxModuleStream, bytes)) {
    return fail("md-global-module-read-failed");
  }
  std::vector<uint8_t> inflated;
  try {
    inflated = inflate_raw_deflate(bytes, kMaxModuleText, bytes.size());
  } catch (...) {
    return fail("md-global-module-decode-failed");
  }
  *text = utf16_to_utf8(text::decode_cp1251(
      std::string_view(reinterpret_cast<const char*>(inflated.data()), inflated.size())));
  if (error != nullptr) error->clear();
  return true;
}

}  // namespace pelmora77
