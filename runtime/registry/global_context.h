// The built-in names of one module context: its method registry, the set of registered method
// groups (the capabilities that entries may require) and the global constants. The module
// context embeds one, fills it while it is assembled, seals it, and hands it every request that
// reaches the built-in library.
//
// Promises: constants shadow global functions of the same name for plain reads and calls only;
// writes never reach a constant; after sealing nothing can be added (constants may still be
// re-valued). Capability failures reported to a global context are dropped: the module context
// reports the failures of its own calls itself. Linked global functions are linked at most once
// per function id, a failed link included, and kept for the context's life.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "core/value/runtime/runtime_call.h"
#include "runtime/registry/linked_runtime_call.h"
#include "runtime/registry/runtime_method_registry.h"

namespace pelmora77::module {

class GlobalContext : public IRuntimeContext {
 public:
  bool add_group(std::string_view name);
  bool add_constant(std::string_view name, const RuntimeValue& value);
  bool set_constant(std::string_view name, const RuntimeValue& value);
  // When the folded name already names a constant, move-assigns the value to it.
  bool assign_existing_global(std::string_view name, RuntimeValue value);
  const RuntimeValue* find_constant(std::string_view name) const;
  void seal();
  bool is_sealed() const { return registry_.is_sealed(); }

  RuntimeMethodRegistry& registry() { return registry_; }
  const RuntimeMethodRegistry& registry() const { return registry_; }

  bool has_method(std::string_view name) const;
  RuntimeResponse invoke(const RuntimeRequest& request);

  // A link of the call site, or empty; object-member sites whose owner is a constant are bound to
  // that constant's value.
  std::shared_ptr<const LinkedRuntimeCall> link_registered_call(
      const RegisteredCallDescriptor& descriptor) override;
  // The path of the linked global functions: only requests named exactly (byte for byte) by a
  // row's Russian name are served; everything else is "runtime-context-unhandled".
  RuntimeResponse call_registered(const RegisteredCallDescriptor& descriptor,
                                  const RuntimeRequest& request);

  bool has_symbol(std::string_view name) override { return has_method(name); }
  void call(RuntimeResponse& response, const RuntimeRequest& request) override {
    response = invoke(request);
  }
  void call_registered(RuntimeResponse& response, const RegisteredCallDescriptor& descriptor,
                       const RuntimeRequest& request) override {
    response = call_registered(descriptor, request);
  }

 private:
  RuntimeMethodRegistry registry_;
  std::set<std::string> group_names_;
  std::map<std::string, RuntimeValue> constants_;
  std::map<uint32_t, std::shared_ptr<const LinkedRuntimeCall>> linked_globals_;
};

}  // namespace pelmora77::module
