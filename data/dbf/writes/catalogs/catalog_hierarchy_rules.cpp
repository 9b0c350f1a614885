// The parent check of a new catalog element; see catalog_hierarchy_rules.h.
#include "data/dbf/writes/catalogs/catalog_hierarchy_rules.h"

#include <algorithm>
#include <optional>
#include <set>
#include <stdexcept>

#include "metadata/model/application_model.h"
#include "storage/images/dbf_storage_image.h"

namespace pelmora77::data {

namespace {

using own_document_storage::Image;

[[noreturn]] void fail(const char* text) { throw std::runtime_error(text); }

bool hierarchy_has_column(const Image& image, const char* name) {
  return database::find_field_index(image.schema, name).has_value();
}

std::string hierarchy_field_text(Image& image, uint32_t row, const char* name) {
  const std::vector<uint8_t> bytes = image.field_bytes(row, name, false);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

bool is_empty_storage_identity(const std::string& identity) {
  return std::all_of(identity.begin(), identity.end(), [](char c) { return c == '0' || c == ' '; });
}

bool is_logical_true(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return false;
  std::string word = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
  for (char& c : word) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return word == "1" || word == "T" || word == "TRUE" || word == "Y" || word == "YES" ||
         word == "*";
}

void check_catalog_hierarchy(Image& image, const application::MetadataObject& catalog,
                             const std::string& parent_identity) {
  if (is_empty_storage_identity(parent_identity)) return;
  const int32_t limit = catalog.level_count;
  if (limit < 2) fail("catalog hierarchy does not allow a parent");
  if (!hierarchy_has_column(image, "PARENTID") || !hierarchy_has_column(image, "ISFOLDER")) {
    fail("catalog hierarchy storage is incomplete");
  }
  const bool has_mark = hierarchy_has_column(image, "ISMARK");
  std::set<std::string> visited;
  std::string current = parent_identity;
  int32_t depth = 0;
  while (!is_empty_storage_identity(current)) {
    if (!visited.insert(current).second) fail("catalog parent hierarchy contains a cycle");
    const std::optional<uint32_t> row = image.find_first_row("ID", current);
    if (!row || image.is_row_deleted(*row, false)) {
      fail("catalog parent does not exist or is deleted");
    }
    if (has_mark && is_logical_true(hierarchy_field_text(image, *row, "ISMARK"))) {
      fail("catalog parent is marked for deletion");
    }
    if (!is_logical_true(hierarchy_field_text(image, *row, "ISFOLDER"))) {
      fail("catalog parent must be a group");
    }
    if (limit < depth + 2) fail("catalog hierarchy level limit exceeded");
    ++depth;
    current = hierarchy_field_text(image, *row, "PARENTID");
  }
}

}  // namespace pelmora77::data
