// Process-wide state of the runtime library (module contexts, system functions, value
// collections). Each component that keeps state for the life of the process lists it here with
// the call that resets it for tests.
#pragma once
