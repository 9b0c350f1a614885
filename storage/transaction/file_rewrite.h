// One file of a base replaced whole outside a file transaction: the writer holds the base's
// write lease for the file (as a shared-mode transaction over that one file would), builds the
// new content in memory, writes it to a temporary file beside the old one and flushes it to the
// disk, proves that the old file did not change meanwhile, and moves the temporary file over
// it in one durable step. A crash at any point leaves the old file or the new one, whole; a
// failure never reports a replaced file as untouched.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "storage/transaction/write_lock.h"

namespace pelmora77::database {

// The leases of a writer that replaces one file of a base: the admission byte shared (no
// reader is admitted meanwhile) and the file's target byte exclusively (no transaction or other
// rewrite of the file runs beside it). Taken like a shared-mode transaction's: byte 0 for the
// set-up, pending journals of the base finished first. The root is the file's folder.
class FileWriteLease {
 public:
  explicit FileWriteLease(const std::filesystem::path& file);
  ~FileWriteLease();
  FileWriteLease(const FileWriteLease&) = delete;
  FileWriteLease& operator=(const FileWriteLease&) = delete;

  // The file's canonical path, as transactions name it.
  const std::u16string& target() const { return target_path_; }

 private:
  std::u16string target_path_;
  std::unique_ptr<PacketLease> coordination_;
  TargetLeaseMap target_;
};

// The outcome: "ok", or "write-error" with the text of the failure. When the failure came after
// the move (the read-back, or the move's own flush), `replaced` is set and the message ends in
// "; the table was replaced".
struct FileRewriteOutcome {
  bool ok = false;
  std::string code;
  std::string message;
  bool replaced = false;
};

// What a rewrite does at each of its own steps. Each may throw to stop the rewrite; its text
// becomes the message.
struct FileRewrite {
  // Records the file's state before it is read (size and time, or size and digest).
  std::function<void()> capture;
  // The complete new content, built from the file as it stands.
  std::function<std::vector<uint8_t>()> build;
  // Throws when the file changed since capture.
  std::function<void()> verify_unchanged;
  // Throws when the replaced file does not read back as it must.
  std::function<void()> read_back;
};

// The temporary file: the file's name, ".lintra-txn-", the monotonic clock in nanoseconds and
// ".tmp", in the same folder.
std::filesystem::path rewrite_temporary_path(const std::filesystem::path& file);
// Whether a file name is one that rewrite_temporary_path makes.
bool is_rewrite_temporary_name(std::u16string_view name);

// Deletes the temporary files that killed rewrites left in the root folder. Only for callers
// that hold the admission byte exclusively (a reader's admission, root recovery): then no rewrite
// of the root is running, in this process or another. A file that cannot be deleted stays for
// the next admission.
void remove_rewrite_leftovers(const std::u16string& root);

// Never throws for errors derived from std::exception; they come back in the outcome.
FileRewriteOutcome rewrite_file_through_temporary(const std::filesystem::path& file,
                                                  const FileRewrite& rewrite);

}  // namespace pelmora77::database
