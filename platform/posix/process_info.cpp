#include "platform/process_info.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <string>

#include "platform/text_conversion.h"

namespace pelmora77::platform {

uint32_t current_process_id() { return static_cast<uint32_t>(::getpid()); }

uint64_t current_thread_id() { return static_cast<uint64_t>(::syscall(SYS_gettid)); }

std::u16string current_executable_path() {
  std::string buffer(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) return {};
  buffer.resize(static_cast<size_t>(length));
  return utf8_to_utf16(buffer);
}

}  // namespace pelmora77::platform
