// Building the user's rights map from the model: metadata objects, charts of accounts, then the
// accounting journals.
#include "app/shell/object_rights_map.h"

#include "app/launcher/login/session_rights.h"
#include "app/launcher/state/application_state.h"

namespace pelmora77 {
namespace {

void add_rights(const State& state, ObjectRightsMap& map, const std::u16string& kind,
                const std::u16string& name, const std::u16string& rights_name) {
  const std::u16string key = kind + u"\n" + name;
  if (map.contains(key)) return;
  uint8_t flags[8] = {};
  application::copy_object_rights(query_object_rights(state, kind, rights_name), flags);
  std::array<uint8_t, 8> value{};
  for (size_t i = 0; i < value.size(); ++i) value[i] = flags[i];
  map.emplace(key, value);
}

bool is_openable_kind(const std::u16string& kind) {
  return kind == u"catalog" || kind == u"document" || kind == u"journal" || kind == u"report" ||
         kind == u"processing";
}

}  // namespace

ObjectRightsMap build_object_rights_map(const State& state) {
  ObjectRightsMap map;
  if (!state.model) return map;
  const application::ApplicationModel& model = *state.model;
  // The model keeps an object's identifier as the name that rights profiles look it up by.
  for (const application::MetadataObject& object : model.objects) {
    if (is_openable_kind(object.kind)) add_rights(state, map, object.kind, object.name, object.id);
  }
  for (const application::ChartOfAccountsDefinition& chart : model.accounting.charts) {
    add_rights(state, map, u"account", chart.id, chart.id);
  }
  for (const application::MetadataObject& object : model.objects) {
    if (object.kind == u"accounting_operation_journal" ||
        object.kind == u"accounting_posting_journal") {
      add_rights(state, map, object.kind, object.name, object.id);
    }
  }
  return map;
}

}  // namespace pelmora77
