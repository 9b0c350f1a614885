// A whole configuration file for the tests of the source-tree writer: the fixture metadata text
// (catalogs with attributes and forms, documents with a table part, a journal, an enumeration,
// constants, numberers, an accounting part) with a chart of accounts added, two user interfaces,
// two rights profiles and a picture, written by the test compound-file writer. The parts can be
// replaced one by one to make a damaged file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelmora77::test {

struct FullConfigurationParts {
  std::u16string metadata_text;
  std::vector<uint8_t> main_interface_commands;  // "UserDef/Page.1/UI1/Commands"
  std::vector<uint8_t> rights_accountant;        // "UserDef/Page.2/R1"
  std::vector<uint8_t> logo_picture;             // "Picture/Logo.bmp"
};

FullConfigurationParts full_configuration_parts();

// The bytes of a 1Zu7.MD holding the parts.
std::vector<uint8_t> full_configuration_file(const FullConfigurationParts& parts);

}  // namespace pelmora77::test
