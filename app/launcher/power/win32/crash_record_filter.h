// The process's unhandled-exception filter. It composes the crash record (app/launcher/power/
// crash_record.h) of the fault, writes it to the process's standard error when it has one,
// and hands the exception on to the system's default handling in every case, so that the
// system's own error reporting and the end of the process take place as usual. It takes no
// lock and touches neither the application state nor its windows.
#pragma once

#include <windows.h>

#include <string>

namespace pelmora77 {

LONG WINAPI write_crash_record(EXCEPTION_POINTERS* pointers);

// The text the filter composed last in this process; empty before any fault.
std::u16string last_crash_record();

}  // namespace pelmora77
