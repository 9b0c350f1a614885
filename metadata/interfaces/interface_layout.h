// The records of a user interface as the runtime shell builds its menus and toolbars from them:
// commands, the main menu as a flat pre-order list, toolbars and their icon slots. Both sources of
// an interface (the binary streams of the configuration file and the text files of the source
// tree) fill these same records.
//
// Promises:
//  - Records are plain values; a new one has empty strings and vectors and false flags, except
//    that a new command, menu entry, toolbar or button is visible.
//  - Menus and toolbars refer to commands only by command key: the name, or the name, ":" and
//    the parameter when the parameter is not empty. command_matches and find_command compare
//    exactly, code unit by code unit, with "~~" in a parameter standing for a line feed.
//  - The text helpers never fail; canonical_name raises a Failure whose code is
//    "canonical_case_mapping_failed" when the system cannot upper-case the name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pelmora77::interface_layout {

// What a layout reader is given for one interface: three binary streams or three texts.
struct InterfaceSource {
  std::u16string name;
  std::u16string commands_location;
  std::u16string menu_location;
  std::u16string panels_location;
  std::vector<uint8_t> commands_stream;
  std::vector<uint8_t> menu_stream;
  std::vector<uint8_t> panels_stream;
  bool binary = false;
  // Binary sources only: the commands stream holds a mask instead of commands.
  bool subordinate = false;
  std::u16string commands_text;
  std::u16string menu_text;
  std::u16string panels_text;
  bool has_commands = false;
  bool has_menu = false;
  bool has_panels = false;
  bool has_bitmap = false;
};

// A command of the parent that a subordinate interface turns off.
struct CommandMask {
  std::u16string command;
  std::u16string parameter;
};

// Who an interface is, as the head of its commands part says.
struct InterfaceHeader {
  std::u16string name;
  std::u16string parent;  // empty for a main interface
  bool subordinate = false;
  bool disable_operations_menu = false;
  bool use_when_authorization_disabled = false;
  std::vector<CommandMask> masks;
};

struct InterfaceCommand {
  std::u16string id;
  std::u16string name;
  std::u16string hint;
  std::u16string param1;
  std::u16string parameter;  // part of the command's identity
  bool visible = true;
};

// The index of the root's parent.
inline constexpr uint32_t kNoMenuParent = 0xFFFFFFFFu;

struct MenuEntry {
  std::u16string caption;
  std::u16string command;  // a command key; empty for submenus and separators
  uint32_t parent = kNoMenuParent;
  bool submenu = false;
  bool separator = false;
  bool visible = true;
};

struct ToolbarButton {
  std::u16string command;
  bool separator = false;
  bool has_icon = false;
  bool visible = true;
};

struct Toolbar {
  std::u16string name;
  bool visible = true;
  bool new_row = false;
  std::vector<ToolbarButton> buttons;
  // Keys of this toolbar's buttons that have an icon, in the order of the layout's slots.
  std::vector<std::u16string> icon_commands;
};

// A remark recorded while reading: a fixed ASCII code and a Russian text or the offending key.
struct LayoutDiagnostic {
  std::u16string code;
  std::u16string message;
};

struct InterfaceLayout {
  std::u16string name;
  std::u16string commands_location;
  std::u16string panels_location;
  std::vector<InterfaceCommand> commands;
  std::vector<MenuEntry> menu;  // pre-order; entry 0 is the root
  std::vector<Toolbar> toolbars;
  // Slot i of the toolbar bitmap shows the icon of the i-th key.
  std::vector<std::u16string> icon_commands;
  std::vector<LayoutDiagnostic> diagnostics;
  bool disable_operations_menu = false;
  bool use_when_authorization_disabled = false;
  bool has_bitmap = false;
  bool has_menu = false;
  // Empty for a usable layout; otherwise why it was not read.
  std::u16string error;
};

// One interface found in the source tree.
struct SrcInterfaceEntry {
  std::u16string name;
  std::u16string kind;  // "Основной" or "Подчинённый"
  std::u16string parent;
  std::u16string folder;
  InterfaceSource source;
};

// Command ids of the binary streams to their command keys.
using CommandIdMap = std::unordered_map<uint32_t, std::u16string>;

// The key by which menus and toolbars refer to the command.
std::u16string command_key(const InterfaceCommand& command);

// True when the command answers to the key: "name:parameter" (split at the first ":", both
// parameters compared with line breaks decoded), or the bare name of a command without
// parameter.
bool command_matches(const InterfaceCommand& command, std::u16string_view key);

// The first command of the layout that matches the key, or nullptr.
const InterfaceCommand* find_command(const InterfaceLayout& layout, std::u16string_view key);

// Every "~~" replaced by one line feed, left to right.
std::u16string decode_line_breaks(std::u16string_view text);

// The name upper-cased with the invariant locale, for comparing logical interface names and
// command ids without regard to case.
std::u16string canonical_name(std::u16string_view name);

// Without leading and trailing white space (a CR of a CR LF line end included).
std::u16string trim_whitespace(std::u16string_view text);

// The trimmed rest of the line after the first prefix_length units (the caller has tested the
// prefix).
std::u16string value_after_key(std::u16string_view line, std::u16string_view key_prefix);

// The lines of a text split at line feeds; a line feed that ends the text opens no further
// line.
std::vector<std::u16string_view> split_text_lines(std::u16string_view text);

// The trimmed lines of the text, empty ones dropped, in order.
std::vector<std::u16string> nonempty_trimmed_lines(std::u16string_view text);

// Exactly eight hexadecimal digits (either case) followed by ":".
bool is_command_id_line(std::u16string_view line);

// The trimmed lines "{" and "}" nest properly and close at the end.
bool braces_balanced(std::u16string_view text);

// What the commands text reader keeps while it walks the records.
struct PendingCommandState {
  explicit PendingCommandState(InterfaceLayout& target) : layout(target) {}
  InterfaceLayout& layout;
  bool pending = false;
  InterfaceCommand command;
};

// Ends the pending record: drops it with "command-missing-name" when it has no name or with
// "command-duplicate" when its (name, parameter) is already in the layout, else appends it; then
// resets the pending command and clears the flag. Does nothing when no record is pending.
void commit_pending_command(PendingCommandState& state);

}  // namespace pelmora77::interface_layout
