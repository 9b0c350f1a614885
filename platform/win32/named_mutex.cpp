#include "platform/named_mutex.h"

#include <windows.h>

namespace pelmora77::platform {

NamedMutex::~NamedMutex() { release(); }

bool NamedMutex::try_acquire(const std::u16string& name) {
  release();
  const std::wstring wide(name.begin(), name.end());
  handle_ = CreateMutexW(nullptr, FALSE, wide.c_str());
  if (handle_ == nullptr) return false;
  const DWORD wait = WaitForSingleObject(handle_, 0);
  held_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
  return held_;
}

bool NamedMutex::acquire(const std::u16string& name, uint32_t timeout_ms) {
  release();
  const std::wstring wide(name.begin(), name.end());
  handle_ = CreateMutexW(nullptr, FALSE, wide.c_str());
  if (handle_ == nullptr) return false;
  const DWORD wait = WaitForSingleObject(handle_, timeout_ms);
  held_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
  if (!held_) release();
  return held_;
}

void NamedMutex::release() {
  if (handle_ == nullptr) return;
  if (held_) ReleaseMutex(handle_);
  CloseHandle(handle_);
  handle_ = nullptr;
  held_ = false;
}

}  // namespace pelmora77::platform
