// Reading files as table readers need it: opened while other processes read, write and delete
// them (no lock is taken), read at given positions without a shared file pointer, and measured
// (size and last write time, in 100-nanosecond units since 1601-01-01 on both builds); and the
// user's local application-data folder. Writing, moving and deleting files is os_file.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora77::platform {

struct FileId;  // os_file.h

struct FileInfo {
  uint64_t size = 0;
  int64_t write_time = 0;
};

// A regular file's size and last write time (links followed); empty when the path does not
// name a readable regular file.
std::optional<FileInfo> file_info(std::u16string_view path);
// The same with the file's id, from the one look-up (readers that keep a file open check with it
// that the path still names the file they hold).
std::optional<FileInfo> file_info(std::u16string_view path, FileId* id);

// Whether another opener can replace (move a file over) or delete and make again a file that
// this process holds open with delete sharing: natively yes; Windows refuses both while any
// handle of the file is open, so a handle kept there must not outlive the read that needs it.
bool held_files_can_be_replaced();

// A file open for reading, shared with every other opener for reading, writing and deleting.
class ReadOnlyFile {
 public:
  ReadOnlyFile() = default;
  ~ReadOnlyFile();
  ReadOnlyFile(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // False when the path is not a regular file that can be opened (missing, a folder, a device,
  // no access).
  bool open(std::u16string_view path);
  bool is_open() const;
  void close();

  // Reads up to size bytes at offset; the number of bytes read (short only at the end of the
  // file), or an empty optional on a read error.
  std::optional<size_t> read_at(uint64_t offset, void* buffer, size_t size) const;
  std::optional<uint64_t> size() const;

  // The system's handle (a HANDLE on Windows, a descriptor natively), for file_view.h.
  intptr_t native_handle() const { return handle_; }

 private:
  intptr_t handle_ = -1;
};

// The user's local application-data folder (on Linux the cache folder of the XDG layout).
std::optional<std::u16string> local_app_data_folder();

// The folder for temporary files: GetTempPathW on Windows, TMPDIR or /tmp on Linux.
std::u16string temp_folder();

}  // namespace pelmora77::platform
