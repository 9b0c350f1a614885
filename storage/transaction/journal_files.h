// Writing, copying and flushing the files of a transaction journal and of its targets: whole
// journal files, the atomic replacement of the manifest, and copies between open files through
// one 1 MiB buffer. Every failed system call throws "<operation> failed: <code>".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os_file.h"
#include "storage/transaction/transaction_manifest.h"

namespace pelmora77::database {

inline constexpr uint32_t copy_buffer_bytes = 1048576;

// Positions at 0, writes every byte, sets the end of file at size, flushes when durable.
void write_file_contents(platform::OsFile& file, const uint8_t* bytes, uint64_t size, bool durable);

// Creates or truncates the file (no sharing; write-through when durable) and writes the bytes.
void write_journal_file(const std::u16string& path, const uint8_t* bytes, uint64_t size,
                        bool durable);
void write_journal_file(const std::u16string& path, const std::string& text, bool durable);

// Writes "manifest.next" and moves it over "manifest": the manifest is always either the
// complete old text or the complete new one.
void replace_transaction_manifest(const std::u16string& journal, const std::string& state,
                                  const std::vector<ManifestEntry>& entries,
                                  const std::string& version, bool durable,
                                  const std::vector<JournalFileDigest>& file_digests = {});

// The length and SHA-256 of bytes, or of a whole file, as the manifest records them for the
// journal file of that name.
JournalFileDigest journal_digest(const std::u16string& journal_file, const uint8_t* bytes,
                                 uint64_t size);
JournalFileDigest journal_file_digest(const std::u16string& journal_file);
// Recovery's check of the journal's recorded files; throws "transaction journal file does not
// match its manifest: <name>" when one is missing, shorter, longer or different.
void verify_journal_file_digests(const std::u16string& journal,
                                 const std::vector<JournalFileDigest>& file_digests);

// Copies source into destination from offset 0 and cuts the destination after the last byte.
// Whether a copy is flushed to disk, and whether its bytes count as journal writes in the
// action's statistics.
struct CopyOptions {
  bool flush = false;
  bool journal_write = false;
  JournalFileDigest* digest = nullptr;  // when set, receives the copied bytes' length and digest
};
void copy_file_contents(platform::OsFile& source, platform::OsFile& destination,
                        CopyOptions options);
void copy_into_journal_file(platform::OsFile& source, const std::u16string& journal_file,
                            bool flush, JournalFileDigest* digest = nullptr);
void copy_journal_file_into(const std::u16string& journal_file, platform::OsFile& destination,
                            bool flush);
// Sets *opened once the destination is open, so a caller can tell a file it made (and may
// remove again) from one that was already there.
void copy_journal_file_to_path(const std::u16string& journal_file,
                               const std::u16string& destination,
                               platform::FileDisposition disposition, bool flush,
                               bool* opened = nullptr);

void flush_file(platform::OsFile& file);
uint64_t handle_file_size(platform::OsFile& file);

// What a write call that reports 0 bytes written means: the copy's "short transaction write",
// or the delta's system failure "<operation> failed: <code>".
enum class ZeroWrite { short_write, system_failure };

// Writes every byte at the file pointer, in chunks.
void write_all(platform::OsFile& file, const uint8_t* bytes, uint64_t size,
               const std::string& operation, ZeroWrite zero_write = ZeroWrite::short_write);

}  // namespace pelmora77::database
