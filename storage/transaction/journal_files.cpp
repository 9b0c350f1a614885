#include "storage/transaction/journal_files.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "platform/file_system.h"
#include "platform/sha256.h"
#include "platform/text_conversion.h"
#include "storage/transaction/commit_steps.h"
#include "storage/transaction/system_failure.h"
#include "storage/transaction/transaction_statistics.h"

namespace pelmora77::database {

namespace {

void write_chunk(platform::OsFile& file, const uint8_t* bytes, uint32_t size,
                 const std::string& operation, ZeroWrite zero_write) {
  uint32_t written = 0;
  while (written < size) {
    uint32_t done = 0;
    if (!file.write(bytes + written, size - written, &done)) throw_system_failure(operation);
    if (done == 0 && zero_write == ZeroWrite::system_failure) throw_system_failure(operation);
    if (done == 0) throw std::runtime_error("short transaction write");
    written += done;
  }
}

platform::OsFile open_or_throw(const std::u16string& path, const platform::FileOpenOptions& options,
                               const std::string& operation) {
  platform::OsFile file;
  if (!file.open(path, options)) throw_system_failure(operation);
  statistics::count_open();
  return file;
}

platform::OsFile open_journal_source(const std::u16string& journal_file) {
  platform::FileOpenOptions options;
  options.access = platform::FileAccess::read;
  options.share = platform::share_read;
  options.disposition = platform::FileDisposition::open_existing;
  return open_or_throw(journal_file, options, "CreateFileW journal source");
}

std::u16string parent_of(const std::u16string& path) {
  return from_fs_path(to_fs_path(path).parent_path());
}

// SHA-256 of a journal file's bytes as it is written or read, piece by piece.
class DigestBuilder {
 public:
  void add(const uint8_t* bytes, uint64_t size) {
    size_ += size;
    while (size > 0) {
      const auto piece = static_cast<size_t>(std::min<uint64_t>(size, copy_buffer_bytes));
      if (!stream_.update(bytes, piece)) throw std::runtime_error("SHA-256 of journal file failed");
      bytes += piece;
      size -= piece;
    }
  }
  JournalFileDigest finish(const std::u16string& journal_file) {
    std::array<uint8_t, 32> digest{};
    if (!stream_.finish(digest)) throw std::runtime_error("SHA-256 of journal file failed");
    return JournalFileDigest{
        platform::utf16_to_utf8(file_name_of(journal_file)), size_,
        hex_upper(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()))};
  }

 private:
  static std::u16string file_name_of(const std::u16string& path) {
    return from_fs_path(to_fs_path(path).filename());
  }
  platform::Sha256Stream stream_;
  uint64_t size_ = 0;
};

}  // namespace

void write_all(platform::OsFile& file, const uint8_t* bytes, uint64_t size,
               const std::string& operation, ZeroWrite zero_write) {
  uint64_t at = 0;
  while (at < size) {
    const auto chunk = static_cast<uint32_t>(std::min<uint64_t>(size - at, copy_buffer_bytes));
    if (commit_step_observer_installed() && chunk > 1) {
      // Two halves with a step between them: a crash test can stop the writer mid-write.
      const uint32_t half = chunk / 2;
      write_chunk(file, bytes + at, half, operation, zero_write);
      reach_commit_step("torn-write");
      write_chunk(file, bytes + at + half, chunk - half, operation, zero_write);
    } else {
      write_chunk(file, bytes + at, chunk, operation, zero_write);
    }
    at += chunk;
  }
}

void write_file_contents(platform::OsFile& file, const uint8_t* bytes, uint64_t size,
                         bool durable) {
  if (!file.seek(0)) throw_system_failure("SetFilePointerEx");
  write_all(file, bytes, size, "WriteFile");
  statistics::count_write(size, false);
  if (!file.seek(size) || !file.set_end_of_file()) throw_system_failure("SetEndOfFile");
  if (durable) flush_file(file);
}

void write_journal_file(const std::u16string& path, const uint8_t* bytes, uint64_t size,
                        bool durable) {
  platform::FileOpenOptions options;
  options.access = platform::FileAccess::read_write;
  options.share = platform::share_none;
  options.disposition = platform::FileDisposition::create_always;
  options.write_through = durable;
  platform::OsFile file = open_or_throw(path, options, "CreateFileW journal");
  write_file_contents(file, bytes, size, durable);
}

void write_journal_file(const std::u16string& path, const std::string& text, bool durable) {
  write_journal_file(path, reinterpret_cast<const uint8_t*>(text.data()), text.size(), durable);
}

void replace_transaction_manifest(const std::u16string& journal, const std::string& state,
                                  const std::vector<ManifestEntry>& entries,
                                  const std::string& version, bool durable,
                                  const std::vector<JournalFileDigest>& file_digests) {
  const std::u16string next = journal_file_path(journal, u"manifest.next");
  write_journal_file(next, format_transaction_manifest(version, state, entries, file_digests),
                     durable);
  reach_commit_step("manifest-next-written");
  if (!platform::move_file(next, journal_file_path(journal, u"manifest"),
                           {.replace = true, .write_through = durable})) {
    throw_system_failure("replace transaction manifest");
  }
}

void copy_file_contents(platform::OsFile& source, platform::OsFile& destination,
                        CopyOptions options) {
  if (!source.seek(0) || !destination.seek(0)) throw_system_failure("SetFilePointerEx");
  statistics::count_seeks(2);
  std::vector<uint8_t> buffer(copy_buffer_bytes, 0);
  std::optional<DigestBuilder> digest;
  if (options.digest != nullptr) digest.emplace();
  for (;;) {
    uint32_t got = 0;
    if (!source.read(buffer.data(), copy_buffer_bytes, &got)) throw_system_failure("ReadFile");
    statistics::count_read(got);
    if (got == 0) break;
    write_all(destination, buffer.data(), got, "WriteFile");
    statistics::count_write(got, options.journal_write);
    if (digest) digest->add(buffer.data(), got);
  }
  if (digest) *options.digest = digest->finish(u"");
  uint64_t end = 0;
  statistics::count_seeks(1);
  if (!destination.position(&end) || !destination.set_end_of_file())
    throw_system_failure("Finalize transaction copy");
  if (!options.flush) return;
  const int64_t started = statistics::steady_now_ns();
  if (!destination.flush()) throw_system_failure("Finalize transaction copy");
  statistics::count_flush(started);
}

void copy_into_journal_file(platform::OsFile& source, const std::u16string& journal_file,
                            bool flush, JournalFileDigest* digest) {
  platform::FileOpenOptions options;
  options.access = platform::FileAccess::read_write;
  options.share = platform::share_none;
  options.disposition = platform::FileDisposition::create_always;
  options.write_through = flush;
  platform::OsFile destination = open_or_throw(journal_file, options, "CreateFileW journal copy");
  copy_file_contents(source, destination,
                     {.flush = flush, .journal_write = true, .digest = digest});
  if (digest != nullptr) {
    digest->name = platform::utf16_to_utf8(from_fs_path(to_fs_path(journal_file).filename()));
  }
}

JournalFileDigest journal_digest(const std::u16string& journal_file, const uint8_t* bytes,
                                 uint64_t size) {
  DigestBuilder digest;
  digest.add(bytes, size);
  return digest.finish(journal_file);
}

JournalFileDigest journal_file_digest(const std::u16string& journal_file) {
  platform::OsFile file = open_journal_source(journal_file);
  DigestBuilder digest;
  std::vector<uint8_t> buffer(copy_buffer_bytes, 0);
  for (;;) {
    uint32_t got = 0;
    if (!file.read(buffer.data(), copy_buffer_bytes, &got)) throw_system_failure("ReadFile");
    if (got == 0) break;
    digest.add(buffer.data(), got);
  }
  return digest.finish(journal_file);
}

void verify_journal_file_digests(const std::u16string& journal,
                                 const std::vector<JournalFileDigest>& file_digests) {
  for (const JournalFileDigest& recorded : file_digests) {
    const std::u16string path = journal_file_path(journal, platform::utf8_to_utf16(recorded.name));
    platform::PathInfo info;
    bool same = platform::path_info(path, &info) && info.kind == platform::PathKind::file &&
                info.size == recorded.size;
    // The length first: a file cut short by a power loss is refused without reading it.
    same = same && journal_file_digest(path).sha256 == recorded.sha256;
    if (!same) {
      throw std::runtime_error("transaction journal file does not match its manifest: " +
                               recorded.name);
    }
  }
}

void copy_journal_file_into(const std::u16string& journal_file, platform::OsFile& destination,
                            bool flush) {
  platform::OsFile source = open_journal_source(journal_file);
  copy_file_contents(source, destination, {.flush = flush, .journal_write = false});
}

void copy_journal_file_to_path(const std::u16string& journal_file,
                               const std::u16string& destination_path,
                               platform::FileDisposition disposition, bool flush, bool* opened) {
  platform::OsFile source = open_journal_source(journal_file);
  platform::FileOpenOptions options;
  options.access = platform::FileAccess::read_write;
  // Shared: the process's cache of data files may still hold a handle of a target it restores
  // (a deleted target moved back, say); an exclusive open would then fail until the process ends.
  // The caller's target lease keeps every other writer away.
  options.share = platform::share_all;
  options.disposition = disposition;
  options.write_through = flush;
  platform::OsFile destination =
      open_or_throw(destination_path, options, "CreateFileW transaction target");
  if (opened != nullptr) *opened = true;
  copy_file_contents(source, destination, {.flush = flush, .journal_write = false});
  // A new file's name must be as durable as its bytes.
  if (flush && !platform::flush_folder(parent_of(destination_path)))
    throw_system_failure("FlushFileBuffers");
}

void flush_file(platform::OsFile& file) {
  const int64_t started = statistics::steady_now_ns();
  if (!file.flush()) throw_system_failure("FlushFileBuffers");
  statistics::count_flush(started);
}

uint64_t handle_file_size(platform::OsFile& file) {
  uint64_t size = 0;
  if (!file.size(&size)) throw_system_failure("GetFileSizeEx");
  return size;
}

}  // namespace pelmora77::database
