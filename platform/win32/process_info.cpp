#include "platform/process_info.h"

#include <windows.h>

namespace pelmora77::platform {

uint32_t current_process_id() { return GetCurrentProcessId(); }

uint64_t current_thread_id() { return GetCurrentThreadId(); }

std::u16string current_executable_path() {
  std::u16string buffer(32768, u'\0');
  const DWORD length = GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t*>(buffer.data()),
                                          static_cast<DWORD>(buffer.size()));
  if (length == 0 || length >= buffer.size()) return {};
  buffer.resize(length);
  return buffer;
}

}  // namespace pelmora77::platform
