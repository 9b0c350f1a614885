// A test-only writer of the demo configuration's 1Zu7.MD: the objects of the demo base
// (tools/demo_base) as the configuration file keeps them: the metadata text with the demo's
// identifiers and names, the form containers of Товары and of the journal with the demo's own
// dialog texts, form and posting modules, a form worksheet, the global module and a common
// worksheet, the user definitions' work place with the interface Общий, and the rights profiles
// Администратор and Кладовщик. A few texts carry line breaks that a line of the source tree
// cannot hold (see the round-trip test).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelmora77::test {

// The demo configuration's metadata text.
std::u16string demo_metadata_text();

// The whole 1Zu7.MD; extra_catalogs adds that many generated catalogs (with one attribute and a
// form container each) to make a large configuration.
std::vector<uint8_t> demo_configuration_file(size_t extra_catalogs = 0);

// The command parameter and the rights profile description the file carries, as stored.
inline constexpr char16_t kDemoCommandParameter[] = u"Приход\r\nтоваров\nза день";
inline constexpr char16_t kDemoRightsDescription[] = u"Полные\nправа";

}  // namespace pelmora77::test
