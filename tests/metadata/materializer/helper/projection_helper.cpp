// Test helper program for the projection cache's cross-process tests:
//   open <base-folder> <stop-call>   opens the read-only projection of the base's 1Zu7.MD and
//                                    ends itself (TerminateProcess / SIGKILL) just before its file
//                                    call number stop-call (1-based; 0 never stops); exit 0 when
//                                    it built the projection, 3 when it found it complete, 1 when
//                                    the open failed.
#include <cstdlib>
#include <memory>
#include <string>

#include "metadata/materializer/projection/md_projection.h"
#include "platform/child_process.h"
#include "platform/fault_injection.h"
#include "platform/text_conversion.h"

namespace materializer = pelmora77::configuration_materializer;
namespace fault = pelmora77::platform::fault;

namespace {

int open(const std::string& base, long stop_call) {
  std::unique_ptr<fault::FaultPlan> plan;
  if (stop_call > 0) {
    plan = std::make_unique<fault::FaultPlan>(
        fault::every_operation, static_cast<uint64_t>(stop_call),
        [] { pelmora77::platform::terminate_current_process(); });
  }
  materializer::ProjectionResult result;
  materializer::open_md_projection(result, pelmora77::platform::utf8_to_utf16(base), nullptr,
                                   false);
  if (!result.ok) return 1;
  return result.status == u"cache-hit" ? 3 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "open") {
    return open(argv[2], std::strtol(argv[3], nullptr, 10));
  }
  return 2;
}
