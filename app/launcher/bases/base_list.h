// The list of information bases: the one that the legacy 7.7 platform keeps for the user under
// "Software\Zu\1Zu7\7.7\Titles" (value name = base folder, data = title), so that bases
// registered by either program appear in both. Reading, sorting, choosing the row to select,
// saving an edited entry and deleting one live here; the list box and the dialog are window code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/launcher/state/application_state.h"

namespace pelmora77 {

class IUserRegistry;

// The registered bases sorted by title; empty when the key cannot be opened.
std::vector<BaseEntry> read_legacy_base_list(IUserRegistry& registry);

// The row to select: the last entry whose path equals the preferred path ignoring case, else
// row 0 of a non-empty list; -1 for an empty list.
int32_t preferred_base_row(const std::vector<BaseEntry>& bases, std::u16string_view preferred_path);

enum class BaseSaveOutcome { saved, save_failed, saved_old_kept };

struct BaseSaveResult {
  BaseSaveOutcome outcome = BaseSaveOutcome::saved;
  uint32_t error = 0;  // the registry error when the save failed
};

// Writes the new entry and, when an existing entry moved to another folder, deletes the old
// value. A change of letter case only is one registry value and deletes nothing.
BaseSaveResult save_legacy_base_entry(IUserRegistry& registry, const BaseEntry* old_entry,
                                      const BaseEntry& new_entry);

// Deletes a base from the legacy list; 0 on success, else the registry error.
uint32_t delete_legacy_base_entry(IUserRegistry& registry, std::u16string_view path);

// The title suggested for a folder: its last element, empty when the path ends with a separator.
std::u16string suggested_base_title(std::u16string_view path);

// The folder from which the legacy executable is started.
std::u16string locate_legacy_platform_folder(std::u16string_view configured_folder,
                                             std::u16string_view program_folder);

// True when the path names an existing directory that holds "1Zu7.MD" or a "Src" directory.
bool is_information_base_folder(std::u16string_view folder);

}  // namespace pelmora77
