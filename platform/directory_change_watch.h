// A non-recursive watch on one folder for changes of file names, sizes and last-write times
// (FindFirstChangeNotificationW on Windows, inotify natively). It never blocks: poll() looks
// with a zero time-out. Once a change is signalled the watch stays signalled until rearm().
// Only folders on fixed local drives are watched; elsewhere the caller rechecks the files.
#pragma once

#include <memory>
#include <string>

namespace pelmora77::platform {

class DirectoryChangeWatch {
 public:
  enum class Poll { quiet, signalled, failed };

  // A watch on the absolute folder, or null when none can be opened.
  static std::unique_ptr<DirectoryChangeWatch> open(const std::u16string& absolute_folder);
  ~DirectoryChangeWatch();
  DirectoryChangeWatch(const DirectoryChangeWatch&) = delete;
  DirectoryChangeWatch& operator=(const DirectoryChangeWatch&) = delete;

  Poll poll();
  // Forgets the changes signalled so far; false when the watch cannot go on.
  bool rearm();

 private:
  explicit DirectoryChangeWatch(void* handle) : handle_(handle) {}
  void* handle_;
};

// True when the absolute path lies on a fixed local drive (not removable, network, optical or
// RAM; natively: not a network file system).
bool is_fixed_drive(const std::u16string& absolute_path);

}  // namespace pelmora77::platform
