// The saved-value store: named language values kept from one run of the program to the next in
// one file (a map from identifier to module::SavedValue). The settings of a base and user (list
// settings, the system parameters, the accounting period) and the language's own saved values
// live in such a file.
//
// Promises: every operation reads the whole file; every change rewrites it whole under an
// exclusive lock on the neighbouring ".lock" file, through a ".tmp" file that replaces the old
// one in one flushed move, so a crash leaves either the old or the new file. Nothing throws for
// bad content: failures answer false (or no value) with a kebab-case code in the optional error
// text. A store object keeps no cache; one object is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value/saved/saved_value.h"

namespace pelmora77::value {

inline constexpr size_t kSavedValueIdentifierLimit = 1048576;
inline constexpr size_t kSavedValueEntryLimit = 4096;
inline constexpr uint64_t kSavedValueStoreSizeLimit = 67108864;

// Identifiers compare byte by byte as unsigned characters (std::string's order).
using SavedValueMap = std::map<std::string, module::SavedValue>;

class SavedValueStore {
 public:
  explicit SavedValueStore(std::u16string path) : path_(std::move(path)) {}

  const std::u16string& path() const { return path_; }
  bool directory_unavailable() const { return directory_unavailable_; }

  // The value stored under the identifier: "saved-value-not-found" when it is absent (and for
  // every lookup once the store's folder proved unavailable).
  std::optional<module::SavedValue> find(std::string_view identifier, std::string* error);
  // Inserts or replaces the entry. A store whose folder is unavailable drops the write and
  // answers true with "saved-value-store-directory-unavailable" in the error text.
  bool update(std::string identifier, module::SavedValue saved, std::string* error);
  // Removes every entry whose identifier satisfies the predicate (the file is rewritten even
  // when nothing matched).
  bool remove(const std::function<bool(std::string_view)>& predicate, std::string* error);
  // Checks the path and makes sure the store's folder exists. Once the folder could not be
  // made, the store answers without looking at the disk again.
  bool open_directory(std::string* error);

 private:
  std::u16string path_;
  bool directory_unavailable_ = false;
};

// The whole file into the map (cleared first); a missing file is an empty store.
bool read_saved_values(SavedValueStore& store, SavedValueMap& entries, std::string* error);
// The map into the file, version 5, through the temporary file and one replacing move.
bool write_saved_values(SavedValueStore& store, const SavedValueMap& entries, std::string* error);

// The file's bytes, without touching the disk (also used by tests to build damaged files).
bool encode_saved_values(const SavedValueMap& entries, std::vector<uint8_t>* bytes);
// Codes: "saved-value-store-corrupt", "saved-value-store-trailing-data".
bool decode_saved_values(const std::vector<uint8_t>& bytes, SavedValueMap& entries,
                         std::string* error);

}  // namespace pelmora77::value
