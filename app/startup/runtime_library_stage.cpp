// The runtime library's binding over the application state.
#include "app/startup/runtime_library_stage.h"

#include <cstdio>
#include <string>

#include "platform/text_conversion.h"

namespace pelmora77 {
namespace {

void trace_to_standard_error(const std::u16string& line) {
  const std::string text = platform::utf16_to_utf8(line);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

#ifndef _WIN32
// Natively there is no launcher window to show a box over.
BindingFailureReporter launcher_failure_reporter(State&) { return {}; }
#endif

bool bind_runtime_library(State& state, const std::u16string& base_path,
                          const std::u16string& mode_text, bool exclusive, int source_kind,
                          const std::vector<ProjectedEntry>* projected) {
  RuntimeBindingRequest request;
  request.program_folder = state.program_folder;
  request.base_path = base_path;
  request.mode_text = mode_text;
  request.source_kind = source_kind;
  request.force_md = state.force_md_authority;
  request.exclusive = exclusive;
  request.projected = projected;
  release_runtime_library(state.runtime_binding);
  return bind_runtime_library(state.runtime_binding, request, launcher_failure_reporter(state),
                              trace_to_standard_error);
}

}  // namespace pelmora77
