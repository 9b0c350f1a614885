// The per-thread CDX reader cache. A CdxReadStats scope around one unit of work (a provider
// action) keeps CDX files open, their tag lists and the pages already parsed, so that repeated
// seeks and scans neither reopen files nor re-walk directories nor re-parse pages. Nothing is
// revalidated while the scope lives, so a scope must stay short. Memory is bounded by an 8 MiB
// budget and 64 readers and 64 tag lists; what does not fit is only counted, never an error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace pelmora77::database {

struct CdxReadCounters {
  uint64_t reader_hits = 0;
  uint64_t reader_misses = 0;
  uint64_t reader_opens = 0;
  uint64_t node_hits = 0;
  uint64_t node_misses = 0;
  uint64_t admission_misses = 0;
  uint64_t reader_releases = 0;
  uint64_t node_admission_misses = 0;

  bool operator==(const CdxReadCounters&) const = default;
};

// The scope that switches the cache on for the calling thread. Scopes nest; only the outermost
// owns the cache.
class CdxReadStats {
 public:
  CdxReadStats();
  ~CdxReadStats();
  CdxReadStats(const CdxReadStats&) = delete;
  CdxReadStats& operator=(const CdxReadStats&) = delete;

  void close();
  // False for a scope opened inside another one on the same thread (it owns no cache).
  bool started() const { return owns_; }
  // Releases every cached reader except (path, tag name); refused (false) by an inner scope or
  // while an operation runs on a cached reader of this thread.
  bool retain_only(const std::filesystem::path& path, const std::string& tag_name);
  CdxReadCounters counters() const;

 private:
  bool owns_ = false;
};

// Releases the calling thread's cached readers of one CDX file except those of the kept tag,
// counting each release. False when the thread has no cache or an operation runs on one of
// its cached readers (nothing is released then).
bool release_cdx_file_readers_except(const std::filesystem::path& path,
                                     const std::string& kept_tag);

}  // namespace pelmora77::database
