// An object's form read straight out of the configuration file through the runtime library's
// snapshot: the form's "Dialog Stream" entry found by its path, read whole, its length prefix
// unwrapped, the text decoded from Windows-1251 and parsed into the caller's form slot.
//
// Promises: nothing is raised; every failure is the answer false. The slot is replaced only
// when the entry was read and unwrapped; a text that does not parse leaves its description (with
// its error) in the slot and the answer false.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "metadata/forms/object_form.h"
#include "platform/shared_library.h"

namespace pelmora77::form {

// The largest dialog stream read.
inline constexpr uint64_t kMaxDialogStreamSize = 0x400000;

// Reads a whole snapshot entry through the library (the start-up's entry reader): library,
// entry index, maximum size, output bytes, output size.
using SnapshotEntryReader = bool (*)(platform::SharedLibraryHandle runtime_library, uint32_t entry,
                                     uint64_t max_size, std::vector<uint8_t>* bytes,
                                     uint64_t* size);

// "<kind>/<kind>_Number<number>/WorkBook/Dialog Stream".
std::u16string md_form_dialog_entry_path(std::u16string_view kind, std::u16string_view number);

// The text after a 1-, 3- or 7-byte length prefix that must match the rest exactly; nothing for
// an empty entry, a prefix cut short or a length that disagrees.
std::optional<std::vector<uint8_t>> unwrap_dialog_stream(std::span<const uint8_t> entry);

// Kind words the callers pass: "Subconto" (element form of a catalog), "SubList" (its list),
// "Document", "Journal"; number is the object's decimal number in the configuration.
bool read_md_form_dialog(platform::SharedLibraryHandle runtime_library,
                         SnapshotEntryReader read_entry, const std::u16string& object_name,
                         const std::u16string& kind, const std::u16string& number,
                         ObjectFormDescription& slot);

}  // namespace pelmora77::form
