// The parts of the interface command merge that only its own file uses: one recognised command
// reference and the group it lands in. Not part of the metadata library's interface.
#pragma once

#include <cstddef>
#include <string>

#include "metadata/model/application_model.h"
#include "metadata/model/main_interface.h"

namespace pelmora77::application {

struct ParsedInterfaceCommand {
  std::u16string group_name;
  std::u16string group_caption;
  std::u16string kind;
  std::u16string object;
  std::u16string action;
};

bool match_interface_command(const std::u16string& text, size_t position,
                             ParsedInterfaceCommand& parsed, size_t& end);
InterfaceGroup& find_or_add_interface_group(InterfaceDefinition& interface_definition,
                                            const ParsedInterfaceCommand& parsed,
                                            const std::u16string& resource);

}  // namespace pelmora77::application
