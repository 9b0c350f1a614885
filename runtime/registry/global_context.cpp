// Global context: groups, constants and the invoke path into the registry.
#include "runtime/registry/global_context.h"

#include <utility>

#include "core/text/text.h"
#include "core/value/runtime/runtime_responses.h"
#include "language/source/linked_functions.h"

namespace pelmora77::module {

bool GlobalContext::add_group(std::string_view name) {
  if (is_sealed() || !text::is_valid_utf8(name)) return false;
  return group_names_.insert(text::utf8_fold_case(name)).second;
}

bool GlobalContext::add_constant(std::string_view name, const RuntimeValue& value) {
  if (is_sealed() || !text::is_valid_utf8(name)) return false;
  return constants_.emplace(text::utf8_fold_case(name), value).second;
}

bool GlobalContext::set_constant(std::string_view name, const RuntimeValue& value) {
  if (!text::is_valid_utf8(name)) return false;
  const auto found = constants_.find(text::utf8_fold_case(name));
  if (found == constants_.end()) return false;
  found->second = value;
  return true;
}

bool GlobalContext::assign_existing_global(std::string_view name, RuntimeValue value) {
  if (!text::is_valid_utf8(name)) return false;
  const auto found = constants_.find(text::utf8_fold_case(name));
  if (found == constants_.end()) return false;
  found->second = std::move(value);
  return true;
}

const RuntimeValue* GlobalContext::find_constant(std::string_view name) const {
  if (!text::is_valid_utf8(name)) return nullptr;
  const auto found = constants_.find(text::utf8_fold_case(name));
  return found == constants_.end() ? nullptr : &found->second;
}

void GlobalContext::seal() { registry_.seal(); }

bool GlobalContext::has_method(std::string_view name) const {
  if (group_names_.count(std::string(name))) return true;
  return text::is_valid_utf8(name) && group_names_.count(text::utf8_fold_case(name)) != 0;
}

RuntimeResponse GlobalContext::invoke(const RuntimeRequest& request) {
  if (request.kind != request_kind::global_name || !request.member.empty())
    return registry_.dispatch(request, *this);
  if (!text::is_valid_utf8(request.name)) return RuntimeResponse();
  if (const RuntimeValue* constant = find_constant(request.name))
    return make_value_response(*constant);
  RuntimeRequest copy = request;
  copy.member = request.name;
  return registry_.dispatch(copy, *this);
}

std::shared_ptr<const LinkedRuntimeCall> GlobalContext::link_registered_call(
    const RegisteredCallDescriptor& descriptor) {
  const RuntimeValue* bound = nullptr;
  if (descriptor.second_mode == request_kind::object_member) {
    const LinkedMethodDescriptor* row =
        find_linked_method_descriptor(descriptor.owner_kind, descriptor.member_id);
    if (row && row->enabled != 0) {
      bound = find_constant(row->owner_name);
      if (!bound) return nullptr;
    }
  }
  return registry_.link_call(this, descriptor, *this, bound);
}

RuntimeResponse GlobalContext::call_registered(const RegisteredCallDescriptor& descriptor,
                                               const RuntimeRequest& request) {
  if (descriptor.first_mode != 1 || descriptor.second_mode != request_kind::global_name ||
      request.kind != request_kind::global_name)
    return RuntimeResponse();
  const LinkedGlobalFunction* row = find_linked_owner_entry(descriptor.member_id);
  if (!row || !row->enabled || request.name != row->russian || request.member != row->russian)
    return RuntimeResponse();
  auto link = linked_globals_.find(row->identifier);
  if (link == linked_globals_.end())
    link = linked_globals_.emplace(row->identifier, link_registered_call(descriptor)).first;
  if (!link->second) return RuntimeResponse();
  return link->second->call(this, request);
}

}  // namespace pelmora77::module
