// The runtime context of one running module (the global module, a form's module, a choice
// list's expressions): it keeps the module's variables, answers every request that module code
// sends through a fixed order of stages (guards, the global module's variables and exported
// methods, the module's own variables, the method registry, the legacy object members), and
// tracks the session objects that variables hold so that they are released once nothing refers
// to them.
//
// Promises: runs on the thread that runs module code; the session state's mutex is held only
// around reads and changes of session fields, never while module code or a handler runs, so
// module code may re-enter the context. Names are case-folded (ASCII and Russian letters)
// before every lookup and store; a name that is not valid UTF-8 becomes the empty name, which
// is never stored. Failures are response codes; nothing here throws for bad input.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/value/applied/v7_value.h"
#include "core/value/runtime/runtime_call.h"
#include "data/object_runtime/object_state.h"
#include "metadata/model/application_model.h"
#include "runtime/registry/global_context.h"
#include "runtime/system/runtime_environment.h"
#include "runtime/system/runtime_session_state.h"

namespace pelmora77::metadata {
class MetadataUniverse;
}

namespace pelmora77::module {

class ValueTableRuntime;
class ValueListRuntime;
struct PeriodicConstantContextState;
struct ModuleWriteTarget;

using VariableMap = std::map<std::string, RuntimeValue>;

// The tracked-object key of a value that holds a session object (accounting totals, account
// cursors), or none.
std::optional<std::string> tracked_object_key(const RuntimeValue& value);
// The handle part of a tracked-object key.
std::string tracked_object_handle(std::string_view key);

// What module code set up for a catalog or document receiver of a form.
struct ReceiverBinding {
  int32_t value_kind = 8;  // 8 catalog reference, 10 document reference
  std::vector<std::string> kinds_for_choice;
  std::optional<value::Reference> owner;
  uint8_t owner_change_mode = 0;
};

// The periodic attributes of a module context: their bindings and the machinery that reads them.
struct PeriodicCatalogContextState {
  struct Binding {
    std::string attribute;            // the attribute's key text
    std::optional<std::string> date;  // the date of the reads, when the binding has its own
    // The element whose attribute the binding reads, and the attribute's description.
    value::Reference reference;
    std::optional<application::MetadataParameter> description;
    // The attribute's type is the catalog type without a kind: its description is kept.
    bool generic_catalog = false;
    bool second_flag = false;
    // The handle text of the object that asked for the binding; empty for a reference.
    std::string owner_kind;
  };
  std::map<std::string, Binding> bindings;  // handle text -> binding
  std::function<RuntimeResponse(const Binding&, const std::string& attribute,
                                const RuntimeRequest&)>
      reader;
  std::optional<std::string> default_date;
  std::function<RuntimeResponse(const RuntimeValue& date)> date_converter;
};

// Reads a periodic attribute at the date its one argument gives.
RuntimeResponse periodic_attribute_at_date(const PeriodicCatalogContextState* state,
                                           const PeriodicCatalogContextState::Binding& binding,
                                           const RuntimeRequest& request);

// A layer list after a form's "ИспользоватьСлой": mode 2 the requested names, 1 the current ones
// and the new requested ones, 0 the current ones without the requested ones.
std::string combine_layer_names(std::string_view current, std::string_view requested, int64_t mode);
RuntimeValue make_form_value(std::string_view handle);
RuntimeValue make_form_bookmarks_value(std::string_view handle);

// The table input of a form whose layout is a table document: the values entered in its input
// cells, per table. Each entry keeps the document position its value belongs to; the context
// gives its own position to the entries that have none.
struct TableInputEntry {
  std::string table;
  std::string binding_key;
  RuntimeValue value;
  std::optional<std::string> position;
};
struct TableInputSession {
  std::optional<std::string> document_position;
  std::vector<TableInputEntry> entries;
};
// The objects a form's table input binds (cells and areas) by name.
using BoundTableObjects = std::vector<std::pair<std::string, std::shared_ptr<void>>>;

// Callbacks through which a context reaches the form (or shell) that owns it.
struct ContextHostCallbacks {
  // Answers requests for objects and forms of other contexts; may be empty.
  std::function<RuntimeResponse(const RuntimeRequest&)> form_context;
  // Whether the procedure an action text calls may run (its entry's flag); may be empty.
  std::function<bool(std::u16string_view action)> action_procedure_check;
};

// What a module context is built from.
struct ModuleContextSetup {
  std::string scope_key;
  // The module's variables; not owned, must outlive the context. Null: the context keeps its own.
  VariableMap* variable_map = nullptr;
  // Shared by all contexts of a session; a new one is made when empty.
  std::shared_ptr<RuntimeSessionState> session_state;
  std::shared_ptr<const application::ApplicationModel> model;
  const metadata::MetadataUniverse* universe = nullptr;
  std::string base_directory;  // UTF-8
  // The object the module belongs to; a form context stands for it when it is no catalog or
  // document reference.
  RuntimeValue subject;
  ContextHostCallbacks callbacks;
  // The session facts and services the built-in functions are built on. The context fills what
  // is left empty: the session state, the base directory, and the message window (the session's
  // message output).
  RuntimeEnvironment environment;
  RuntimeLanguageServices services;
  // The form's table input and the objects it binds; empty for a form without one.
  std::shared_ptr<TableInputSession> table_input_session;
  BoundTableObjects bound_table_objects;
};

class ModuleContext : public IRuntimeContext {
 public:
  explicit ModuleContext(ModuleContextSetup setup);
  ~ModuleContext() override;
  ModuleContext(const ModuleContext&) = delete;
  ModuleContext& operator=(const ModuleContext&) = delete;

  // The runtime context interface.
  void call(RuntimeResponse& response, const RuntimeRequest& request) override;
  void call_object_member(RuntimeResponse& response, const MemberCallView& view) override;
  bool has_symbol(std::string_view name) override { return global_.has_symbol(name); }
  // Linked global functions go to the global context unless the global module exports a
  // procedure of that name; other linked sites take the ordinary path.
  void call_registered(RuntimeResponse& response, const RegisteredCallDescriptor& descriptor,
                       const RuntimeRequest& request) override;
  bool holds_object(const RuntimeValue& value) override;
  int32_t resolve_enumeration_value(std::string_view enumeration, std::string_view value_name,
                                    RuntimeValue& out, std::string& error) override;
  bool assign_variable(std::string_view name, const RuntimeValue& value) override;
  bool can_assign(std::string_view name) override;
  bool is_object_available(const RuntimeValue& value) override;
  bool enter_snapshot_scope() override;
  void leave_snapshot_scope(bool apply) override;
  void assign_named_values(
      std::string_view scope,
      const std::vector<std::pair<std::string, RuntimeValue>>& values) override;
  void report_runtime_error(std::string_view code, std::string_view where) override;
  // Banks of compiled code run under this context (module_context_banks.cpp): links of registered
  // calls answering through this context (none for a global function that the global module's
  // exported procedure of that name shadows), a fresh epoch per bank, made here, and the
  // context's value tables attached to it with their column reads.
  std::shared_ptr<const LinkedRuntimeCall> link_registered_call(
      const RegisteredCallDescriptor& descriptor) override;
  bool bind_object_epoch(module_ir::PostingBoundState& state, std::string& error) override;
  bool resolve_known_member(const std::vector<module_ir::KnownMemberPlan>& members,
                            const module_ir::BoundValue& receiver,
                            module_ir::PostingBoundState& state, module_ir::ValueOrigin& origin,
                            std::string& error) override;

  // The form (or shell) that owns the context answers these; a context without one does not.
  virtual RuntimeResponse read_form_attribute(std::string_view name);
  virtual RuntimeResponse call_form_member(const RuntimeRequest& request);

  // The member dispatcher: every request the context answers passes through it.
  RuntimeResponse dispatch_member(const RuntimeRequest& request);

  // Variables, snapshot scopes and object tracking.
  RuntimeValue* find_module_variable(std::string_view name);
  void store_module_variable(std::string_view name, RuntimeValue value);
  void store_snapshot_value(std::string_view name, RuntimeValue value);
  void track_variable_object(std::string_view name, const RuntimeValue& value);
  void release_unreferenced_objects(std::set<std::string> candidates);
  void replace_module_variables(VariableMap values);
  // Declares a variable of the module (undefined unless present) and remembers its name.
  void declare_module_variable(std::string_view name);

  // Ownership tests of routers.
  bool owns_value_collection(const RuntimeRequest& request);

  // Exported methods of the session's global module, offered as global functions.
  RuntimeResponse dispatch_exported_global_method(const RuntimeRequest& request);
  // Assigns catalog objects to the exported global variables that stand for catalogs.
  bool prepare_global_catalog_exports(std::string& error);
  // The members of enumeration values.
  RuntimeResponse call_enumeration_member(const RuntimeRequest& request);

  // The form's own object.
  bool targets_subject(const RuntimeRequest& request) const;
  bool rebind_subject(const RuntimeValue& replacement, std::string* error);
  std::optional<ReceiverBinding> find_receiver_binding(std::string_view name,
                                                       int32_t expected_kind) const;
  std::map<std::string, ReceiverBinding>& receiver_bindings() { return receiver_bindings_; }
  // The default date of periodic reads, spread into the periodic state.
  void set_module_periodic_date(std::optional<std::string> date);
  const std::optional<std::string>& module_periodic_date() const { return module_periodic_date_; }
  std::shared_ptr<PeriodicCatalogContextState>& periodic_catalog_state() {
    return periodic_catalog_state_;
  }
  // Binds a periodic attribute object to one periodic attribute of one catalog element; the
  // owner kind text is the asking object's handle text ("reference" when absent). Asking again
  // for the same element, attribute and owner reuses the binding.
  RuntimeResponse make_periodic_catalog_attribute(const value::Reference& element,
                                                  const application::MetadataParameter& attribute,
                                                  const std::optional<std::string>& owner_kind,
                                                  const std::optional<std::string>& date);
  // The catalog elements module code loaded, by the identity catalog_object_identity gave them.
  const std::map<std::string, object_runtime::CatalogObjectState>& loaded_catalogs() const {
    return loaded_catalogs_;
  }
  // The empty value of a type designation (a metadata item object or a type text); none when it
  // names no type.
  std::optional<value::V7Value> default_value_for_type(const RuntimeValue& designation);
  // Where metadata items the context does not hold answer their members; may be empty.
  void set_outer_member_call(std::function<RuntimeResponse(const RuntimeRequest&)> call) {
    outer_member_call_ = std::move(call);
  }
  // The document position of the context: kept for its table input and handed to the cards its
  // module opens (they inherit it as their own position).
  void set_document_position(std::optional<std::string> position);
  const std::optional<std::string>& document_position() const { return document_position_; }
  const std::shared_ptr<TableInputSession>& table_input_session() const {
    return table_input_session_;
  }
  const BoundTableObjects& bound_table_objects() const { return bound_table_objects_; }

  const std::string& scope_key() const { return scope_key_; }
  const std::string& module_identity() const { return module_identity_; }
  const std::shared_ptr<RuntimeSessionState>& session_state() const { return session_state_; }
  GlobalContext& global_context() { return global_; }
  // The context's value tables and value lists.
  ValueTableRuntime& value_tables() { return *value_tables_; }
  ValueListRuntime& value_lists() { return *value_lists_; }
  const VariableMap& variables() const { return *variable_map_; }
  const std::set<std::string>& declared_variable_names() const { return declared_variable_names_; }
  const RuntimeValue& subject() const { return subject_; }
  const ContextHostCallbacks& host_callbacks() const { return callbacks_; }
  const metadata::MetadataUniverse* universe() const { return universe_; }
  const std::string& base_directory() const { return base_directory_; }
  // The handle prefixes of the objects the context creates.
  const std::string& constant_handle_prefix() const { return constant_handle_prefix_; }
  const std::string& catalog_handle_prefix() const { return catalog_handle_prefix_; }
  const std::string& document_handle_prefix() const { return document_handle_prefix_; }
  const std::string& enumeration_handle_prefix() const { return enumeration_handle_prefix_; }
  const std::string& metadata_handle_prefix() const { return metadata_handle_prefix_; }

 private:
  std::string owner_tag(std::string_view name) const;
  // Under the session mutex: moves the owner of `name` to `key`, collecting released keys.
  void retrack_locked(const std::string& name, const std::optional<std::string>& key,
                      std::set<std::string>& candidates);
  void untrack_locked(const std::string& name, std::set<std::string>& candidates);
  void register_members(RuntimeEnvironment environment, RuntimeLanguageServices services);
  void register_value_collections(RuntimeEnvironment& environment,
                                  RuntimeLanguageServices& services);
  void register_constant_members();
  // Where module code of this context writes stored data.
  ModuleWriteTarget write_target() const;

  std::optional<RuntimeResponse> dispatch_session_variable(const RuntimeRequest& request,
                                                           const std::string& name,
                                                           bool active_session);
  std::optional<RuntimeResponse> dispatch_form_stage(const RuntimeRequest& request,
                                                     const std::string& folded_member);
  RuntimeResponse dispatch_fallback(const RuntimeRequest& request);
  bool value_table_member_is_registered(const std::string& member);

  std::shared_ptr<const application::ApplicationModel> model_;
  const metadata::MetadataUniverse* universe_ = nullptr;
  std::string scope_key_;
  std::string base_directory_;
  std::string constant_handle_prefix_;
  std::string catalog_handle_prefix_;
  std::string document_handle_prefix_;
  std::string enumeration_handle_prefix_;
  std::string metadata_handle_prefix_;
  std::shared_ptr<RuntimeSessionState> session_state_;
  GlobalContext global_;
  std::unique_ptr<ValueTableRuntime> value_tables_;
  std::unique_ptr<ValueListRuntime> value_lists_;
  VariableMap own_variables_;
  VariableMap* variable_map_;
  std::string module_identity_;
  std::map<std::string, std::string> tracked_variables_;
  std::optional<VariableMap> snapshot_;
  std::set<std::string> snapshot_object_keys_;
  int32_t snapshot_depth_ = 0;
  std::set<std::string> declared_variable_names_;
  RuntimeValue subject_;
  ContextHostCallbacks callbacks_;
  std::map<std::string, ReceiverBinding> receiver_bindings_;
  std::shared_ptr<PeriodicCatalogContextState> periodic_catalog_state_ =
      std::make_shared<PeriodicCatalogContextState>();
  std::optional<std::string> module_periodic_date_;
  uint64_t catalog_object_counter_ = 1;
  std::map<std::string, object_runtime::CatalogObjectState> loaded_catalogs_;
  std::function<RuntimeResponse(const RuntimeRequest&)> outer_member_call_;
  std::optional<std::string> document_position_;
  std::shared_ptr<TableInputSession> table_input_session_;
  BoundTableObjects bound_table_objects_;
  friend RuntimeResponse catalog_object_identity(ModuleContext& context,
                                                 const object_runtime::CatalogObjectState& element);
  std::shared_ptr<PeriodicConstantContextState> periodic_constant_state_;
  std::map<std::string, std::string> accounting_totals_by_name_;
  std::map<std::string, std::string> account_cursors_by_name_;
  // Member names of value tables: whether the registry has an entry for the name.
  std::unordered_map<std::string, bool> value_table_members_;
};

// Gives a catalog element loaded by module code an identity under which the context keeps it
// (the catalog handle prefix, "/object/" and a counter) and answers the catalog object value.
RuntimeResponse catalog_object_identity(ModuleContext& context,
                                        const object_runtime::CatalogObjectState& element);

// The document position of the context's current document: its own position while its subject
// is a document reference; none otherwise.
std::optional<std::string> document_position_object(const ModuleContext& context);

// Name.Member where Name holds an object (a caller's snapshot variable, a module variable, a form
// attribute, a global module variable): the member call goes to that object. Unhandled when the
// request is not of that shape or no such name holds anything.
RuntimeResponse read_object_member(ModuleContext& context, const RuntimeRequest& request);

// Registers creators that refuse, with a clear code, the object kinds the context cannot offer;
// a creator registered before keeps its name. True when every registration succeeded.
bool register_unavailable_object_kinds(RuntimeMethodRegistry& registry,
                                       bool table_documents_available, bool queries_available);

}  // namespace pelmora77::module
