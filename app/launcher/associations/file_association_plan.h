// What the per-user registration of external reports (.ert) and table documents (.mxl) writes
// and what its check tells the user: the commands and icon text made from the program's path,
// and the prompt listing the extensions that open with something else. Window-free; the
// registry side is app/launcher/associations/win32/file_associations.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelmora77 {

inline constexpr std::u16string_view kExternalReportProgId = u"Pelmora77.ExternalReport";
inline constexpr std::u16string_view kTableDocumentProgId = u"Pelmora77.TableDocument";
inline constexpr std::u16string_view kAssociationPreferencesKey =
    u"Software\\Pelmora77\\Preferences";
inline constexpr std::u16string_view kAssociationCheckValue = u"CheckFileAssociations";

struct AssociationCommands {
  bool ok = false;
  std::u16string error;
  std::u16string file_name;                // the executable's file name
  std::u16string icon;                     // "E",0
  std::u16string external_report_command;  // "E" --ert "%1"
  std::u16string table_document_command;   // "E" --mxl "%1"
  std::u16string open_command;             // "E" "%1"
};

// Refuses an empty path, a path with a quotation mark, and a path without a file name.
AssociationCommands association_commands(std::u16string_view executable_path);

// How one extension opens now.
struct ExtensionAssociation {
  std::u16string extension;  // ".ert" or ".mxl"
  bool handled_by_program = false;
  bool has_handler = false;
  std::u16string handler_text;  // the current handler's description
};

// The question offering the registration; empty when every extension opens with the program.
std::u16string association_prompt_text(const std::vector<ExtensionAssociation>& extensions);

}  // namespace pelmora77
