// The modules of a source tree and their precompiled IR. The inventory lists every ".1s" file
// (from the IR cache manifest when there is one, else by walking the tree). A module read returns
// the module's text and, when it can be trusted, its IR: from the file beside the module or from
// the cache under ".lintra/ir-cache". IR is trusted only for the module text as it is now: the
// manifest's recorded digest and length of the text must match the current text, and IR beside
// a module (which carries no manifest) must be accepted by the IR decoder's header check; any
// doubt makes the read fall back to the source with a diagnostic, never fail.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora77::source {

struct SrcWorkspace;

inline constexpr char ir_cache_schema[] = "schema=lintra.workspace-ir-cache.v3";
// The lowering fingerprint this program accepts; the cache's producer writes the same value.
inline constexpr char ir_lowering_fingerprint[] =
    "111772eca310b08750b01ac87ae69672e54b61a352f36e46959ac37faee74dfa";

struct WorkspaceModuleEntry {
  std::u16string module_path;
  std::u16string ir_path;
  std::string source_digest;
  uint32_t source_size = 0;
  std::string ir_digest;
  std::u16string parser_authority;
  std::u16string parser_version;
};

struct ModuleResource {
  std::u16string text;
  std::u16string logical_name;
  std::string digest;  // SHA-256 of the module file's bytes
  std::vector<uint8_t> ir;
  std::u16string ir_logical_name;
  // The text as UTF-8: the form whose SHA-256 and length IR headers and the manifest record,
  // and what the IR decoder must be given to check the IR against.
  std::string source_utf8;
};

// The IR decoder's header check: true when the IR was made from exactly this source text (its
// header's digest and length). Installed by the library that decodes IR; until one is installed
// IR found beside a module is not used, since nothing could tell that it is current.
using IrHeaderCheck = std::function<bool(const std::vector<uint8_t>& ir, std::string_view utf8)>;
void set_ir_header_check(IrHeaderCheck check);

// "A-Z", "А-Я" and "Ё" lower-cased, "\" as "/"; modules whose keys are equal are ambiguous.
std::u16string folded_resource_key(const std::u16string& path);
// A non-empty run of digits whose value fits 32 bits; false otherwise.
bool parse_manifest_count(std::string_view text, uint32_t* value);

// Raises "src-module-ir-manifest-rejected".
std::vector<WorkspaceModuleEntry> read_workspace_ir_cache(const std::u16string& root,
                                                          const std::u16string& manifest);

// Fills workspace.module_inventory once: "src-module-inventory-symlink-forbidden",
// "src-module-inventory-ambiguous", "src-module-ir-manifest-rejected".
bool build_module_inventory(SrcWorkspace& workspace);

// The module's text with its IR when the IR is current; see above.
bool read_module_with_ir(SrcWorkspace& workspace, const std::u16string& relative_path,
                         ModuleResource* out);

// The same read for a caller that already holds the gate (its own publication or a read gate
// taken for a larger read); writes only this workspace's last_error and diagnostics.
bool read_module_under_gate(SrcWorkspace& workspace, const std::u16string& relative_path,
                            ModuleResource* out);

}  // namespace pelmora77::source
