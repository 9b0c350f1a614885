// Every piece of state of the runtime library that outlives a call: what it is, where it lives,
// who uses it and how it goes back to its start.
//
// Process-wide, in the loaded library only:
// - configuration snapshot: the one snapshot that the exports serve, with the context flags
//   (runtime_library/exports/library_exports.cpp, process_snapshot). Empty and closed at load;
//   replaced by an open (ordinals 2510/2524 and 2528), emptied by a failed one; the context
//   definitions only set flags. Used by the host's user-interface thread only, without a lock.
//   It holds no handle of the configuration file between calls. Reset: snapshot_close
//   (ordinals 2509/2523), which also clears the flags.
//
// The static library (configuration_snapshot.h) keeps no state of its own: every operation
// works on the snapshot its caller passes.
#pragma once
