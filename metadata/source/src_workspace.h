// The handle of an opened source tree (the Src folder of an information base) and its guarded
// reads. Every reader of the tree goes through these operations: they decide whether a folder is
// an acceptable root, where a resource named by a relative path lies, whether it may be read at
// all (no escape from the root, no links or junctions, no "..", no name that matches only when
// case is ignored) and they notice a file that changes while it is read. Nothing is thrown to
// the caller: each operation returns a bool and leaves a kebab-case code in last_error (false
// with an empty last_error means there is nothing to read).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "metadata/source/form_resources.h"
#include "metadata/source/module_inventory.h"
#include "metadata/source/publication_gate.h"

namespace pelmora77::source {

// What a logical resource ("src/<key>" or "overlay/<key>") is: its name, whether it exists and
// the SHA-256 of its content as 64 lower-case hex digits.
struct ResourceIdentity {
  std::u16string logical_name;
  bool exists = false;
  std::string sha256;
};

struct OverlayDigests {
  std::string base_sha256;
  std::string overlay_sha256;
};

struct SrcWorkspace {
  std::u16string root;  // weakly canonical, set by check_src_root
  std::u16string project_root;
  std::u16string overlay_root;
  std::u16string layout;  // "canonical-gcomp" once the root is accepted
  std::u16string last_error;
  std::vector<std::u16string> diagnostics;
  std::map<std::u16string, std::string> content_manifest;     // resource key -> SHA-256
  std::map<std::u16string, OverlayDigests> overlay_manifest;  // resource key -> digests
  std::vector<WorkspaceModuleEntry> module_inventory;
  std::vector<FormPathTemplate> form_templates;  // filled by check_src_root
  bool inventory_built = false;
  bool valid = false;
  bool canonical_layout = false;
  PublicationGate gate;  // held by an open publication
  uint64_t token = 0;
  bool publication_in_doubt = false;
};

// Opens the workspace on a folder: "src-root-symlink-forbidden", "src-root-invalid",
// "src-canonical-gcomp-required", "zentak-project-invalid".
bool check_src_root(SrcWorkspace& workspace, const std::u16string& folder);

// The text of a resource, decoded from Windows-1251 after the source text rules passed.
bool read_src_resource(SrcWorkspace& workspace, const std::u16string& relative_path,
                       std::u16string* text, std::u16string* logical_name = nullptr,
                       ResourceIdentity* identity = nullptr);

// The raw bytes of a resource under the root (templates, the MD materializer): no text rules.
bool read_src_resource_checked(SrcWorkspace& workspace, const std::u16string& relative_path,
                               std::string* bytes, std::u16string* logical_name = nullptr);

// What a logical resource is now, read under the stable read gate unless a publication of this
// workspace holds the gate.
bool observe_src_resource(SrcWorkspace& workspace, const std::u16string& logical_name,
                          ResourceIdentity* identity);

// File names (not paths) of the regular files directly in a folder of the tree whose extension
// is exactly the given one (with the dot), sorted by UTF-16 code units.
bool list_src_resources(SrcWorkspace& workspace, const std::u16string& folder,
                        const std::u16string& extension, std::vector<std::u16string>* names);

// The listing as the structure readers use it: relative paths ("<folder>/<name>") of the same
// files; raises the listing's code instead of returning false.
std::vector<std::u16string> list_src_files(SrcWorkspace& workspace, const std::u16string& folder,
                                           const std::u16string& extension);

// Both weakly canonical; true when every element of base equals the element of path at the same
// place (exact, not case-folded). A path equal to its base is within it.
bool is_within_root(const std::u16string& path, const std::u16string& base);

// True when path must not be used: not below base, a ".." on the way, or an element on the way
// from base that is a symbolic link, junction or other reparse point.
bool leaves_root_or_crosses_link(const std::u16string& path, const std::u16string& base);

}  // namespace pelmora77::source
