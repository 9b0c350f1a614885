// The compiled-module cache: the IR of every module compiled, per process in memory and per user
// on disk (LOCALAPPDATA/Pelmora77/P5/v2/<2 hex>/<SHA-256 of the key>.lintra, the image exactly as
// the compiler wrote it), so that the same text under the same compiler build is compiled once.
//
// Promises: through compile_or_load_module a key is compiled and decoded at most once per
// process while its result stands; concurrent requests for it wait for that one compilation.
// A failure caused by the run itself (time limit, start, pipes, exit code unavailable) is not
// remembered, so the next request tries again; a failure of the text or the compiler's verdict is
// remembered for the key (which changes with the text and the compiler build). Only the holder of
// a cache file's named mutex writes it, through a temporary file moved into place with
// write-through, so readers see the old or the new whole file. The disk cache is kept within a
// byte bound (oldest files removed first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "language/ir/compiler_process.h"
#include "language/ir/module.h"
#include "language/ir/module_program.h"
#include "platform/named_mutex.h"

namespace pelmora77::module_ir {

using SharedIr = std::shared_ptr<const std::string>;

inline constexpr uint64_t kDefaultCacheDiskLimitBytes = 256ull << 20;

// The cache folder, or empty when LOCALAPPDATA is unset or empty (no disk cache then).
std::u16string cache_directory();
// <folder>/<first two digits of H>/<H>.lintra with H the SHA-256 of the key.
std::u16string cache_file_path(const std::u16string& folder, const std::string& key);

struct CacheFileLock {
  std::unique_ptr<platform::NamedMutex> mutex;
  bool held = false;
};
// The writer lock of a cache file, tried without waiting; nothing for an empty path.
CacheFileLock acquire_cache_lock(const std::u16string& path);
std::string cache_lock_name(const std::u16string& path);

// The whole file (at most 32 MiB, non-empty); empty on any failure.
std::string read_cache_file(const std::u16string& path);
bool write_cache_file(const std::u16string& path, const std::string& bytes);
// Removes the oldest cache files until the folder holds at most limit bytes; keep is spared.
void bound_cache_folder(const std::u16string& folder, uint64_t limit, const std::u16string& keep);
// The on-disk bound (tests and settings change it); 0 restores the default.
void set_cache_disk_limit_bytes(uint64_t limit);

// Header-only check of a cached image: versions 1 to 8.
bool probe_cached_ir(const std::string& bytes, const std::string& expected_digest,
                     uint64_t expected_length, std::string* status);

bool compile_or_load_module(const char* source, size_t length, const CompilerDescriptor& compiler,
                            const ModuleIdentity& identity, SharedModule* module, SharedIr* ir,
                            std::string* status);
// IR only, with the origin in the status: "ok-p5-hit", "ok-source-compiled;p5-write=ok",
// "ok-source-compiled;p5-write=failed", "module-ir-memory-hit", or a failure.
bool compile_or_load_module_reporting(const char* source, size_t length,
                                      const CompilerDescriptor& compiler,
                                      const ModuleIdentity& identity, SharedIr* ir,
                                      std::string* status);
bool load_module_for_program(const char* source, size_t length, std::string_view context_name,
                             SharedModule* module, SharedIr* ir, std::string* status);

// Forgets the in-memory tables (tests that play a fresh process).
void clear_compiled_module_cache();

}  // namespace pelmora77::module_ir
