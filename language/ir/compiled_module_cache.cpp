#include "language/ir/compiled_module_cache.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "core/profiling/phase_scope.h"
#include "core/text/lower_hex.h"
#include "language/ir/ir_decoder.h"
#include "language/ir/ir_format.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/os_file.h"
#include "platform/process_info.h"
#include "platform/sha256.h"
#include "platform/text_conversion.h"

namespace pelmora77::module_ir {

namespace {

namespace fs = std::filesystem;

std::atomic<uint64_t> g_disk_limit{kDefaultCacheDiskLimitBytes};

std::string sha256_hex(std::string_view bytes) {
  std::array<uint8_t, 32> digest{};
  if (platform::sha256(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), digest) !=
      platform::Sha256Status::ok)
    return {};
  return text::to_lower_hex(digest.data(), digest.size());
}

struct CompileCacheEntry {
  SharedModule module;
  SharedIr ir;
  std::string status;
  bool ready = false;
  std::condition_variable ready_changed;
};

struct CompiledModuleCache {
  std::mutex mutex;
  std::unordered_map<std::string, std::shared_ptr<CompileCacheEntry>> entries;
  std::unordered_map<std::string, std::weak_ptr<const std::string>> weak;
};

CompiledModuleCache& compiled_module_cache() {
  static CompiledModuleCache cache;
  return cache;
}

// Failures of the run rather than of the text or the compiler's verdict: worth another try.
bool is_transient(const std::string& status) {
  for (const char* prefix : {"module-ir-compiler-timed-out", "module-ir-compiler-start-failed",
                             "module-ir-compiler-input-failed", "module-ir-compiler-output-failed",
                             "module-ir-compiler-exit-unavailable",
                             "module-ir-compile-bad-allocation", "module-ir-compile-exception"}) {
    if (status.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

bool incomplete(const CompilerDescriptor& compiler, const ModuleIdentity& identity) {
  return !compiler.usable() || identity.source_digest.empty() || identity.key.empty();
}

// Writes the file when the lock is held; then keeps the folder within its bound.
bool store(const std::u16string& folder, const std::u16string& path, const CacheFileLock& lock,
           const std::string& ir) {
  if (path.empty() || !lock.held || !write_cache_file(path, ir)) return false;
  bound_cache_folder(folder, g_disk_limit.load(), path);
  return true;
}

}  // namespace

std::u16string cache_directory() {
  const std::optional<std::u16string> root = platform::get_environment_variable(u"LOCALAPPDATA");
  if (!root || root->empty()) return {};
  return (fs::path(*root) / "Pelmora77" / "P5" / "v2").u16string();
}

std::u16string cache_file_path(const std::u16string& folder, const std::string& key) {
  if (folder.empty()) return {};
  const std::string h = sha256_hex(key);
  if (h.empty()) return {};
  return (fs::path(folder) / h.substr(0, 2) / (h + ".lintra")).u16string();
}

std::string cache_lock_name(const std::u16string& path) {
  std::string normal = platform::utf16_to_utf8(fs::path(path).lexically_normal().u16string());
  std::replace(normal.begin(), normal.end(), '\\', '/');
  return "Local\\Pelmora77.P5." + sha256_hex(normal);
}

CacheFileLock acquire_cache_lock(const std::u16string& path) {
  CacheFileLock lock;
  if (path.empty()) return lock;
  lock.mutex = std::make_unique<platform::NamedMutex>();
  lock.held = lock.mutex->try_acquire(platform::utf8_to_utf16(cache_lock_name(path)));
  return lock;
}

std::string read_cache_file(const std::u16string& path) {
  platform::PathInfo info;
  if (path.empty() || !platform::path_info(path, &info) || info.kind != platform::PathKind::file ||
      info.size == 0 || info.size > kMaxImageBytes)
    return {};
  std::vector<uint8_t> bytes;
  if (!platform::read_whole_file(path, kMaxImageBytes, &bytes) || bytes.size() != info.size)
    return {};
  return std::string(bytes.begin(), bytes.end());
}

bool write_cache_file(const std::u16string& path, const std::string& bytes) {
  const fs::path target(path);
  if (!platform::create_folders(target.parent_path().u16string())) return false;
  const std::u16string temporary =
      path + platform::utf8_to_utf16(".tmp." + std::to_string(platform::current_process_id()) +
                                     "." + std::to_string(platform::current_thread_id()));
  platform::OsFile file;
  platform::FileOpenOptions options;
  options.access = platform::FileAccess::write;
  options.disposition = platform::FileDisposition::create_always;
  if (!file.open(temporary, options)) return false;
  size_t written = 0;
  bool ok = true;
  while (ok && written < bytes.size()) {
    const uint32_t part = static_cast<uint32_t>(std::min<size_t>(bytes.size() - written, 1u << 20));
    uint32_t done = 0;
    ok = file.write(bytes.data() + written, part, &done) && done == part;
    written += done;
  }
  ok = ok && file.flush();
  file.close();
  if (ok) ok = platform::move_file(temporary, path, {true, true});
  if (!ok) platform::delete_file(temporary);
  return ok;
}

void bound_cache_folder(const std::u16string& folder, uint64_t limit, const std::u16string& keep) {
  struct CachedFile {
    std::u16string path;
    uint64_t size;
    int64_t write_time;
  };
  std::vector<CachedFile> files;
  uint64_t total = 0;
  std::vector<platform::FolderEntry> subfolders;
  if (!platform::list_folder(folder, &subfolders)) return;
  for (const platform::FolderEntry& sub : subfolders) {
    if (sub.kind != platform::PathKind::directory || sub.reparse_point) continue;
    const std::u16string sub_path = (fs::path(folder) / sub.name).u16string();
    std::vector<platform::FolderEntry> entries;
    if (!platform::list_folder(sub_path, &entries)) continue;
    for (const platform::FolderEntry& entry : entries) {
      const std::u16string name = entry.name;
      if (entry.kind != platform::PathKind::file || name.size() < 7 ||
          name.compare(name.size() - 7, 7, u".lintra") != 0)
        continue;
      const std::u16string file = (fs::path(sub_path) / name).u16string();
      platform::PathInfo info;
      if (!platform::path_info(file, &info)) continue;
      files.push_back({file, info.size, info.write_time});
      total += info.size;
    }
  }
  if (total <= limit) return;
  std::sort(files.begin(), files.end(),
            [](const CachedFile& a, const CachedFile& b) { return a.write_time < b.write_time; });
  const fs::path spared = fs::path(keep).lexically_normal();
  for (const CachedFile& file : files) {
    if (total <= limit) break;
    if (fs::path(file.path).lexically_normal() == spared) continue;
    if (platform::delete_file(file.path)) total -= file.size;
  }
}

void set_cache_disk_limit_bytes(uint64_t limit) {
  g_disk_limit.store(limit == 0 ? kDefaultCacheDiskLimitBytes : limit);
}

bool probe_cached_ir(const std::string& bytes, const std::string& expected_digest,
                     uint64_t expected_length, std::string* status) {
  return check_ir_header(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                         expected_digest, expected_length, kMaxVersion - 1, *status);
}

bool compile_or_load_module(const char* source, size_t length, const CompilerDescriptor& compiler,
                            const ModuleIdentity& identity, SharedModule* module, SharedIr* ir,
                            std::string* status) {
  module->reset();
  ir->reset();
  if (incomplete(compiler, identity)) {
    *status = "module-ir-compiler-not-found";
    return false;
  }
  profiling::PhaseScope lookup("compiled-module.lookup");
  CompiledModuleCache& cache = compiled_module_cache();
  std::shared_ptr<CompileCacheEntry> entry;
  std::u16string folder;
  {
    std::unique_lock<std::mutex> lock(cache.mutex);
    const auto found = cache.entries.find(identity.key);
    if (found != cache.entries.end()) {
      entry = found->second;
      entry->ready_changed.wait(lock, [&] { return entry->ready; });
      *module = entry->module;
      *ir = entry->ir;
      *status = entry->status;
      return *module && *ir;
    }
    entry = std::make_shared<CompileCacheEntry>();
    cache.entries.emplace(identity.key, entry);
  }
  folder = cache_directory();

  SharedModule found_module;
  SharedIr found_ir;
  std::string working = "module-ir-compiler-failed";
  try {
    const std::u16string path = cache_file_path(folder, identity.key);
    profiling::PhaseScope phases("compiled-module.cache-lock");
    const CacheFileLock lock = acquire_cache_lock(path);
    phases.switch_phase("compiled-module.cache-read");
    auto decode = [&](std::string bytes) {
      auto decoded = std::make_shared<Module>();
      if (!decode_module(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                         identity.source_digest, length, *decoded, working))
        return false;
      found_module = std::move(decoded);
      found_ir = std::make_shared<const std::string>(std::move(bytes));
      return true;
    };
    std::string bytes = read_cache_file(path);
    if (bytes.empty() || !decode(std::move(bytes))) {
      phases.switch_phase("compiled-module.compile");
      std::string output;
      if (run_compiler(compiler, source, length, &output, &working) && decode(std::move(output)))
        store(folder, path, lock, *found_ir);
    }
  } catch (const std::bad_alloc&) {
    found_module.reset();
    found_ir.reset();
    working = "module-ir-compile-bad-allocation";
  } catch (const std::exception&) {
    found_module.reset();
    found_ir.reset();
    working = "module-ir-compile-exception";
  }

  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    entry->module = found_module;
    entry->ir = found_ir;
    entry->status = found_module && found_ir ? "ok" : working;
    entry->ready = true;
    *module = entry->module;
    *ir = entry->ir;
    *status = entry->status;
    // Waiters already hold the entry; a later request compiles again.
    if (is_transient(entry->status)) cache.entries.erase(identity.key);
  }
  entry->ready_changed.notify_all();
  return *module && *ir;
}

bool compile_or_load_module_reporting(const char* source, size_t length,
                                      const CompilerDescriptor& compiler,
                                      const ModuleIdentity& identity, SharedIr* ir,
                                      std::string* status) {
  ir->reset();
  if (incomplete(compiler, identity)) {
    *status = "module-ir-compiler-not-found";
    return false;
  }
  CompiledModuleCache& cache = compiled_module_cache();
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    const auto found = cache.weak.find(identity.key);
    if (found != cache.weak.end()) {
      if (SharedIr alive = found->second.lock()) {
        *ir = std::move(alive);
        *status = "module-ir-memory-hit";
        return true;
      }
      cache.weak.erase(found);
    }
  }
  const std::u16string folder = cache_directory();
  if (folder.empty()) {
    SharedModule dropped;
    return compile_or_load_module(source, length, compiler, identity, &dropped, ir, status);
  }
  std::string working = "module-ir-cache-lookup-failed";
  bool disk_hit = false;
  bool written = false;
  try {
    const std::u16string path = cache_file_path(folder, identity.key);
    profiling::PhaseScope phases("compiled-module.cache-lock");
    const CacheFileLock lock = acquire_cache_lock(path);
    phases.switch_phase("compiled-module.cache-read");
    std::string bytes = read_cache_file(path);
    if (!bytes.empty() && probe_cached_ir(bytes, identity.source_digest, length, &working)) {
      *ir = std::make_shared<const std::string>(std::move(bytes));
      disk_hit = true;
    } else {
      phases.switch_phase("compiled-module.compile");
      std::string output;
      Module check;
      if (run_compiler(compiler, source, length, &output, &working) &&
          decode_module(reinterpret_cast<const uint8_t*>(output.data()), output.size(),
                        identity.source_digest, length, check, working)) {
        written = store(folder, path, lock, output);
        *ir = std::make_shared<const std::string>(std::move(output));
      }
    }
  } catch (const std::bad_alloc&) {
    ir->reset();
    working = "module-ir-cache-bad-allocation";
  } catch (const std::exception&) {
    ir->reset();
    working = "module-ir-cache-exception";
  }
  if (!*ir) {
    *status = working;
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.weak[identity.key] = *ir;
  }
  *status = disk_hit  ? "ok-p5-hit"
            : written ? "ok-source-compiled;p5-write=ok"
                      : "ok-source-compiled;p5-write=failed";
  return true;
}

bool load_module_for_program(const char* source, size_t length, std::string_view context_name,
                             SharedModule* module, SharedIr* ir, std::string* status) {
  CompilerDescriptor compiler;
  if (!prepare_compiler(&compiler, status)) return false;
  ModuleIdentity identity;
  if (!prepare_interprocedural_types(source, length, context_name, compiler, &identity, status))
    return false;
  SharedIr local_ir;
  return compile_or_load_module(source, length, compiler, identity, module,
                                ir != nullptr ? ir : &local_ir, status);
}

void clear_compiled_module_cache() {
  CompiledModuleCache& cache = compiled_module_cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  cache.entries.clear();
  cache.weak.clear();
}

}  // namespace pelmora77::module_ir
