// The session's binding of the runtime library for a base whose configuration comes from its
// configuration file: the library is loaded from the program's folder, its configuration
// snapshot of the base is opened (from the host's own projected directory when it has one),
// the four legacy contexts are defined and confirmed, the entry points are kept, and the
// snapshot's entries are listed for the later stages, which read streams by name. Absent module
// procedure calls stay null. Every failure frees the library before it returns, so a failed
// entry leaves nothing loaded; the texts of its boxes are the caller's to show.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "metadata/interfaces/runtime_library_exports.h"
#include "metadata/md/md_payload.h"
#include "platform/shared_library.h"

namespace pelmora77 {

// One entry (storage or stream) of the configuration as the library lists it.
struct ConfigurationEntry {
  std::u16string name;  // at most 511 characters
  int32_t kind = 0;     // 1 storage, 2 stream
  uint64_t size = 0;
  int32_t index = 0;  // the library's index, used to read the entry
};

// An entry of the configuration that the program projected itself from the configuration file;
// handed to the library in place of its own reading of the file.
struct ProjectedEntry {
  std::u16string name;
  uint8_t kind = 0;  // 1 storage, 2 stream
  bool has_data = false;
  uint64_t size = 0;
  std::vector<uint8_t> data;
};

// What a bound library leaves for the session.
struct RuntimeLibrarySession {
  platform::SharedLibraryHandle library = nullptr;
  runtime_library::SnapshotCloseFunction close_snapshot = nullptr;
  // The module procedure calls, ordinals 2518, 2521, 2519, 2520 and 2527 in that order; null
  // while the library does not export them.
  std::array<void*, 5> module_calls{};
  // The snapshot's status, with "; cfb-entries=" and the count when the library can count.
  std::u16string detail;
  bool bound = false;
  bool exclusive = false;
  std::vector<ConfigurationEntry> entries;
};

// Configuration source kinds of the base being entered.
inline constexpr int kSourceKindSrc = 1;
inline constexpr int kSourceKindMd = 2;

struct RuntimeBindingRequest {
  std::u16string program_folder;
  std::u16string base_path;
  std::u16string mode_text;  // the state's mode, "DOVORUZUDI"
  int source_kind = kSourceKindMd;
  bool force_md = false;
  bool exclusive = false;
  // The program's own directory of the configuration file, when it has one (MD authority).
  const std::vector<ProjectedEntry>* projected = nullptr;
};

// Shows a failure (text, title); empty when no launcher window exists and failures stay silent.
using BindingFailureReporter =
    std::function<void(const std::u16string& text, const std::u16string& title)>;
// Receives the diagnostic line of a refused snapshot ("pelmora-session-status=...\n").
using BindingTrace = std::function<void(const std::u16string& line)>;

inline constexpr const char16_t* kRuntimeLibraryStem = u"Pelmora";
inline constexpr uint32_t kStatusCapacity = 256;
inline constexpr uint32_t kMaxConfigurationEntries = 100000;
inline constexpr uint64_t kMaxContainerStream = 4194304;

// The runtime library's file in the program folder.
std::u16string runtime_library_path(const std::u16string& program_folder);

// The entry's probe: the library loads from the program folder and has its open and close
// ordinals; the library is freed again either way.
bool probe_runtime_library(const std::u16string& program_folder);

// The status text the detail text of a binding starts from: the mode, then ";authority=Src" or
// ";authority=MD", then ";force-md=1" when MD is forced.
std::u16string runtime_detail_text(const std::u16string& mode_text, int source_kind, bool force_md);

// Opens the library's snapshot: with the MD authority and a projected directory through the
// directory export (status 3 and "md-snapshot-session-api-unavailable" when the library lacks
// it), otherwise through the plain open. The status text goes to the 256-character buffer.
int32_t open_runtime_snapshot(platform::SharedLibraryHandle library, char16_t* status,
                              const std::u16string& base_path, const std::u16string& detail,
                              bool& exclusive, runtime_library::SnapshotOpenFunction open,
                              int source_kind, const std::vector<ProjectedEntry>* projected);

// Loads, opens, defines the contexts and keeps the entry points; false on any failure, with
// the failure shown through the reporter and nothing left loaded.
bool bind_runtime_library(RuntimeLibrarySession& session, const RuntimeBindingRequest& request,
                          const BindingFailureReporter& report, const BindingTrace& trace = {});

// Lists the snapshot's entries into the session (sorted by name, then kind, then size) and
// returns the listing, or one of the texts "CFB entry API unavailable.", "CFB entry count
// exceeds safety limit.", "CFB entry read failed.".
std::u16string list_configuration_entries(RuntimeLibrarySession& session);

// Reads the stream of that exact name from the session's entries; true only when the whole
// stream, of the size listed, was read within max_size bytes.
bool read_named_stream(const RuntimeLibrarySession& session, const std::u16string& name,
                       uint64_t max_size, std::vector<uint8_t>& bytes);

// Reads the named stream (at most 4 MiB) and parses it as a "Container.Contents" list into
// entries, replacing what was there; true when the list is not empty.
bool read_container_contents(const RuntimeLibrarySession& session, const std::u16string& name,
                             std::vector<configuration_materializer::ContainerEntry>& entries);

// Closes the snapshot and frees the library; the session is empty afterwards. Harmless on an
// empty session.
void release_runtime_library(RuntimeLibrarySession& session);

}  // namespace pelmora77
