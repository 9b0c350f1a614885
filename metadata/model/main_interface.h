// The report and processing lists of the metadata text, the generated main interface (one "open"
// command for every catalog, document, journal, report and processing), and the merge of a
// user's interface command references (such as Справочник.Товары.Открыть) into it. Bad text is
// reported through the model's diagnostics, never thrown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "metadata/md/metadata_stream_text.h"
#include "metadata/model/application_model.h"

namespace pelmora77::application {

struct InterfaceCommandCounts {
  int32_t recognised = 0;
  int32_t applied = 0;
  int32_t unresolved = 0;
};

void read_object_list_sections(ApplicationModel& model, const MetadataStreamText& source);
void build_main_interface(ApplicationModel& model, const std::u16string& stream_name);
InterfaceCommandCounts apply_interface_commands(ApplicationModel& model,
                                                const MetadataStreamText& source);
InterfaceCommandCounts apply_interface_command_text(ApplicationModel& model,
                                                    const std::u16string& text,
                                                    const std::u16string& name);

}  // namespace pelmora77::application
