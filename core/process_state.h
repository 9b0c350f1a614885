// Every piece of state of the core library that outlives a call: what it is, where it lives,
// who uses it and how it goes back to its start.
//
// Per thread:
// - runtime block: the phase and progress observers, the profile collector, the innermost open
//   timing span and the unattributed time (core/profiling/runtime_thread_state.cpp,
//   thread_runtime_state). Installed by the layers that observe or profile an operation, which
//   put the previous values back when they are done; used by PhaseScope and PhaseSpan. Reset:
//   profiling::reset_thread_runtime_state on the thread.
// - provider action counters: the installed counter block and lock-state record, and the
//   read-time scope depth (core/telemetry/provider_telemetry_counters.cpp). Installed by the
//   provider's telemetry scope (ActionCountersScope, ProviderCountersScope), which puts the
//   previous pair back; storage readers, the CDX patcher and file transactions add to them.
// - storage trace context: the timing sink and current slice that storage timing scopes add to
//   (core/telemetry/storage_timing_scope.cpp). Set by the provider for an action, which puts
//   the previous context back.
//
// Process-wide there is only the value trace registry (core/value/applied/value_trace.cpp), a
// constant built on first use.
#pragma once

#include "core/profiling/runtime_thread_state.h"
