// The read-only projection of a base's 1Zu7.MD: the file read once under a read-only handle that
// keeps writers out, identified by its SHA-256, parsed and decoded into the application model,
// and the first time written out as a source tree ("Src") in a per-user cache folder. Later opens
// of the same content find the folder complete (its marker is written last) and only decode the
// model again. Processes of one logon share the folders and serialize building one through a
// named mutex per digest.
//
// Promises:
//  - open_md_projection never throws: every failure is a status code and a message in the
//    result, which then holds no model, document, bytes or digest;
//  - a folder is used only when its marker holds exactly this content's digest; a folder an open
//    created and could not complete is removed before the open returns (the message says when
//    that could not be confirmed), and one left by a killed process is removed by the next open
//    of the same content;
//  - nothing is ever deleted outside the cache root, nor a folder holding a link or junction.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "metadata/compound/compound_document.h"
#include "metadata/materializer/candidate/src_candidate_writer.h"
#include "metadata/model/application_model.h"

namespace pelmora77::configuration_materializer {

struct ProjectionResult {
  bool ok = false;
  std::u16string status;   // "ok", "cache-hit" or the failure code
  std::u16string message;  // "Read-only MD resource projection cache is ready." or the failure
  std::u16string projection_root;
  std::u16string src_root;
  std::vector<CandidateManifestEntry> manifest;  // only when this call wrote the tree
  std::shared_ptr<const std::vector<uint8_t>> md_bytes;
  std::shared_ptr<const compound_document::Document> document;
  std::string sha256;           // 64 lowercase hexadecimal digits of md_bytes
  std::u16string source_label;  // "MD:" + sha256
  std::shared_ptr<const application::ApplicationModel> model;
  ProjectionStats stats;
};

inline constexpr uint32_t kProjectionLockTimeoutMs = 60000;

// Builds or reuses the projection of database\1Zu7.MD; cancel (may be null) may be set from any
// thread; mxl_as_is takes form files as stored.
void open_md_projection(ProjectionResult& result, const std::u16string& database,
                        const std::atomic<bool>* cancel, bool mxl_as_is);

// True for an empty path; otherwise removes the folder unless it is a complete cache (kept, true).
// A folder that another process is filling (its mutex is held) is left alone (false).
bool release_md_projection(const std::u16string& folder);

// Removes a cache folder (".trial-r4-md-view-v20-<digest>") or a private projection folder
// (".md-projection-…" with its owner marker) directly under the cache root; true when it is gone
// or was kept as a valid cache.
bool remove_projection_folder(const std::u16string& folder, bool keep_valid_cache);

// The folder holds the marker of exactly this digest (lowercase hexadecimal only) and no part
// of it checked is a link.
bool is_valid_projection_cache(const std::u16string& folder, const std::string& digest);

// The user's temporary folder joined with "Pelmora77"; false when the system names none.
bool projection_temp_root(std::u16string* root);
std::u16string projection_cache_folder(const std::u16string& root, const std::string& digest);
std::vector<uint8_t> projection_cache_marker(const std::string& digest);
std::u16string projection_mutex_name(const std::string& digest);

inline constexpr char16_t kProjectionCacheMarker[] = u".pelmora77-md-projection-cache";
inline constexpr char16_t kProjectionCachePrefix[] = u".trial-r4-md-view-v20-";

}  // namespace pelmora77::configuration_materializer
