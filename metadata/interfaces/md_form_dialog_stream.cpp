// The dialog stream of a configuration form, found and read through the runtime library's
// snapshot exports and unwrapped with the configuration streams' length framing.
#include "metadata/interfaces/md_form_dialog_stream.h"

#include "core/text/cp1251.h"
#include "metadata/interfaces/runtime_library_exports.h"
#include "metadata/md/materializer_failure.h"
#include "metadata/md/md_payload.h"

namespace pelmora77::form {

std::u16string md_form_dialog_entry_path(std::u16string_view kind, std::u16string_view number) {
  std::u16string path(kind);
  path += u'/';
  path += kind;
  path += u"_Number";
  path += number;
  path += u"/WorkBook/Dialog Stream";
  return path;
}

std::optional<std::vector<uint8_t>> unwrap_dialog_stream(std::span<const uint8_t> entry) {
  try {
    return configuration_materializer::read_stream_payload(entry, u"Dialog Stream");
  } catch (const configuration_materializer::Failure&) {
    return std::nullopt;
  }
}

bool read_md_form_dialog(platform::SharedLibraryHandle runtime_library,
                         SnapshotEntryReader read_entry, const std::u16string& object_name,
                         const std::u16string& kind, const std::u16string& number,
                         ObjectFormDescription& slot) {
  const auto find_entry =
      reinterpret_cast<runtime_library::SnapshotFindEntryFunction>(platform::find_export_by_ordinal(
          runtime_library, runtime_library::kSnapshotFindEntryOrdinal));
  if (find_entry == nullptr || read_entry == nullptr) return false;
  if (kind.empty() || object_name.empty() || number.empty()) return false;
  const std::u16string path = md_form_dialog_entry_path(kind, number);
  uint32_t index = 0;
  if (find_entry(path.c_str(), &index) != 0) return false;
  std::vector<uint8_t> bytes;
  uint64_t size = 0;
  if (!read_entry(runtime_library, index, kMaxDialogStreamSize, &bytes, &size)) return false;
  const auto text = unwrap_dialog_stream(bytes);
  if (!text) return false;
  const char* begin = reinterpret_cast<const char*>(text->data());
  slot = parse_object_form(text::decode_cp1251(begin, begin + text->size()), object_name, number,
                           path);
  return slot.valid;
}

}  // namespace pelmora77::form
