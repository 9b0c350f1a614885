// The provider's memo of the relations read: the logical fields of the header and lines tables
// of each document kind, guarded by the provider's mutex; descriptions happen outside it. The
// source tables a read loads are kept by the storage generation's raw snapshot cache.
#include <new>

#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/reads/relations/relation_layout_cache.h"
#include "data/dbf/reads/relations/relation_source_passes.h"

namespace pelmora77::data {

std::vector<TableLogicalField> DbfApplicationDataProvider::relation_source_fields(
    const database::Table& table, int32_t object_kind_code, const std::u16string& kind_identity,
    size_t planned_sources, RelationReadCounters& counters) {
  const auto describe = [&] {
    static const BindingRegistry no_bindings;
    if (!model_) return std::vector<TableLogicalField>{};
    return describe_table_logical_fields(table.fields, object_kind_code, kind_identity, *model_,
                                         bindings_ ? *bindings_ : no_bindings);
  };
  // One read over very many kinds would flush every other entry; it goes without the memo.
  if (planned_sources > RelationLayoutCache::capacity) {
    ++counters.plan_layout_misses;
    return describe();
  }
  const std::u16string owner =
      object_kind_code == object_kind::document_lines ? u"document-lines" : u"document";
  try {
    const std::string signature = dbf_layout_signature(table.fields);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (const auto* fields = relation_layouts_->find(owner, kind_identity, signature)) {
        ++counters.plan_layout_hits;
        return *fields;
      }
    }
    ++counters.plan_layout_misses;
    std::vector<TableLogicalField> fields = describe();
    std::lock_guard<std::mutex> lock(mutex_);
    relation_layouts_->store(owner, kind_identity, signature, fields);
    return fields;
  } catch (const std::bad_alloc&) {
    return describe();
  }
}

}  // namespace pelmora77::data
