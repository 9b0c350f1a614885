// The project of the outside unpacking tool around a source tree: a folder holding "Src", the
// project file "Zentak.prm" and the folder "Unpack". The project file maps query keys (such as
// Справочник.Номенклатура.Форма.Диалог) to files under "Unpack"; a resource with a mapping is
// read from, and published to, that file instead of the one in "Src".
//
// Two readers of the project file: the byte reader (map_unpack_key) never throws for content and
// answers a status with a code; the resolvers turn its answer into the workspace's kebab-case
// codes and raise them as a Failure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora77::source {

struct SrcWorkspace;

inline constexpr uint64_t max_project_file_size = 20971520;

struct UnpackBinding {
  std::u16string name;
  std::u16string root;  // generic form with "/"
  bool strip_prefix = false;
  bool valid = false;
};

struct PrmLineDiagnostic {
  std::string code;  // "ignored_line" or "entry_key_invalid"
  std::vector<int32_t> line_numbers;
  int32_t index = -1;
};

struct UnpackMappingResult {
  std::string status = "error";  // "error", "no_mapping" or "mapped"
  std::string code;
  std::string line_end_kind = "none";  // "none", "crlf", "lf", "cr" or "mixed"
  int32_t offending_offset = -1;
  std::vector<int32_t> matching_lines;
  std::vector<PrmLineDiagnostic> diagnostics;
  std::u16string value_as_written;
  std::u16string mapped_path;
  std::u16string binding_name;
  std::u16string binding_root;
  std::u16string full_path;
};

// Line-end policy of the byte reader: only CR LF is accepted.
inline constexpr int crlf_only = 1;

UnpackMappingResult map_unpack_key(std::string_view bytes, std::u16string_view query_key,
                                   const UnpackBinding& binding, int line_end_policy);
// Status "error" with an empty code when the bytes pass.
UnpackMappingResult inspect_prm_bytes(std::string_view bytes, int line_end_policy);
void scan_prm_entries(std::string_view bytes, std::string_view upper_key,
                      std::vector<PrmLineDiagnostic>* diagnostics, UnpackMappingResult* result,
                      std::string* value);
UnpackMappingResult normalize_mapped_path(const UnpackBinding& binding, std::u16string_view value);
UnpackBinding make_unpack_binding(const std::u16string& name, const std::u16string& root,
                                  bool strip_prefix);
// Empty when the element is accepted.
std::string check_path_component(std::u16string_view element);

// Byte helpers of the project file: 0x98 decodes to U+0098; encoding refuses what has no byte
// (and 0x98), raising "text contains a character unavailable in CP1251".
std::u16string decode_cp1251_bytes(std::string_view bytes);
std::string encode_cp1251(std::u16string_view text);
unsigned char upper_cp1251_byte(unsigned char byte);
std::string upper_cp1251(std::string_view bytes);
bool is_valid_entry_key(std::string_view key);

// The key a relative source path is mapped under, or empty when it has none.
std::u16string unpack_query_key(std::u16string_view relative_path);

// Sets project_root when the folder holds a project (or the base's 1Zu7.MD); false with
// "zentak-project-root-invalid" in last_error when the project is damaged.
bool open_zentak_project(SrcWorkspace& workspace, const std::u16string& folder);

// The file a resource is read from (byte reader) or published to (text reader). Raise the
// resource's code: "src-resource-path-invalid", "src-resource-traversal", "zentak-...".
void resolve_src_read_path(const SrcWorkspace& workspace, std::u16string* out,
                           const std::u16string& relative_path);
void resolve_src_target(const SrcWorkspace& workspace, std::u16string* out,
                        const std::u16string& relative_path);

}  // namespace pelmora77::source
