// Every piece of state of the runtime library that outlives a call: what it is, where it lives,
// who uses it and how it goes back to its start.
//
// Process-wide, in the loaded library only:
// - configuration snapshot: the one snapshot that the exports serve
//   (runtime_library/exports/library_exports.cpp, process_snapshot). Empty and closed at load;
//   replaced by an open (ordinal 2524), emptied by a failed one. Used by the host's user-
//   interface thread only, without a lock. Reset: snapshot_close (ordinal 2523).
//
// The static library (configuration_snapshot.h) keeps no state of its own: every operation
// works on the snapshot its caller passes.
#pragma once
