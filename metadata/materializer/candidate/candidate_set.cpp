// The candidate set's path rules and collision checks. Paths are read the Windows way on both
// builds ("\" and "/" separate, "C:" is a root name), so a set planned on Linux is the set that
// would be refused or accepted on Windows.
#include "metadata/materializer/candidate/candidate_set.h"

#include <utility>

#include "metadata/materializer/names/canonical_names.h"
#include "metadata/md/materializer_failure.h"
#include "metadata/source/windows_path.h"

namespace pelmora77::configuration_materializer {
namespace {

bool is_separator(char16_t unit) { return unit == u'\\' || unit == u'/'; }

[[noreturn]] void unsafe_path() {
  throw_failure(u"canonical_path_unsafe", u"Materialization plan contains an unsafe path.");
}

[[noreturn]] void unsafe_component() {
  throw_failure(u"canonical_path_unsafe", u"Materialization plan contains an unsafe component.");
}

// The relpath without its last element and the separators before it; empty when nothing is left.
std::u16string parent_of(const std::u16string& relpath) {
  size_t end = relpath.size();
  while (end > 0 && !is_separator(relpath[end - 1])) --end;
  while (end > 0 && is_separator(relpath[end - 1])) --end;
  return relpath.substr(0, end);
}

}  // namespace

CandidateSet::CandidateSet() {
  directory_keys.insert(canonical_case_key(kInterfacesFolder));
  directory_keys.insert(canonical_case_key(kRightsFolder));
}

std::u16string normalize_candidate_relpath(const std::u16string& relpath) {
  if (relpath.empty()) unsafe_path();
  // A leading single separator is a root folder, not a root name: the set keeps such a path
  // and the writer refuses it, because its target leaves the root.
  const size_t root_length = source::windows_root_length(relpath);
  const bool root_folder = root_length == 1;
  if (root_length > 1) unsafe_path();

  // The lexically normal form: "." elements dropped, "name\.." pairs folded, ".." at a root
  // folder dropped; a path that ends in a separator, a "." or a folded pair keeps a trailing
  // empty element, which is unsafe.
  std::vector<std::u16string> elements;
  bool trailing_empty = false;
  const std::vector<std::u16string> parts = source::split_path_elements(relpath);
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    const std::u16string& part = parts[i];
    trailing_empty = false;
    if (part == u".") {
      trailing_empty = last;
      continue;
    }
    if (part == u"..") {
      if (!elements.empty() && elements.back() != u"..") {
        elements.pop_back();
        trailing_empty = last;
      } else if (!root_folder) {
        elements.push_back(part);
      }
      continue;
    }
    elements.push_back(part);
  }
  if (!relpath.empty() && is_separator(relpath.back()) && !parts.empty() && parts.back() != u"..") {
    trailing_empty = true;
  }
  if (elements.empty()) {
    // "a\.." and "." normalise to "."; a bare root folder names no file.
    if (root_folder) unsafe_path();
    unsafe_component();
  }
  if (trailing_empty) unsafe_component();
  std::u16string normal = root_folder ? u"\\" : u"";
  for (size_t i = 0; i < elements.size(); ++i) {
    if (elements[i] == u"..") unsafe_component();
    if (i > 0) normal.push_back(u'\\');
    normal += elements[i];
  }
  return normal;
}

void add_candidate_file(CandidateSet& set, std::u16string relpath, std::u16string kind,
                        std::u16string source_stream, std::u16string transformation,
                        std::vector<uint8_t> bytes) {
  relpath = normalize_candidate_relpath(relpath);
  const std::u16string file_key = canonical_case_key(relpath);
  if (set.directory_keys.count(file_key) != 0) {
    throw_failure(u"canonical_path_type_collision", relpath);
  }
  std::vector<std::u16string> new_directory_keys;
  for (std::u16string ancestor = parent_of(relpath); !ancestor.empty();
       ancestor = parent_of(ancestor)) {
    std::u16string key = canonical_case_key(ancestor);
    if (set.file_keys.count(key) != 0) throw_failure(u"canonical_path_type_collision", relpath);
    new_directory_keys.push_back(std::move(key));
  }
  if (set.file_keys.count(file_key) != 0) throw_failure(u"canonical_name_collision", relpath);
  for (std::u16string& key : new_directory_keys) set.directory_keys.insert(std::move(key));
  set.file_keys.insert(file_key);
  set.files.push_back(PlannedFile{std::move(relpath), std::move(kind), std::move(source_stream),
                                  std::move(transformation), std::move(bytes)});
}

void add_candidate_text_file(CandidateSet& set, std::u16string relpath, std::u16string kind,
                             std::u16string source_stream, std::u16string transformation,
                             const std::u16string& text) {
  add_candidate_file(set, std::move(relpath), std::move(kind), std::move(source_stream),
                     std::move(transformation), to_cp1251(text));
}

void merge_candidate_files(CandidateSet& set, std::vector<PlannedFile> files) {
  for (PlannedFile& file : files) {
    add_candidate_file(set, std::move(file.relpath), std::move(file.kind),
                       std::move(file.source_stream), std::move(file.transformation),
                       std::move(file.bytes));
  }
}

}  // namespace pelmora77::configuration_materializer
