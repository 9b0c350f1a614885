// Method registry: registration checks, lookups through entries, groups and aliases, and the
// dispatch envelope.
#include "runtime/registry/runtime_method_registry.h"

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
  auto group = std::make_unique<MethodGroup>();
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

RuntimeResponse RuntimeMethodRegistry::run_entry(const MethodEntry& entry,
                                                 const RuntimeRequest& request,
                                                 IRuntimeContext& context) {
  const size_t count = request.arguments.size();
  if (count < entry.min_arguments || count > entry.max_arguments)
    return make_error_response("arity-mismatch");
  if (!entry.group.empty() && !context.has_symbol(entry.group))
    return make_error_response("capability-unavailable");
  try {
    profiling::PhaseSpan span("handler.body:" + entry.owner + "." + entry.member);
    RuntimeResponse response = entry.handler(request);
    span.finish();
    if (!response.handled) return make_error_response("runtime-method-invalid-response");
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
