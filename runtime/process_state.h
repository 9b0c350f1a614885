// Process-wide state of the runtime library (module contexts, system functions, value
// collections). Each component that keeps state for the life of the process lists it here with
// the call that resets it for tests.
//
// - runtime/module/module_context.cpp: six 64-bit handle counters (constant, catalog, document,
//   enumeration, metadata and module handle prefixes), taken atomically by every module context;
//   never reset (numbers only have to be unique).
// - runtime/module/thread_markers.cpp: per-thread markers (the session whose global module the
//   thread runs, the session whose start runs on it, the start flag, the current predefined
//   procedure context, the view-mode flag, the executor mode); every user restores them.
// - runtime/module/legacy_write_detection.cpp: the constant name sets of legacy writes and of
//   the allowed automation ProgIDs, built once.
#pragma once
