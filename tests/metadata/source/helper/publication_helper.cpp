// Test helper program for the publication crash test:
//   publish <src-folder> <stop-call>   publishes the crash fixture's change into the tree and ends
//                                      itself (TerminateProcess / SIGKILL) just before its file
//                                      call number stop-call (1-based; 0 never stops); exit 0 when
//                                      the publication committed, 1 when it failed.
#include <cstdlib>
#include <memory>
#include <string>

#include "metadata/source/publication_gate.h"
#include "metadata/source/publication_run.h"
#include "metadata/source/src_workspace.h"
#include "platform/child_process.h"
#include "platform/fault_injection.h"
#include "platform/text_conversion.h"
#include "tests/metadata/source/helper/publication_fixture.h"

namespace source = pelmora77::source;
namespace fault = pelmora77::platform::fault;
namespace fixture = pelmora77::test::publication_fixture;
using pelmora77::platform::utf8_to_utf16;

namespace {

int publish(const std::string& src, long stop_call) {
  source::SrcWorkspace workspace;
  if (!source::check_src_root(workspace, utf8_to_utf16(src))) return 1;
  std::vector<std::u16string> names;
  for (const auto& resource : fixture::resources()) {
    names.push_back(u"src/" + utf8_to_utf16(resource.name));
  }
  std::unique_ptr<fault::FaultPlan> plan;
  if (stop_call > 0) {
    plan = std::make_unique<fault::FaultPlan>(
        fault::every_operation, static_cast<uint64_t>(stop_call),
        [] { pelmora77::platform::terminate_current_process(); });
  }
  constexpr uint64_t token = 7;
  if (!source::begin_publication(workspace, token, names)) return 1;
  std::vector<source::ResourceIdentity> identities;
  for (const auto& resource : fixture::resources()) {
    const std::u16string path = fixture::at(std::filesystem::path(src), resource.name).u16string();
    if (!source::write_file_atomically(path, resource.new_content)) return 1;
    identities.push_back(
        {u"src/" + utf8_to_utf16(resource.name), true, source::sha256_hex(resource.new_content)});
  }
  return source::finish_publication(workspace, token, true, identities) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "publish") {
    return publish(argv[2], std::strtol(argv[3], nullptr, 10));
  }
  return 2;
}
