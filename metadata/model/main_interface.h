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

struct ParsedInterfaceCommand {
  std::u16string group_name;
  std::u16string group_caption;
  std::u16string kind;
  std::u16string object;
  std::u16string action;
};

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
bool match_interface_command(const std::u16string& text, size_t position,
                             ParsedInterfaceCommand& parsed, size_t& end);
InterfaceGroup& find_or_add_interface_group(InterfaceDefinition& interface_definition,
                                            const ParsedInterfaceCommand& parsed,
                                            const std::u16string& resource);

}  // namespace pelmora77::application
