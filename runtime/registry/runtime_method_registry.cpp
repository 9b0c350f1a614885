// Method registry: registration checks, lookups through entries, groups and aliases, and the
// dispatch envelope.
#include "runtime/registry/runtime_method_registry.h"

#include <algorithm>
#include <exception>

#include "core/profiling/phase_span.h"
#include "core/text/text.h"
#include "core/value/runtime/runtime_responses.h"

namespace pelmora77::module {

namespace {

bool valid(std::string_view name) { return text::is_valid_utf8(name); }

std::string folded(std::string_view name) { return text::utf8_fold_case(name); }

}  // namespace

bool is_capability_error_code(std::string_view code) {
  for (const std::string_view part :
       {std::string_view("unsupported"), std::string_view("unavailable"),
        std::string_view("not-implemented"), std::string_view("not-supported"),
        std::string_view("-unhandled"), std::string_view("writer-required"),
        std::string_view(" is missing")}) {
    if (code.find(part) != std::string_view::npos) return true;
  }
  constexpr std::string_view missing = "-missing";
  return code.size() >= missing.size() && code.substr(code.size() - missing.size()) == missing;
}

bool RuntimeMethodRegistry::add_method_entry(MethodEntry entry) {
  if (sealed_ || !entry.handler || !valid(entry.owner) || !valid(entry.member)) return false;
  if (entry.max_arguments < entry.min_arguments) return false;
  if (!entry.group.empty() && !valid(entry.group)) return false;
  MethodKey key{entry.kind, folded(entry.owner), folded(entry.member)};
  if (contains(key) || aliases_.count(key)) return false;
  entries_.emplace(std::move(key), std::move(entry));
  return true;
}

bool RuntimeMethodRegistry::declare_member(const MemberDeclaration& declaration) {
  if (sealed_) return false;
  for (const std::string* name : {&declaration.owner, &declaration.member,
                                  &declaration.target_owner, &declaration.target_member}) {
    if (!valid(*name)) return false;
  }
  MethodKey target{declaration.kind, folded(declaration.target_owner),
                   folded(declaration.target_member)};
  MethodKey alias{declaration.kind, folded(declaration.owner), folded(declaration.member)};
  if (!contains(target) || contains(alias) || aliases_.count(alias)) return false;
  aliases_.emplace(std::move(alias), std::move(target));
  return true;
}

std::shared_ptr<const RuntimeMethodRegistry::MethodGroupSchema>
RuntimeMethodRegistry::make_group_schema(const std::vector<MethodEntry>& templates) {
  if (templates.empty()) return nullptr;
  auto schema = std::make_shared<MethodGroupSchema>();
  for (const MethodEntry& entry : templates) {
    if (!entry.owner.empty() || !valid(entry.member)) return nullptr;
    if (entry.max_arguments < entry.min_arguments) return nullptr;
    if (!entry.group.empty() && !valid(entry.group)) return nullptr;
    auto key = std::make_pair(entry.kind, folded(entry.member));
    if (schema->members.count(key)) return nullptr;
    bool known_kind = false;
    for (const int32_t kind : schema->kinds) known_kind = known_kind || kind == entry.kind;
    if (!known_kind) schema->kinds.push_back(entry.kind);
    MethodEntry stored = entry;
    stored.handler = nullptr;
    schema->members.emplace(std::move(key), std::move(stored));
  }
  return schema;
}

bool RuntimeMethodRegistry::group_conflicts(std::string_view folded_name,
                                            const MethodGroupSchema& schema) const {
  for (const auto& [member_key, entry] : schema.members) {
    MethodKey key{member_key.first, std::string(folded_name), member_key.second};
    if (entries_.count(key) || aliases_.count(key)) return true;
  }
  return false;
}

bool RuntimeMethodRegistry::add_group_instance(std::string_view name,
                                               std::shared_ptr<const MethodGroupSchema> schema,
                                               Handler target) {
  if (sealed_ || !valid(name) || !schema || schema->members.empty() || !target) return false;
  std::string key = folded(name);
  if (groups_.count(key) || group_conflicts(key, *schema)) return false;
  auto group = std::make_shared<MethodGroup>();
  group->name = std::string(name);
  group->schema = std::move(schema);
  group->target = std::make_shared<const Handler>(std::move(target));
  groups_.emplace(std::move(key), std::move(group));
  return true;
}

bool RuntimeMethodRegistry::contains(const MethodKey& key) const {
  if (entries_.count(key)) return true;
  const auto group = groups_.find(key.owner);
  return group != groups_.end() &&
         group->second->schema->members.count(std::make_pair(key.kind, key.member)) != 0;
}

const RuntimeMethodRegistry::MethodEntry* RuntimeMethodRegistry::find_direct_or_group(
    const MethodKey& key) const {
  if (const auto entry = entries_.find(key); entry != entries_.end()) return &entry->second;
  const auto found = groups_.find(key.owner);
  if (found == groups_.end()) return nullptr;
  MethodGroup& group = *found->second;
  const auto member_key = std::make_pair(key.kind, key.member);
  const auto member = group.schema->members.find(member_key);
  if (member == group.schema->members.end()) return nullptr;
  std::lock_guard<std::mutex> lock(group.mutex);
  if (const auto resolved = group.resolved.find(member_key); resolved != group.resolved.end())
    return &resolved->second;
  MethodEntry entry = member->second;
  entry.owner = group.name;
  std::shared_ptr<const Handler> target = group.target;
  entry.handler = [target](const RuntimeRequest& request) { return (*target)(request); };
  return &group.resolved.emplace(member_key, std::move(entry)).first->second;
}

const RuntimeMethodRegistry::MethodEntry* RuntimeMethodRegistry::find_entry(
    const MethodKey& key) const {
  if (const MethodEntry* entry = find_direct_or_group(key)) return entry;
  const auto alias = aliases_.find(key);
  return alias == aliases_.end() ? nullptr : find_direct_or_group(alias->second);
}

const RuntimeMethodRegistry::MethodEntry* RuntimeMethodRegistry::find_member(
    int32_t kind, std::string_view owner, std::string_view member) const {
  if (!valid(owner) || !valid(member)) return nullptr;
  return find_entry(MethodKey{kind, folded(owner), folded(member)});
}

bool RuntimeMethodRegistry::make_key(const RuntimeRequest& request, MethodKey& key) {
  key = MethodKey();
  const std::string_view member = request.kind == request_kind::create_object
                                      ? std::string_view("create_object")
                                      : std::string_view(request.member);
  if (!valid(request.name) || !valid(member)) return false;
  key.kind = request.kind;
  key.owner = folded(request.name);
  key.member = folded(member);
  return true;
}

static void apply_write_back_mask(const std::vector<bool>& mask, const RuntimeRequest& request,
                                  RuntimeResponse& response) {
  if (mask.empty()) return;
  if (response.out_arguments.size() < mask.size()) response.out_arguments.resize(mask.size());
  for (size_t i = 0; i < mask.size(); ++i) {
    if (mask[i] && !response.out_arguments[i] && i < request.arguments.size())
      response.out_arguments[i] = request.arguments[i];
  }
}

RuntimeResponse RuntimeMethodRegistry::run_entry(const MethodEntry& entry,
                                                 const RuntimeRequest& request,
                                                 IRuntimeContext& context) {
  const size_t count = request.arguments.size();
  if (count < entry.min_arguments || count > entry.max_arguments)
    return make_error_response("arity-mismatch");
  if (!entry.group.empty() && !context.has_symbol(entry.group))
    return make_error_response("capability-unavailable");
  try {
    // The span keeps a view of its name: the text must outlive it.
    const std::string span_name = "handler.body:" + entry.owner + "." + entry.member;
    profiling::PhaseSpan span(span_name);
    RuntimeResponse response = entry.handler(request);
    span.finish();
    if (!response.handled) return make_error_response("runtime-method-invalid-response");
    apply_write_back_mask(entry.write_back, request, response);
    return response;
  } catch (const std::exception& failure) {
    const std::string message = failure.what();
    return make_error_response(message.empty() ? "runtime-method-exception"
                                               : "runtime-method-exception:" + message);
  } catch (...) {
    return make_error_response("runtime-method-exception");
  }
}

RuntimeResponse RuntimeMethodRegistry::dispatch(const RuntimeRequest& request,
                                                IRuntimeContext& context) const {
  MethodKey key;
  if (!make_key(request, key)) return RuntimeResponse();
  const MethodEntry* found = find_entry(key);
  if (!found && request.kind != request_kind::create_object && !request.member.empty()) {
    key.member = "*";
    found = find_entry(key);
  }
  if (!found) return RuntimeResponse();
  const MethodEntry entry = *found;
  RuntimeResponse response = run_entry(entry, request, context);
  if (response.handled && !response.ok && is_capability_error_code(response.code))
    context.report_runtime_error(response.code, entry.owner + "." + entry.member);
  return response;
}

}  // namespace pelmora77::module

namespace pelmora77::module {

bool RuntimeMethodRegistry::add_alias_table(ComponentAliasTable table) {
  if (sealed_ || !valid(table.file_name) || table.objects.empty()) return false;
  for (const auto& [object, owner] : table.objects) {
    if (!valid(object) || !valid(owner)) return false;
  }
  std::string key = folded(table.file_name);
  if (component_tables_.count(key)) return false;
  component_tables_.emplace(std::move(key), std::move(table));
  return true;
}

bool RuntimeMethodRegistry::merge(const RuntimeMethodRegistry& other) {
  if (sealed_ || other.sealed_ || &other == this) return false;
  for (const auto& [key, entry] : other.entries_) {
    if (contains(key) || aliases_.count(key)) return false;
  }
  for (const auto& [alias, target] : other.aliases_) {
    if (contains(alias) || aliases_.count(alias)) return false;
    if (!contains(target) && !other.contains(target)) return false;
  }
  for (const auto& [name, group] : other.groups_) {
    if (groups_.count(name) || group_conflicts(name, *group->schema)) return false;
  }
  for (const auto& [name, table] : other.component_tables_) {
    if (component_tables_.count(name)) return false;
  }
  entries_.insert(other.entries_.begin(), other.entries_.end());
  aliases_.insert(other.aliases_.begin(), other.aliases_.end());
  groups_.insert(other.groups_.begin(), other.groups_.end());
  component_tables_.insert(other.component_tables_.begin(), other.component_tables_.end());
  return true;
}

std::optional<RuntimeMethodRegistry::LinkTarget> RuntimeMethodRegistry::resolve_link_target(
    const RuntimeRequest& request) const {
  if (!sealed_ || request.member == "*") return std::nullopt;
  MethodKey key;
  if (!make_key(request, key)) return std::nullopt;
  const MethodEntry* found = find_entry(key);
  if (!found || found->member == "*") return std::nullopt;
  return LinkTarget{this, std::move(key), *found};
}

namespace {

RuntimeMethodRegistry::EntrySnapshot snapshot_of(const RuntimeMethodRegistry::MethodKey& key,
                                                 const RuntimeMethodRegistry::MethodEntry& entry) {
  RuntimeMethodRegistry::EntrySnapshot line;
  line.key = key;
  line.kind = entry.kind;
  line.owner = entry.owner;
  line.member = entry.member;
  line.min_arguments = entry.min_arguments;
  line.max_arguments = entry.max_arguments;
  line.changes_state = entry.changes_state;
  line.group = entry.group;
  line.write_back = entry.write_back;
  line.has_direct_handler = static_cast<bool>(entry.direct_handler);
  return line;
}

}  // namespace

std::vector<RuntimeMethodRegistry::EntrySnapshot> RuntimeMethodRegistry::list_entries() const {
  std::vector<EntrySnapshot> lines;
  for (const auto& [key, entry] : entries_) lines.push_back(snapshot_of(key, entry));
  for (const auto& [name, group] : groups_) {
    for (const auto& [member_key, template_entry] : group->schema->members) {
      MethodEntry entry = template_entry;
      entry.owner = group->name;
      lines.push_back(snapshot_of(MethodKey{member_key.first, name, member_key.second}, entry));
    }
  }
  std::sort(lines.begin(), lines.end(),
            [](const EntrySnapshot& a, const EntrySnapshot& b) { return a.key < b.key; });
  for (const auto& [alias, target] : aliases_) {
    if (const MethodEntry* entry = find_direct_or_group(target))
      lines.push_back(snapshot_of(alias, *entry));
  }
  return lines;
}

bool RuntimeMethodRegistry::is_external_component_ready(std::string_view file) const {
  const size_t separator = file.find_last_of("\\/");
  if (separator != std::string_view::npos) file.remove_prefix(separator + 1);
  const std::string key = text::utf8_copy_or_empty(file);
  const auto table = component_tables_.find(key);
  if (key.empty() || table == component_tables_.end() || !table->second.own_implementation)
    return false;
  for (const auto& [object, owner] : table->second.objects) {
    if (!find_member(request_kind::create_object, object, "create_object")) return false;
    const std::string folded_owner = folded(owner);
    bool has_member = false;
    for (auto entry =
             entries_.lower_bound(MethodKey{request_kind::object_member, folded_owner, ""});
         entry != entries_.end() && entry->first.kind == request_kind::object_member &&
         entry->first.owner == folded_owner;
         ++entry) {
      has_member = has_member || entry->first.member != "*";
    }
    if (const auto group = groups_.find(folded_owner); group != groups_.end()) {
      for (const auto& [member_key, template_entry] : group->second->schema->members) {
        has_member = has_member ||
                     (member_key.first == request_kind::object_member && member_key.second != "*");
      }
    }
    if (!has_member) return false;
  }
  return true;
}

std::vector<RuntimeMethodRegistry::ComponentDescription>
RuntimeMethodRegistry::describe_external_components() const {
  const std::vector<EntrySnapshot> lines = list_entries();
  std::vector<ComponentDescription> descriptions;
  for (const auto& [name, table] : component_tables_) {
    ComponentDescription description;
    description.file_name = table.file_name;
    description.own_implementation = table.own_implementation;
    description.ready = is_external_component_ready(table.file_name);
    for (const auto& [object, owner] : table.objects) {
      ComponentDescription::Object line{object, owner, {}};
      for (const EntrySnapshot& snapshot : lines) {
        if (snapshot.key.kind == request_kind::object_member && snapshot.key.owner == owner &&
            snapshot.key.member != "*")
          line.members.push_back(snapshot);
      }
      description.objects.push_back(std::move(line));
    }
    descriptions.push_back(std::move(description));
  }
  return descriptions;
}

}  // namespace pelmora77::module
