// Publishing a set of source resources as one unit. begin_publication takes the exclusive gate,
// undoes any interrupted publication, copies every named resource aside (its preimage) with its
// digest and marks the state dirty; the caller then writes the new files; finish_publication
// either commits (the state lists the new identities) or rolls every resource back to its
// preimage. A process that dies in between leaves a dirty state that the next reader or
// publisher rolls back through recover_publication (publication_gate.h). The workspace
// operations return false with the failure's code in last_error; they never throw.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora77::platform {
class Sha256Stream;
}

namespace pelmora77::source {

struct SrcWorkspace;
struct ResourceIdentity;

// An incremental SHA-256 whose result is 64 lower-case hex digits. Raises
// "src-resource-digest-unavailable" when the system's digest provider fails.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::string_view bytes);
  std::string finish();

 private:
  platform::Sha256Stream* stream_;
};

std::string sha256_hex(std::string_view bytes);
// Reads the file in chunks of 64 KiB; raises "cannot hash source workspace file" when it cannot
// be opened or read.
std::string sha256_file_hex(const std::u16string& path);

// False without a code when the workspace is not valid, the token is 0, a publication is
// already open or there is nothing to publish. Resource names are "src/" and a relative path.
bool begin_publication(SrcWorkspace& workspace, uint64_t token,
                       const std::vector<std::u16string>& resource_names);

// Commits with the given identities, or rolls back; the gate is released either way. False when
// no publication with this token is open, or when the commit or rollback failed (the state then
// stays dirty for the next reader to recover).
bool finish_publication(SrcWorkspace& workspace, uint64_t token, bool commit,
                        const std::vector<ResourceIdentity>& identities);

}  // namespace pelmora77::source
