// Writes the data of a demo information base from its description: `1Zu7.DD` and the DBF
// tables with their CDX indexes (catalogs SCnn, document headers DHnn and lines DTnn, 1SJOURN,
// 1SCONST, 1SUIDCTL with its base row, 1SBLOB), through the project's own DBF fixture writer and
// CDX writer, and the user list usrdef\users.usr through its compound-file writer. The data is
// generated deterministically, so two builds give the same bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tools/demo_base_builder/demo_description.h"

namespace pelmora77::demo {

struct DemoBuildOptions {
  // Rows of the biggest catalog and documents of the journal, instead of the description's.
  std::optional<uint32_t> rows;
  // The same for the biggest catalog alone and the journal alone (each wins over `rows`).
  std::optional<uint32_t> catalog_rows;
  std::optional<uint32_t> journal_rows;
  // At most this many lines per document (large journals for benchmarks).
  std::optional<uint32_t> max_lines;
  // Generated catalogs "Каталог1" ... added to the description (one string attribute, no rows):
  // their empty tables, and their descriptions in the folder's source tree when it has one.
  uint32_t objects = 0;
};

// The description with options.objects generated catalogs appended (identifiers from 100000).
DemoDescription with_generated_objects(const DemoDescription& description, uint32_t objects);

// Adds the generated catalogs to the source tree at src_root: a structure file each and their
// lines in the object index.
void write_generated_src_objects(const std::u16string& src_root, uint32_t objects);

// Writes into an existing folder, replacing files of the same names. Throws std::runtime_error.
void write_demo_base(const DemoDescription& description, const std::u16string& folder,
                     const DemoBuildOptions& options = {});

// The identity bytes of the n-th object (counted from 1): six base-36 characters right-aligned
// and the three-character database suffix.
std::string demo_object_id(uint64_t number);

}  // namespace pelmora77::demo
