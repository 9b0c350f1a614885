// The launcher's timer 30653 of idle processing: idle_processing_timer_proc is the TIMERPROC that
// the shell's language services give the timer when module code registers its idle procedure.
#pragma once

#include <windows.h>

#include <functional>

#include "app/shell/idle_processing.h"

namespace pelmora77 {

inline constexpr UINT_PTR kIdleProcessingTimer = 30653;

void CALLBACK idle_processing_timer_proc(HWND window, UINT message, UINT_PTR timer, DWORD tick);

// How a card or list window offers its module runtime to the idle call: the runner of the
// window's open form, or an empty one while the form is not open (or closing). Card and list
// windows install it once their form states exist; until then no window qualifies.
using IdleFormRunnerLookup = std::function<IdleProcedureRunner(HWND window)>;
void set_idle_form_runner_lookup(IdleFormRunnerLookup lookup);

}  // namespace pelmora77
