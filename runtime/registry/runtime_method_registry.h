// The method registry of one module context: every built-in name of the language (global
// functions and properties, object constructors, members of built-in objects) is one entry under
// a key of request kind, folded owner and folded member; aliases give a second key to an
// existing entry, and a method group serves all its members through one target.
//
// Promises: registration refuses (false, nothing changed) after sealing, for names that are not
// valid UTF-8, and for keys already taken (the first registration of a key wins); dispatch never
// throws and runs a copy of the entry outside the registry, inside the envelope of argument
// count, capability, response and exception checks. Lookups are case-insensitive for Latin and
// Russian letters only. Linking (resolve_link_target, link_call) answers only once the registry is
// sealed, so a link never outlives a change of the entries it copied.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/value/runtime/runtime_call.h"

namespace pelmora77::module {

struct DirectCallView;
struct LinkedDirectContext;
class LinkedRuntimeCall;

// True for codes that tell of a missing capability rather than of a fault of the call.
bool is_capability_error_code(std::string_view code);

class RuntimeMethodRegistry {
 public:
  using Handler = std::function<RuntimeResponse(const RuntimeRequest&)>;
  // The fast body of a linked direct call: no request is built.
  using DirectHandler =
      std::function<RuntimeResponse(const DirectCallView&, const LinkedDirectContext&)>;

  struct MethodKey {
    int32_t kind = 0;
    std::string owner;   // folded
    std::string member;  // folded
    auto tie() const { return std::tie(kind, owner, member); }
    bool operator<(const MethodKey& other) const { return tie() < other.tie(); }
    bool operator==(const MethodKey& other) const { return tie() == other.tie(); }
  };

  struct MethodEntry {
    int32_t kind = 0;
    std::string owner;  // as registered
    std::string member;
    uint32_t min_arguments = 0;
    uint32_t max_arguments = 0xFFFFFFFFu;
    bool changes_state = false;
    std::string group;             // capability the calling context must have; empty: always
    std::vector<bool> write_back;  // bit i: argument i is written back
    Handler handler;
    DirectHandler direct_handler;  // optional
  };

  struct MemberDeclaration {
    int32_t kind = 0;
    std::string owner;
    std::string member;
    std::string target_owner;
    std::string target_member;
  };

  struct MethodGroupSchema {
    std::map<std::pair<int32_t, std::string>, MethodEntry> members;  // (kind, folded member)
    std::vector<int32_t> kinds;
  };

  struct MethodGroup {
    std::string name;
    std::shared_ptr<const MethodGroupSchema> schema;
    std::shared_ptr<const Handler> target;
    std::mutex mutex;
    std::map<std::pair<int32_t, std::string>, MethodEntry> resolved;
  };

  // What the system offers in place of one external component file: the objects a module may
  // create under the component's names and the kind-2 owner that serves their members.
  struct ComponentAliasTable {
    std::string file_name;
    bool own_implementation = false;
    std::vector<std::pair<std::string, std::string>> objects;  // (object name, alias owner)
  };

  // One line of list_entries: the serving entry without its handlers, listed under `key`.
  struct EntrySnapshot {
    MethodKey key;
    int32_t kind = 0;
    std::string owner;
    std::string member;
    uint32_t min_arguments = 0;
    uint32_t max_arguments = 0;
    bool changes_state = false;
    std::string group;
    std::vector<bool> write_back;
    bool has_direct_handler = false;
  };

  struct ComponentDescription {
    struct Object {
      std::string object_name;
      std::string alias_owner;
      std::vector<EntrySnapshot> members;
    };
    std::string file_name;
    bool own_implementation = false;
    bool ready = false;
    std::vector<Object> objects;
  };

  // What a link needs of the registry: the key and a copy of the serving entry.
  struct LinkTarget {
    const RuntimeMethodRegistry* registry = nullptr;
    MethodKey key;
    MethodEntry entry;
  };

  bool add_method(MethodEntry entry) {
    entry.direct_handler = nullptr;
    return add_method_entry(std::move(entry));
  }
  bool add_method_entry(MethodEntry entry);
  bool declare_member(const MemberDeclaration& declaration);
  static std::shared_ptr<const MethodGroupSchema> make_group_schema(
      const std::vector<MethodEntry>& templates);
  bool add_group_instance(std::string_view name, std::shared_ptr<const MethodGroupSchema> schema,
                          Handler target);

  bool add_alias_table(ComponentAliasTable table);
  // Moves everything of a registry filled on the side into this one, all or nothing; `other` is
  // left unchanged.
  bool merge(const RuntimeMethodRegistry& other);

  void seal() { sealed_ = true; }
  bool is_sealed() const { return sealed_; }

  bool contains(const MethodKey& key) const;
  const MethodEntry* find_member(int32_t kind, std::string_view owner,
                                 std::string_view member) const;
  const MethodEntry* find_entry(const MethodKey& key) const;
  static bool make_key(const RuntimeRequest& request, MethodKey& key);
  // The call protocol: lookup (with the "*" fallback for kinds 1 and 2), then the envelope.
  RuntimeResponse dispatch(const RuntimeRequest& request, IRuntimeContext& context) const;
  // The envelope alone, for callers that found the entry themselves.
  static RuntimeResponse run_entry(const MethodEntry& entry, const RuntimeRequest& request,
                                   IRuntimeContext& context);
  // The entry serving a request, for a link; empty before sealing, for "*" requests and for the
  // "*" entries themselves.
  std::optional<LinkTarget> resolve_link_target(const RuntimeRequest& request) const;
  // A link of one call site (see linked_runtime_call.h); empty when the site cannot be linked.
  std::shared_ptr<const LinkedRuntimeCall> link_call(const void* linking_identity,
                                                     const RegisteredCallDescriptor& descriptor,
                                                     IRuntimeContext& reporting,
                                                     const RuntimeValue* bound_receiver) const;

  std::vector<EntrySnapshot> list_entries() const;
  bool is_external_component_ready(std::string_view file) const;
  std::vector<ComponentDescription> describe_external_components() const;

 private:
  const MethodEntry* find_direct_or_group(const MethodKey& key) const;
  bool group_conflicts(std::string_view folded_name, const MethodGroupSchema& schema) const;

  std::map<MethodKey, MethodEntry> entries_;
  std::map<MethodKey, MethodKey> aliases_;
  std::map<std::string, std::shared_ptr<MethodGroup>> groups_;
  std::map<std::string, ComponentAliasTable> component_tables_;
  bool sealed_ = false;
};

}  // namespace pelmora77::module
