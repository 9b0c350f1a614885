// The user's interface (menus, panels and commands of the configuration) chosen for the
// logged-in user and read into the application state: from the source tree's "Интерфейсы" when
// the session runs from one, else from the "UserDef" storage of the configuration file through
// the runtime library's snapshot. The user's rights profile is loaded on the way when needed.
//
// Promises:
//  - load_user_interface_layout never throws: a failure is false with its text; the state's
//    layout then carries the layout's own error when the layout was read at all.
//  - A configuration stream counts only when it is listed, read whole and exactly as long as
//    listed; every stream read is capped at 4 MiB.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "metadata/interfaces/interface_layout.h"

namespace pelmora77 {

class State;

// One stream of the configuration snapshot.
struct ConfigurationStreamEntry {
  std::u16string name;
  uint64_t size = 0;
  uint32_t index = 0;
};

// What the configuration-file variant reads of the snapshot; bound to the runtime library by
// bind_configuration_snapshot_access, replaced by tests.
struct ConfigurationSnapshotAccess {
  // False when the library offers no entry listing.
  std::function<bool(std::vector<ConfigurationStreamEntry>* streams)> list_streams;
  // The whole entry at the index, at most max_size bytes; nothing when it cannot be read.
  std::function<std::optional<std::vector<uint8_t>>(uint32_t index, uint64_t max_size)> read;
};

inline constexpr uint64_t kMaxLayoutStreamSize = 4194304;

// The entry listing (ordinals 2512 and 2516) and the chunk reader of the state's runtime
// library; list_streams answers false when either listing ordinal is missing.
ConfigurationSnapshotAccess bind_configuration_snapshot_access(const State& state);

// The interface command stream: "Команда: " + name + LF per command, in the order of the
// layout's commands; declared_size is the number of UTF-16 units times 2.
struct InterfaceCommandStream {
  std::u16string text;
  uint32_t declared_size = 0;
};
InterfaceCommandStream compose_interface_command_stream(
    const interface_layout::InterfaceLayout& layout);

// The command names of a stream, after checking it against its declared size:
// "interface-command-stream-truncated" when the text is shorter than declared,
// "interface-command-stream-size-mismatch" when it is longer or odd; the code goes to *error.
bool apply_interface_command_stream(const InterfaceCommandStream& stream,
                                    const std::u16string& source_label,
                                    std::vector<std::u16string>* commands, std::u16string* error);

bool load_user_interface_layout(State& state, std::u16string* error);

// Forgets the previous entry's profiles, layout, command table, menu and navigator entries and
// access policy (the menu pictures are released with the shell's menus).
void reset_user_interface_and_rights(State& state);
bool load_user_interface_layout(State& state, std::u16string* error,
                                const ConfigurationSnapshotAccess& access);

}  // namespace pelmora77
