// The three binary streams of an interface container of the configuration file ("Commands", the
// main menu "Page.1" and the toolbars "Page.2"), the interface header read from either kind of
// source, and the one entry that turns a source of either kind into a layout.
//
// Promises:
//  - The stream readers and ArchiveReader raise a Failure (core/failure.h) whose code and text
//    are one fixed ASCII code ("truncated archive stream", "invalid command count", ...). A
//    length or count that runs past the stream is such a failure, never a read past the end,
//    and every count is checked against the remaining bytes before anything is reserved.
//  - Every stream must end exactly where its last field ends; the header of a main interface is
//    the only thing read from the head of a stream alone.
//  - Menu nesting costs no call stack.
//  - read_interface_layout never raises: a layout that could not be read has its error set.
#pragma once

#include "metadata/interfaces/interface_layout.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace pelmora77::interface_layout {

// A cursor over one stream; the bytes are not owned and must outlive it.
class ArchiveReader {
 public:
  explicit ArchiveReader(std::span<const uint8_t> data) : data_(data) {}

  // Little-endian; fails with "truncated archive stream" when fewer than 4 bytes are left.
  uint32_t read_u32();
  // A length byte and that many Windows-1251 bytes, converted strictly ("interface_cp1251_invalid"
  // for a byte with no character).
  std::u16string read_string();
  // Passes over count bytes that carry nothing this system uses.
  void skip(size_t count);

  size_t remaining() const { return data_.size() - position_; }
  uint32_t position() const { return static_cast<uint32_t>(position_); }

 private:
  std::span<const uint8_t> data_;
  size_t position_ = 0;
};

// The key of the command with this id, or the id in lowercase hexadecimal without leading zeros
// when the Commands stream did not define it.
std::u16string command_key_for_id(const CommandIdMap& ids, uint32_t id);

// The Commands stream of a main interface: fills the layout's commands and header flags.
CommandIdMap read_commands_stream(ArchiveReader& reader, InterfaceLayout& layout);

// The main menu stream: the root entry, then every entry in pre-order.
void read_menu_stream(std::span<const uint8_t> stream, InterfaceLayout& layout,
                      const CommandIdMap& ids);

// One menu entry with all its descendants, appended under the given parent index.
void read_menu_entries(InterfaceLayout& layout, ArchiveReader& reader, const CommandIdMap& ids,
                       uint32_t parent);

// The toolbar stream: toolbars, their buttons and icon keys, the layout's icon slots and whether
// a toolbar bitmap ends the stream.
void read_panels_stream(std::span<const uint8_t> stream, InterfaceLayout& layout,
                        const CommandIdMap& ids);

// Who the interface is; for a subordinate binary source also its mask. Raises the header
// reader's code on a bad stream or text.
InterfaceHeader read_interface_header(const InterfaceSource& source);

// The layout of a main interface, from its binary streams or its texts.
InterfaceLayout read_interface_layout(const InterfaceSource& source);

}  // namespace pelmora77::interface_layout
