// The method registry of one module context: every built-in name of the language (global
// functions and properties, object constructors, members of built-in objects) is one entry under
// a key of request kind, folded owner and folded member; aliases give a second key to an
// existing entry, and a method group serves all its members through one target.
//
// Promises: registration refuses (false, nothing changed) after sealing, for names that are not
// valid UTF-8, and for keys already taken (the first registration of a key wins); dispatch never
// throws and runs a copy of the entry outside the registry, inside the envelope of argument
// count, capability, response and exception checks. Lookups are case-insensitive for Latin and
// Russian letters only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/value/runtime/runtime_call.h"

namespace pelmora77::module {

// True for codes that tell of a missing capability rather than of a fault of the call.
bool is_capability_error_code(std::string_view code);

class RuntimeMethodRegistry {
 public:
  using Handler = std::function<RuntimeResponse(const RuntimeRequest&)>;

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

  bool add_method(MethodEntry entry) { return add_method_entry(std::move(entry)); }
  bool add_method_entry(MethodEntry entry);
  bool declare_member(const MemberDeclaration& declaration);
  static std::shared_ptr<const MethodGroupSchema> make_group_schema(
      const std::vector<MethodEntry>& templates);
  bool add_group_instance(std::string_view name, std::shared_ptr<const MethodGroupSchema> schema,
                          Handler target);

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

 private:
  const MethodEntry* find_direct_or_group(const MethodKey& key) const;
  bool group_conflicts(std::string_view folded_name, const MethodGroupSchema& schema) const;

  std::map<MethodKey, MethodEntry> entries_;
  std::map<MethodKey, MethodKey> aliases_;
  std::map<std::string, std::unique_ptr<MethodGroup>> groups_;
  bool sealed_ = false;
};

}  // namespace pelmora77::module
