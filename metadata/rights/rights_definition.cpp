// Resolving a parsed rights profile against the model and answering per-object rights. The model
// lookups are linear scans; a profile has a few dozen blocks and is resolved once per session.
#include "metadata/rights/rights_definition.h"

namespace pelmora77::application {
namespace {

struct BoundTarget {
  std::u16string id;
  std::u16string name;
};

// A chart of accounts first, then a constant, then a metadata object; false when none is found.
bool find_rights_target(const ApplicationModel& model, const std::u16string& kind,
                        const std::u16string& identifier, BoundTarget* target) {
  if (kind == u"account") {
    if (const ChartOfAccountsDefinition* chart = model.find_chart_of_accounts(identifier)) {
      *target = {chart->id, chart->chart_code};
      return true;
    }
  }
  if (kind == u"constant") {
    for (const ConstantDefinition& constant : model.constants) {
      if (constant.name != identifier && constant.id != identifier) continue;
      *target = {constant.id, constant.name};
      return true;
    }
  }
  const MetadataObject* object = model.find_object(kind, identifier);
  if (object == nullptr) object = model.find_object_folded(kind, identifier);
  if (object == nullptr) return false;
  *target = {object->id, object->name};
  return true;
}

}  // namespace

void append_common_rights_entries(const ParsedRightsProfile& profile, const SrcLocation& location,
                                  std::vector<RightsEntry>& entries) {
  for (const auto& [kind, rights] : profile.common) {
    RightsEntry entry;
    entry.subject = kind;
    entry.common = true;
    copy_object_rights(rights, entry.rights);
    entry.location = location;
    entries.push_back(std::move(entry));
  }
}

RightsEntry object_rights_entry(const std::u16string& kind, std::u16string target_id,
                                std::u16string target_name, const ObjectRights& rights,
                                const SrcLocation& location) {
  RightsEntry entry;
  entry.subject = kind;
  entry.target_id = std::move(target_id);
  entry.target_name = std::move(target_name);
  copy_object_rights(rights, entry.rights);
  entry.location = location;
  return entry;
}

RightsDefinition build_rights_definition(const ParsedRightsProfile& profile,
                                         const std::u16string& name, const std::u16string& source,
                                         const ApplicationModel& model) {
  RightsDefinition definition;
  definition.name = name;
  definition.source = source;
  definition.location = {source, 0};
  append_common_rights_entries(profile, definition.location, definition.entries);
  for (const auto& [key, rights] : profile.objects) {
    const size_t separator = key.find(u'\n');
    if (separator == std::u16string::npos) continue;
    const std::u16string kind = key.substr(0, separator);
    BoundTarget target;
    if (!find_rights_target(model, kind, key.substr(separator + 1), &target)) continue;
    definition.entries.push_back(object_rights_entry(
        kind, std::move(target.id), std::move(target.name), rights, definition.location));
  }
  return definition;
}

ObjectRights rights_in_definition(const RightsDefinition& definition, const std::u16string& kind,
                                  const std::u16string& identifier) {
  const RightsEntry* common = nullptr;
  const RightsEntry* own = nullptr;
  for (const RightsEntry& entry : definition.entries) {
    if (entry.subject != kind) continue;
    if (entry.common) {
      common = &entry;
    } else if (entry.target_name == identifier || entry.target_id == identifier) {
      // Gateways key an object by its metadata name; a numeric identifier still finds it.
      own = &entry;
    }
  }
  if (own != nullptr) return object_rights_from_flags(own->rights);
  if (common != nullptr) return object_rights_from_flags(common->rights);
  return {};
}

ObjectRights find_object_rights(const ObjectRightsTable& table, const std::u16string& kind,
                                const std::u16string& identifier) {
  const auto found = table.rights.find(kind + u'\n' + identifier);
  return found == table.rights.end() ? table.default_rights : found->second;
}

}  // namespace pelmora77::application
