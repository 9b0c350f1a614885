// One user interface of the configuration file decoded from its container ("Commands", the main
// menu "Page.1", the toolbars "Page.2") and rendered as the three texts of its source-tree folder
// (commands, menu, panels) with the toolbar bitmap. The texts are the ones the source-tree
// interface readers accept, so an interface read back from the tree is the interface decoded
// here.
//
// Promises:
//  - Every count is checked against the bytes left before anything is read or reserved; a
//    stream that is cut short fails with "archive_truncated" and its label, never reads past its
//    end; every stream must end exactly where its last field ends.
//  - The menu and toolbar streams are decoded only while their texts are rendered, so a
//    malformed one fails the rendering; menu nesting costs no call stack.
//  - Texts end every line with CR LF except the commands text, whose closing "}" has none.
//  - Every failure is a configuration_materializer::Failure.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "metadata/md/md_payload.h"
#include "metadata/md/md_stream_index.h"

namespace pelmora77::configuration_materializer {

struct InterfaceCommand {
  uint32_t id = 0;
  std::u16string param1;
  std::u16string hint;
  uint8_t hotkey_modifiers = 0;
  uint16_t hotkey_key = 0;
  std::u16string command;    // never empty
  std::u16string parameter;  // may hold line breaks
};

// A command of the parent that a subordinate interface turns off.
struct InterfaceMask {
  std::u16string mask_name;
  std::u16string mask_value;
};

struct InterfaceRecord {
  std::u16string name;       // the interface's identity
  std::u16string container;  // its storage under "UserDef/Page.1"
  std::u16string parent;     // subordinate interfaces only
  std::u16string description;
  bool subordinate = false;
  bool disable_operation_menu = false;
  bool use_when_authorization_disabled = false;
  std::vector<InterfaceCommand> commands;  // main interfaces
  std::vector<InterfaceMask> masks;        // subordinate interfaces
  std::vector<uint8_t> menu_bytes;         // main interfaces: the "Page.1" stream
  std::vector<uint8_t> panels_bytes;       // main interfaces: the "Page.2" stream
  std::vector<size_t> children;            // filled by the export
  std::u16string folder;                   // filled by the export
};

struct PanelsRendering {
  std::u16string text;
  std::vector<uint8_t> bitmap;  // empty when the stream ends without one
};

// The streams' path prefix of an interface container.
inline constexpr char16_t kInterfaceStorage[] = u"UserDef/Page.1/";

InterfaceRecord decode_interface_record(const StreamIndex& index, const ContainerEntry& entry);

std::u16string render_interface_commands(const InterfaceRecord& record);
std::u16string render_interface_menu(const InterfaceRecord& record);
PanelsRendering render_interface_panels(const InterfaceRecord& record);

// Command id -> the first command that has it.
using CommandsById = std::unordered_map<uint32_t, const InterfaceCommand*>;
CommandsById index_commands_by_id(const std::vector<InterfaceCommand>& commands);

// What a menu item or button runs: the separator for id 0, the command reference of a known id,
// the id in lowercase hexadecimal without leading zeros otherwise.
std::u16string menu_command_text(const CommandsById& commands, uint32_t id);

// The command, or the command, ":" and the parameter with its line breaks escaped as
// escape_line_feeds does.
std::u16string command_reference_text(const InterfaceCommand& command);

// A line break (CR LF or a lone LF) written as "~~", which the tree's readers give back as LF; a
// lone CR becomes a space. The tree's text rules refuse a bare CR or LF inside a line.
std::u16string escape_line_feeds(const std::u16string& value);

// The value with a lone CR or LF as a space, so the line stays one line of the tree;
// "interface_multiline_value_unsupported" when it holds a CR LF pair.
std::u16string require_line_value(const std::u16string& value);

// Lower-case hexadecimal digits of value, padded with zeros to at least min_digits.
std::u16string hex_text(uint64_t value, int min_digits);
// Decimal digits of value.
std::u16string decimal_text(uint64_t value);

}  // namespace pelmora77::configuration_materializer
