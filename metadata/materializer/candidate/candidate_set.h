// The candidate set: every file that the decoders of the configuration file plan for the source
// tree, with its exact bytes, before anything touches the disk. Adding a file checks its
// relative path and refuses a second file of the same name (by case key) and a file that shares
// its name with a folder another file implies, so the tree written from a finished set can hold
// exactly these files.
//
// Promises:
//  - a stored relpath is lexically normal, "\"-separated, without a root name and without "."
//    or ".." elements; every failure is a configuration_materializer::Failure and leaves the set
//    as it was before the call;
//  - a new set already reserves the root folders Интерфейсы and Права, so no file takes their
//    names;
//  - a set is filled by one thread; sets of several workers are joined by merge_candidate_files.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace pelmora77::configuration_materializer {

struct PlannedFile {
  std::u16string relpath;
  std::u16string kind;            // "global-module", "interface-commands", ...
  std::u16string source_stream;   // the configuration-file stream the file came from
  std::u16string transformation;  // "exact-payload-v1", ... or the producer's own word
  std::vector<uint8_t> bytes;
};

// The two folders every tree has, even when empty.
inline constexpr const char16_t* kInterfacesFolder = u"Интерфейсы";
inline constexpr const char16_t* kRightsFolder = u"Права";

struct CandidateSet {
  CandidateSet();

  std::vector<PlannedFile> files;           // in the order of addition
  std::set<std::u16string> file_keys;       // case keys of the files' relpaths
  std::set<std::u16string> directory_keys;  // case keys of every folder a file implies
};

// "canonical_path_unsafe" for a path that is empty, has a root name ("C:", "\\server") or an
// empty, "." or ".." element after normalization; "canonical_path_type_collision" (message: the
// relpath) when a file and a folder would share a name; "canonical_name_collision" (message: the
// relpath) for a second file of the same name.
void add_candidate_file(CandidateSet& set, std::u16string relpath, std::u16string kind,
                        std::u16string source_stream, std::u16string transformation,
                        std::vector<uint8_t> bytes);

// The text (lines already ended with CR LF) stored as Windows-1251 without a byte-order mark;
// conversion failures are those of to_cp1251.
void add_candidate_text_file(CandidateSet& set, std::u16string relpath, std::u16string kind,
                             std::u16string source_stream, std::u16string transformation,
                             const std::u16string& text);

// Every file of another set added in its order, with the same checks.
void merge_candidate_files(CandidateSet& set, std::vector<PlannedFile> files);

// The relpath in the form the set stores it, or the "canonical_path_unsafe" failure.
std::u16string normalize_candidate_relpath(const std::u16string& relpath);

}  // namespace pelmora77::configuration_materializer
