// The two pieces on disk that make publishing into a source tree safe while other processes read
// it: the publication gate (one byte of "gate.lock", locked exclusively by a publisher and shared
// by readers, never waited for) and the publication state file "state.tsv", which tells whether a
// publication was interrupted and how to undo it. Also the atomic replacement every publication
// write uses. Failures are thrown as a Failure (core/failure.h) whose code and text are the code.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/os_file.h"

namespace pelmora77::source {

struct SrcWorkspace;
struct ResourceIdentity;

inline constexpr char publication_state_schema[] = "schema=pelmora77.source-publication.v1";

// A held (or probed) gate; move-only. Destroying it unlocks the byte when locked and closes the
// file. A probe (no gate file yet) holds neither.
struct PublicationGate {
  platform::OsFile handle;
  bool locked = false;

  PublicationGate() = default;
  ~PublicationGate();
  PublicationGate(PublicationGate&& other) noexcept;
  PublicationGate& operator=(PublicationGate&& other) noexcept;
  PublicationGate(const PublicationGate&) = delete;
  PublicationGate& operator=(const PublicationGate&) = delete;

  void release();
};

// One resource line of a dirty state.
struct PublicationStateEntry {
  std::u16string path;      // relative to the publication root
  bool existed = false;     // a regular file before the publication
  std::u16string preimage;  // the control folder joined with the preimage name
  std::string digest;       // SHA-256 of the previous content, hex
};

std::u16string publication_root(const SrcWorkspace& workspace);
std::u16string publication_control_folder(const std::u16string& root);
std::u16string publication_state_path(const std::u16string& root);

// "src-publication-busy", "src-publication-lock-open-failed",
// "src-publication-control-unavailable", "src-publication-state-unreadable",
// "src-publication-state-invalid".
PublicationGate acquire_publication_gate(const std::u16string& root, bool exclusive);

// Undoes an interrupted publication under the exclusive gate.
using PublicationRecovery = std::function<void(const std::u16string& root)>;

// Rolls a dirty state back: every recorded resource is restored from its preimage (checked
// against its digest) or removed, then the state is committed empty. Stops at the first entry
// that cannot be undone and leaves the state dirty ("src-publication-recovery-path-invalid",
// "src-publication-preimage-missing", "src-publication-recovery-failed"). Built in
// publication_run.cpp.
void recover_publication(const std::u16string& root);

// The gate held shared (or a probe) with no dirty state behind it: a dirty state is recovered
// under the exclusive gate, at most twice ("src-publication-recovery-failed" after that).
PublicationGate acquire_stable_read_gate(const std::u16string& root,
                                         const PublicationRecovery& recovery = recover_publication);

std::vector<PublicationStateEntry> read_publication_state(const std::u16string& root,
                                                          bool* dirty = nullptr);

// Writes the committed state; "src-publication-state-write-failed".
void commit_publication_state(const std::u16string& root, uint64_t token,
                              const std::vector<ResourceIdentity>& identities);

// Written to "<path>.tmp-<pid>-<tid>", flushed, and moved over the target with replace and
// write-through; false leaves the target unchanged.
bool write_file_atomically(const std::u16string& path, const std::string& bytes);
bool write_text_atomically(const std::u16string& path, const std::string& text);

// Releases the workspace's gate and resets every field of the workspace.
void release_publication_gate(SrcWorkspace& workspace);

// The path with "/" separators and every leading "./" removed.
std::u16string relative_resource_key(const std::u16string& relative_path);

}  // namespace pelmora77::source
