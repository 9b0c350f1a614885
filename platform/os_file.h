// Files opened the way the transaction layer needs them: explicit access, sharing, creation
// disposition and write-through; reads and writes at the file pointer; byte-range locks that
// belong to the open handle; moves and deletions of files. Both builds behave alike:
//  - a byte-range lock is held by the handle that took it, never waits (fail-immediately), and a
//    second handle of the same process is refused like another process;
//  - locks are mandatory for reads and writes through this class: a handle cannot read a range
//    that another handle holds exclusively, nor write a range that another handle holds at all
//    (error_lock_violation, as Windows reports it);
//  - a move with write-through is durable when it returns (the folder is flushed as well).
// Every failing call returns false and leaves its code in platform::last_error().
#pragma once

#include <cstdint>
#include <string>

namespace pelmora77::platform {

// The calling thread's last system error code (GetLastError / errno) and its setter.
uint32_t last_error();
void set_last_error(uint32_t code);

// Codes both builds report for the same situations.
inline constexpr uint32_t error_file_not_found = 2;
inline constexpr uint32_t error_lock_violation = 33;

enum class FileAccess : uint32_t { read = 1, write = 2, read_write = 3 };

enum FileShare : uint32_t {
  share_none = 0,
  share_read = 1,
  share_write = 2,
  share_delete = 4,
  share_all = 7
};

enum class FileDisposition { open_existing, open_always, create_new, create_always };

// Which file a handle or a path names: the volume serial number and the file index on Windows,
// the device and inode natively. A file deleted and made again under its name gets a new id,
// even when its size and write time are those of the old one.
struct FileId {
  uint64_t volume = 0;
  uint64_t index = 0;
  bool operator==(const FileId& other) const = default;
};

struct FileOpenOptions {
  FileAccess access = FileAccess::read;
  uint32_t share = share_all;
  FileDisposition disposition = FileDisposition::open_existing;
  bool write_through = false;
  bool random_access = false;
};

// One open file handle; move-only, closed on destruction.
class OsFile {
 public:
  OsFile() = default;
  ~OsFile();
  OsFile(OsFile&& other) noexcept;
  OsFile& operator=(OsFile&& other) noexcept;
  OsFile(const OsFile&) = delete;
  OsFile& operator=(const OsFile&) = delete;

  // Opens the path (UTF-16); false and last_error() on failure.
  bool open(const std::u16string& path, const FileOpenOptions& options);
  // Creates a new private file in the folder for temporary files, named after the prefix (at
  // most three characters are used on Windows), open for reading and writing. No other handle
  // may write it, and the file disappears when this handle closes, also when the process dies.
  bool open_private_temporary(const std::u16string& prefix);
  bool is_open() const;
  void close();

  // Reads at most size bytes at the file pointer; *done is 0 at the end of the file.
  bool read(void* buffer, uint32_t size, uint32_t* done);
  bool write(const void* buffer, uint32_t size, uint32_t* done);
  // Moves the file pointer to an absolute offset; position() is the pointer as it stands.
  bool seek(uint64_t offset);
  bool position(uint64_t* offset);
  bool size(uint64_t* size);
  // Cuts or extends the file at the file pointer.
  bool set_end_of_file();
  bool flush();
  // The id of the file this handle has open (which may since have lost its name).
  bool id(FileId* id);

  // One range [offset, offset + length) of the file, locked through this handle without waiting.
  // Contention reports false with error_lock_violation.
  bool lock_range(uint64_t offset, uint64_t length, bool exclusive);
  bool unlock_range(uint64_t offset, uint64_t length);

 private:
#ifdef _WIN32
  void* handle_ = reinterpret_cast<void*>(static_cast<intptr_t>(-1));
#else
  int fd_ = -1;
  bool read_only_ = false;
  bool mandatory_check(uint64_t length, bool for_write);
#endif
};

// How move_file treats the destination and the disk.
struct MoveOptions {
  bool replace = false;        // an existing destination is replaced
  bool write_through = false;  // the move is on disk when the call returns
};

// Moves a file. Fails across volumes.
bool move_file(const std::u16string& from, const std::u16string& to, MoveOptions options);

// Makes the entries of a folder (files created, moved or deleted in it) durable. Windows keeps
// its folders durable through the file system's own log, so this does nothing there.
bool flush_folder(const std::u16string& path);

// Deletes a file; a missing file fails with error_file_not_found.
bool delete_file(const std::u16string& path);

// The id of the file the path names now (links followed); a missing file fails with
// error_file_not_found.
bool file_id(const std::u16string& path, FileId* id);

}  // namespace pelmora77::platform
