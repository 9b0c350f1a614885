// The state that all module contexts of one language session share through a shared pointer:
// the global module's variables, text, programs and start outcome, the owners of objects that
// variables hold, the session-wide object storages and the session's working date.
//
// Promises: every field below is read and changed only under `mutex`, which is recursive so
// that module code started while a caller holds it briefly may take it again on the same
// thread; nobody holds it while module code runs. The storages are shared by reference count
// and may outlive the state.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/value/dates/calendar_date.h"
#include "core/value/runtime/runtime_value.h"
#include "runtime/functions/function_session_state.h"

namespace pelmora77::module_ir {
class ModuleProgram;
}
namespace pelmora77::constant {
class IConstantValueSource;
}
namespace pelmora77::object_runtime {
class IObjectRuntime;
}

namespace pelmora77::module {

class MessageOutput;
class SourceModuleProgram;
class ValueTableSessionStorage;
class ValueListSessionStorage;

// A session storage of objects that variables may hold (accounting totals, account cursors,
// operation cursors): the state only asks whether a handle is alive and releases handles that
// no variable refers to any more.
class ISessionObjectStorage {
 public:
  virtual ~ISessionObjectStorage() = default;
  virtual bool contains(std::string_view handle) const = 0;
  virtual void release(std::string_view handle) = 0;
};

// What a session remembers of capabilities that module code asked for and did not find.
struct CapabilityGapRecord {
  std::string context;
  std::string code;
};

struct RuntimeSessionState {
  std::recursive_mutex mutex;

  // The working date: the local calendar date when the state is made (time 00:00:00), the empty
  // date 0001-01-01 when the clock gives no valid date.
  value::V7Date session_date;
  int64_t session_date_mode = 0;
  // Spelling tables, system parameters, journal and accounting bounds of the built-in functions.
  FunctionSessionState functions;

  // Idle processing: the current registration and the number of the last one.
  struct IdleCallbackRegistration {
    std::string procedure;
    uint32_t interval = 1;
    uint64_t sequence = 0;
    std::string contract_name;
    std::string contract_id;
    std::string capability;
    std::string contract_fingerprint;
    std::string guarantee;
  };
  std::optional<IdleCallbackRegistration> idle_registration;
  uint64_t idle_sequence = 0;
  // Registrations that a failing idle call ended.
  uint64_t idle_failure_count = 0;

  // The language's own objects: text objects by handle ("text/" + n) and the numbers of the
  // HTTP and DOM objects ("xml-http/" + n, "xml-dom/" + n).
  struct TextObjectRecord {
    std::vector<std::string> lines;  // UTF-8
    bool template_mode = false;
    bool read_only = false;
    uint32_t code_page = 0;
  };
  std::map<std::string, TextObjectRecord> text_objects;
  uint64_t next_object_sequence = 1;

  // The session's message output: the messages of module contexts made without a message
  // window of their own; the shell's panel listens to it.
  std::shared_ptr<MessageOutput> message_output;
  // Handle of a catalog object -> catalog name, for every catalog object made in the session.
  std::map<std::string, std::string> catalog_handles;
  // Folded object name ("Справочник.Имя", "Документ.Имя") -> automatic numbering prefix.
  std::map<std::string, std::string> auto_number_prefixes;

  // Session storages.
  std::shared_ptr<ValueTableSessionStorage> value_table_storage;
  std::shared_ptr<ValueListSessionStorage> value_list_storage;
  std::shared_ptr<ISessionObjectStorage> accounting_totals_storage;
  std::shared_ptr<ISessionObjectStorage> account_cursor_storage;
  std::shared_ptr<ISessionObjectStorage> operation_cursor_storage;
  std::shared_ptr<void> crypto_storage;  // made on first use by the crypto storage members
  // The constants of the session's base; module contexts offer "Константа" when it is set.
  std::shared_ptr<constant::IConstantValueSource> constants_source;
  // Writes of module code (constants, periodic settings, catalog elements): the session and the
  // logged-in user that every write's mutation context names, the number of the last write, and
  // the object runtime that loads and saves catalog elements. Without a user the data writers
  // refuse every write ("security-context-required").
  std::u16string write_session;
  std::u16string write_principal;
  uint64_t write_sequence = 0;
  std::shared_ptr<object_runtime::IObjectRuntime> object_runtime;
  std::set<std::string> text_object_handles;
  uint64_t next_text_handle = 1;

  // Accounting settings of the session.
  bool accounting_operations_available = false;
  std::u16string selected_chart_name;

  // Global module: its variables and their owners.
  std::map<std::string, RuntimeValue> global_variables;  // folded names
  std::set<std::string> global_assignable_names;
  std::map<std::string, std::set<std::string>> object_owners;  // tracked key -> owner tags
  // Global module: text, programs and start-up.
  std::string module_text;
  std::shared_ptr<SourceModuleProgram> source_program;
  std::string compile_key;
  std::shared_ptr<module_ir::ModuleProgram> global_program;
  std::set<std::string> exported_procedures;  // folded names
  std::map<std::string, std::string> legacy_catalog_kinds;
  bool catalog_exports_prepared = false;
  bool started = false;
  bool starting = false;
  std::string start_code;

  // Capability gaps (guarded by their own mutex so that a listener may read the session).
  std::mutex gap_mutex;
  std::map<std::string, std::string> capability_gaps;  // context text -> code
  std::function<void(const CapabilityGapRecord&)> gap_listener;

  RuntimeSessionState();
  RuntimeSessionState(const RuntimeSessionState&) = delete;
  RuntimeSessionState& operator=(const RuntimeSessionState&) = delete;
};

// The computer's local date and time; the empty date 0001-01-01 when the clock gives no valid
// date.
value::V7Date local_date_time();

// Remembers the code for the context text (ignoring empty texts and codes; the same code again
// changes nothing) and notifies the session's gap listener with a copy.
void record_capability_gap(RuntimeSessionState& session, std::string_view context,
                           std::string_view code);

}  // namespace pelmora77::module
