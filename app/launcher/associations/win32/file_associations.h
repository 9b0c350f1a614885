// The per-user registration of the program for external reports (.ert) and table documents
// (.mxl) under HKEY_CURRENT_USER, the preference that switches its check, and the check that
// offers the registration when the extensions open with something else. A program may not make
// itself the default handler, so after registering the user is sent to the system's page of
// default applications.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "app/launcher/associations/file_association_plan.h"

namespace pelmora77 {

struct AssociationRegistration {
  bool ok = false;
  std::wstring error;
};

// Writes the ProgIDs, open-with entries, application capabilities and the registered-application
// entry for the executable, then tells the shell. The first failing write stops it; what was
// written stays (registering again overwrites it).
AssociationRegistration register_file_associations(const std::wstring& executable_path);

bool register_progid(HKEY root, const std::wstring& progid, const std::wstring& friendly_name,
                     const std::wstring& icon, const std::wstring& command,
                     std::wstring& error_text);
bool add_open_with_progid(HKEY root, const std::wstring& extension, const std::wstring& progid,
                          std::wstring& error_text);

struct AssociationCheckSetting {
  bool ok = false;
  bool check = true;
  std::wstring error;
};

// "CheckFileAssociations" under "Software\Pelmora77\Preferences"; missing means check.
AssociationCheckSetting read_association_check_setting();
// The setting, or true when it cannot be read.
bool association_check_enabled();
bool store_association_check_setting(bool check, std::wstring& error_text);

// How ".ert" and ".mxl" (in this order) open now for this user: with the program's ProgID whose
// command starts this executable, with another handler, or with none.
std::vector<ExtensionAssociation> inspect_file_associations(const std::wstring& executable_path);

// The running program's path; empty when it cannot be read.
std::wstring current_executable_path();

// Registers for the running program and opens the system's page of default applications; on
// failure shows the error titled "Регистрация ERT и MXL" owned by owner.
void register_associations_and_open_settings(HWND owner);

// Runs the check (when enabled) and offers the registration owned by owner.
void check_file_associations_prompt(HWND owner);

}  // namespace pelmora77
