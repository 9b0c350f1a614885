// The per-read cache of document tables (see the header).
#include "data/dbf/reads/document_table_cache.h"

#include <exception>
#include <stdexcept>

#include "storage/dbf/row_selection.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {

namespace {

bool has_journal_identity_shape(const database::Table& table, uint16_t width) {
  const auto index = database::find_field_index(table, "IDDOC");
  return index && table.fields[*index].type == 'C' && table.fields[*index].length == width;
}

}  // namespace

CachedDocumentTable& cached_document_table(DocumentTableCache& cache, const std::u16string& path) {
  const auto found = cache.tables.find(path);
  if (found != cache.tables.end()) return found->second;
  const std::filesystem::path file = database::to_fs_path(path);
  CachedDocumentTable entry;
  entry.table = database::read_table(file, true);
  ++cache.opens;
  if (cache.indexed_seeks &&
      has_journal_identity_shape(entry.table, cache.journal_identity_width)) {
    try {
      database::read_equality_index(file, entry.table, "IDDOC", {}, false);
      entry.indexed = true;
    } catch (const std::exception&) {
      // A table whose index cannot be built is still read, by full scan.
      ++cache.index_failures;
    }
  }
  return cache.tables.emplace(path, std::move(entry)).first->second;
}

const CachedDocumentTable& opened_document_table(const DocumentTableCache& cache,
                                                 const std::u16string& path) {
  const auto found = cache.tables.find(path);
  if (found == cache.tables.end()) throw std::out_of_range("invalid map<K, T> key");
  return found->second;
}

}  // namespace pelmora77::data
