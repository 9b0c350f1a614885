// One page of a catalog list, straight from the catalog's DBF table: the rows its parent, owner
// and equality conditions, element list and search select, in the list's order, from the
// position the cursor names; plus the process-wide cache of whole tables the page reads through.
//
// Promises: select_catalog_list_page never throws; its failures are the page's code and message
// ("provider-error" with the exception's text for any exception). Cursors are bound to the plan
// key: a cursor of another plan is refused. Tables larger than 64 MiB are never cached; the cache
// never holds more than 192 MiB of table files and an entry is read again when the file's size
// or last write time changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "data/dbf/provider/provider_records.h"
#include "data/dbf/provider/provider_requests.h"
#include "storage/dbf/dbf_table.h"

namespace pelmora77::application {
struct ApplicationModel;
}

namespace pelmora77::data {

class BindingRegistry;

// The whole table with its records, shared and read-only.
std::shared_ptr<const database::Table> read_shared_table(const std::u16string& path);
// Empties the shared table cache (tests and the provider's reset).
void clear_shared_tables();

// The table's layout (fields and header, no rows) as read_table(path, false) reads it, kept per
// file state (size and last write time) so that the reads of one page open the file once.
// Throws what read_table throws.
std::shared_ptr<const database::Table> read_table_layout(const std::u16string& path);
// The number of tables the cache read from disk since the process began (a diagnostic).
uint64_t shared_table_reads();

DataPage select_catalog_list_page(const std::u16string& table_path,
                                  const JournalPageRequest& request, const std::u16string& kind,
                                  const std::u16string& plan_key, bool dictionary_confirmed,
                                  const application::ApplicationModel* model,
                                  const BindingRegistry* bindings);

}  // namespace pelmora77::data
