// The writer of a finished candidate set: the files are created under a new, empty root, each
// once and never over an existing file, their manifest (size and SHA-256 of every file) is made,
// and the tree on disk is then checked against it: exactly the planned folders and files, no
// links or other entries, every file reading back with its manifest size and digest.
//
// Promises:
//  - nothing is created outside the root: a planned path that would leave it fails with
//    "candidate_path_escape" before any folder of it is made;
//  - every failure is a configuration_materializer::Failure; what was already written stays, the
//    caller removes a failed root;
//  - the manifest is sorted by the "/"-separated relpath in ordinal UTF-16 order.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "metadata/materializer/candidate/candidate_set.h"

namespace pelmora77::configuration_materializer {

struct CandidateManifestEntry {
  std::u16string relpath;
  std::u16string kind;
  std::u16string source_stream;
  std::u16string transformation;
  uint64_t size = 0;
  std::string sha256;  // 64 lowercase hexadecimal digits
};

// The statistics of one projection open: durations in milliseconds (0 for a step that did not
// run), sizes and counters. The opener, the materialization and the tree writer each fill their
// own fields.
struct ProjectionStats {
  uint64_t total_ms = 0;
  uint64_t md_open_ms = 0;
  uint64_t md_read_ms = 0;
  uint64_t cfb_parse_ms = 0;
  uint64_t sha256_ms = 0;
  uint64_t mms_decode_ms = 0;
  uint64_t model_parse_ms = 0;
  uint64_t accounting_ms = 0;
  uint64_t candidate_plan_ms = 0;
  uint64_t finish_ms = 0;
  uint64_t temp_root_ms = 0;
  uint64_t candidate_write_ms = 0;
  uint64_t manifest_ms = 0;
  uint64_t tree_check_ms = 0;
  uint64_t cache_check_ms = 0;
  uint64_t materialize_ms = 0;
  uint64_t md_size = 0;
  uint64_t planned_bytes = 0;
  uint64_t planned_files = 0;
  uint64_t md_read_count = 0;
  uint64_t cfb_parse_count = 0;
  uint64_t candidate_write_count = 0;
  uint64_t candidate_check_count = 0;
  bool cache_hit = false;
};

// A file in the root with this name belongs to whoever owns the root, not to the tree.
inline constexpr const char16_t* kMaterializationOwnerMarker = u".pelmora77-materialization-owned";

// Writes the tree, fills manifest_out (replacing it) and checks the tree. root is an existing
// empty folder; cancel (may be null) stops the write; stats may be null.
void write_src_candidate(const std::u16string& root, const std::vector<PlannedFile>& files,
                         std::vector<CandidateManifestEntry>& manifest_out,
                         const std::atomic<bool>* cancel, ProjectionStats* stats);

// Creates one new file (an existing one is an error) and writes every byte, in chunks of at most
// 1 MiB; durable asks for write-through and a final flush. "candidate_write_failed".
void write_candidate_file(const std::u16string& path, const std::vector<uint8_t>& bytes,
                          bool durable);

// The tree under root holds exactly the manifest's files and their folders (plus the two fixed
// folders), nothing else but the marker file, and every file reads back as the manifest says.
void check_candidate_tree(const std::u16string& root,
                          const std::vector<CandidateManifestEntry>& manifest,
                          const std::u16string& marker_path);

// True when root's elements (its root part first) are a leading run of path's elements,
// compared without regard to case.
bool path_within(const std::u16string& path, const std::u16string& root);

}  // namespace pelmora77::configuration_materializer
