// The gateway's rights table from the model (see the header).
#include "data/form_gateway/gateway_rights.h"

namespace pelmora77::application {
namespace {

void add_object_rights(ObjectRightsTable& table, const std::u16string& kind,
                       const std::u16string& id, const std::u16string& name,
                       const ObjectRights& rights) {
  // The first object of a kind and key wins, as the model finds it.
  if (!id.empty()) table.rights.emplace(kind + u"\n" + id, rights);
  if (!name.empty()) table.rights.emplace(kind + u"\n" + name, rights);
}

}  // namespace

ObjectRightsTable build_object_rights_table(const ApplicationModel& model,
                                            const ObjectRightsQuery& query,
                                            ObjectRights default_rights) {
  ObjectRightsTable table;
  table.default_rights = default_rights;
  for (const MetadataObject& object : model.objects) {
    if (object.kind != u"catalog" && object.kind != u"document") continue;
    add_object_rights(table, object.kind, object.id, object.name, query(object.kind, object.id));
  }
  for (const ChartOfAccountsDefinition& chart : model.accounting.charts) {
    add_object_rights(table, u"account", chart.id, {}, query(u"account", chart.id));
  }
  return table;
}

}  // namespace pelmora77::application
