// The module side of an open object form (card): what the card's module runtime, its events and
// its field binding read and change of the card. The card window builds on it; without a window
// the same record is a headless card (the business session's start-up runtime, a card over an
// object record in a test). It implements the form context state for module code.
//
// Promises: the card owns its module runtime through a shared pointer and outlives it; the
// runtime keeps a plain pointer back. Headless, the card's "window" is alive until `closing` or
// `window_alive` says otherwise, and the status line is a text. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/value/applied/logical_field_ref.h"
#include "core/value/runtime/runtime_value.h"
#include "forms/module/form_context_state.h"
#include "runtime/module/form_event_executor.h"
#include "runtime/module/module_context.h"

namespace pelmora77::module {
class SourceModuleProgram;
struct RuntimeSessionState;
}  // namespace pelmora77::module
namespace pelmora77::module_ir {
class ModuleProgram;
}

namespace pelmora77::forms {

class ApplicationCardContext;
class CardModuleRuntime;
class ShellWindowPort;
struct RuntimeWindowsState;

// One field of the card's object: the logical field and its current value.
struct CardField {
  field::LogicalFieldRef field;
  module::RuntimeValue value;
};

// A line of a document's tabular part as the card holds it.
struct CardLine {
  std::string identity;
  std::string kind = "document-line";
  std::u16string metadata_name;
  std::vector<CardField> fields;
};

// The last failure of a module event, as the card shows it.
struct CardModuleError {
  std::string text;
  std::string location;
  std::string module;
  int32_t line = 0;
  int32_t column = 0;
};

// What a card reads of the application state; a card without one (`present` false) is the
// headless card of a test.
struct CardApplicationServices {
  bool fast_runtime = false;
  // The global module's text for a form session (UTF-8); false with the error text.
  std::function<bool(std::string& text, std::string& error)> prepare_global_module;
  // Told when the global module's start changed the session.
  std::function<void()> global_module_state_changed;
  // The shell window and its runtime windows collection (25.133); may be absent.
  ShellWindowPort* shell = nullptr;
  RuntimeWindowsState* windows = nullptr;
  uint64_t session_number = 0;
  // The state's switch that lets the posting executor setting choose the engine of form events,
  // and the mode that setting names (read anew on every event).
  bool posting_executor_switch = false;
  std::function<int32_t()> posting_executor_mode;
  // Opens a timing scope of a start-up stage (category "Form/Runtime"); it ends when the returned
  // holder is dropped. May be empty.
  std::function<std::shared_ptr<void>(std::string_view label)> open_timing_scope;
  // Prepares the accounting-operation header of a document card; empty until the accounting
  // journal views offer it.
  std::function<void(ApplicationCardContext& card)> prepare_operation_header;
  // Polls the runtime API pipe while module code runs; empty while the program has no pipe.
  std::function<void()> poll_runtime_api;
  // The open-window registry's count and generation and the foreground window, as the focus
  // snapshot of a form opening takes them; empty without windows.
  std::function<uint64_t()> window_registry_count;
  std::function<uint64_t()> window_registry_generation;
  std::function<void*()> foreground_window;
  // Whether the application state is closing; empty: it is not.
  std::function<bool()> closing;
};

// The description of a headless runtime that is not an object form.
struct CardDescription {
  std::string title;
  std::string identifier;
  std::vector<std::string> state;  // four texts
  std::vector<std::string> stages;
  bool marker = false;
  std::string base_path;
  std::string saved_values_path;
  module::RuntimeValue argument;
};

// One periodic attribute value the card saved when it opened, and the field it stands for.
struct SavedPeriodicValue {
  field::LogicalFieldRef field;
  module::RuntimeValue value;
};

class ApplicationCardContext : public module::IFormContextState {
 public:
  ApplicationCardContext();
  ~ApplicationCardContext() override;
  ApplicationCardContext(const ApplicationCardContext&) = delete;
  ApplicationCardContext& operator=(const ApplicationCardContext&) = delete;

  // Identity: "document", "catalog", "report", "processing", ...; the metadata object's name;
  // the object's identity (empty for a new object not written yet).
  std::string kind_word;
  std::u16string metadata_name;
  std::string object_identity;
  bool object_is_new = false;
  // The value the form description gives for the card's object, when it gives one.
  std::optional<module::RuntimeValue> described_object_value;
  // The value a new card was opened with (the "based on" source).
  std::optional<module::RuntimeValue> source_value;
  CardDescription description;

  // The configuration and the session.
  std::shared_ptr<const application::ApplicationModel> model;
  const metadata::MetadataUniverse* universe = nullptr;
  std::shared_ptr<module::RuntimeSessionState> session_state;
  std::string base_directory;  // UTF-8
  module::RuntimeEnvironment environment;
  module::RuntimeLanguageServices services;
  std::shared_ptr<CardApplicationServices> application;  // null: no application state
  std::weak_ptr<module::IRuntimeContext> owner_context;
  // The card whose object-form window this card was opened from (the window's user data); null
  // when it was opened otherwise.
  const ApplicationCardContext* opener_card = nullptr;
  std::optional<std::string> document_position;
  // The table input of a card whose layout is a table document (none yet: the layout reader of
  // form windows fills it) and the objects it binds, handed to the runtime at construction.
  std::shared_ptr<module::TableInputSession> table_input_session;
  module::BoundTableObjects bound_table_objects;
  uint32_t table_input_cells = 0;

  // The object's data: header fields, tabular lines and the line cursor.
  std::vector<CardField> header_fields;
  std::vector<CardLine> rows;
  std::string current_row_key;
  CardLine pending_line;
  bool pending_line_present = false;
  std::string selected_line_identity;
  // Type text of each tabular column, by the attribute's reference name.
  std::map<std::u16string, std::u16string> column_types;
  // Controls marked as the tabular part's control: name and alternative name.
  std::vector<std::pair<std::u16string, std::u16string>> table_controls;
  uint64_t data_revision = 0;  // raised when the object's stored data changed
  bool modified = false;

  // The form module.
  std::string form_module_text;  // UTF-8
  bool borrowed_module = false;
  bool initializer_done = false;
  std::string module_error_text;
  std::shared_ptr<module::SourceModuleProgram> source_module;
  std::shared_ptr<module_ir::ModuleProgram> ir_program;
  module::VariableMap named_values;
  std::shared_ptr<CardModuleRuntime> runtime;
  std::string form_path;  // "form:N" once the form object exists
  bool global_module_requested = false;
  bool global_module_done = false;
  std::string global_module_code;

  // Events and their outcome.
  int32_t event_depth = 0;
  uint64_t events_counter = 0;
  bool deferred_notification = false;
  bool closing = false;
  bool window_alive = true;
  bool logically_opened = false;
  bool logical_open_running = false;
  bool open_succeeded = false;
  bool published = false;
  bool close_requested = false;
  bool allow_rollback = true;
  application::FormEventDispatchResult last_dispatch_result;
  std::string last_event_code;
  bool action_cancelled = false;
  bool open_cancelled = false;
  CardModuleError last_module_error;
  bool has_status_line = true;
  std::u16string status_line;
  // Periodic saving: the state (0 none), the values saved when the card opened, by attribute
  // name, and the explicit list of changed attributes set by the saving member.
  int32_t periodic_saving_state = 0;
  std::map<std::u16string, SavedPeriodicValue> saved_periodic_values;
  std::optional<std::u16string> changed_periodic_list;
  // Window handles that hold the card; the shell is told the card is gone once the last one goes
  // after the window was destroyed.
  uint32_t window_handle_count = 0;
  bool window_destroyed = false;
  std::function<void(ApplicationCardContext& card)> notify_shell_of_card;
  // Busy feedback of long commands (form actions) and the cursor the busy command replaced; the
  // window puts the cursor back when the pointer lies over the card's frame.
  bool busy_feedback = true;
  std::function<void(void* cursor)> restore_cursor_over_frame;
  // Told of each module event failure when an application state exists.
  std::function<void(const std::string& code, const std::string& location)> report_error;

  // The form context state.
  std::string caption() const override { return caption_; }
  void set_caption(std::string_view caption) override { caption_ = std::string(caption); }
  void set_use_tabs(bool use) override { use_tabs_ = use; }
  void add_tab(module::FormTab tab) override;
  int64_t tab_count() const override { return static_cast<int64_t>(tabs_.size()); }
  int64_t find_tab(const module::RuntimeValue& value) const override;
  void remove_tab(int64_t index) override;
  void remove_all_tabs() override;
  int64_t current_tab() const override { return current_tab_; }
  void set_current_tab(int64_t index) override { current_tab_ = index; }
  void set_layer(const module::FormLayerRequest& request) override;
  void assign_layer_name(std::string_view name) override { layer_name_ = std::string(name); }
  bool toolbar_visible() const override { return toolbar_visible_; }
  void set_toolbar_visible(bool visible) override { toolbar_visible_ = visible; }
  void refresh(bool) override { ++refresh_count; }
  bool read_only() const override { return read_only_; }
  void set_read_only(bool read_only) override { read_only_ = read_only; }
  bool repost_on_write() const override { return repost_on_write_; }
  void set_repost_on_write(bool repost) override { repost_on_write_ = repost; }
  void set_control_enabled(std::string_view control, bool enabled) override;
  bool control_enabled(std::string_view control) const override;
  void set_control_visible(std::string_view control, bool visible) override;
  bool control_visible(std::string_view control) const override;
  void set_control_editable(std::string_view control, bool editable) override;
  bool control_editable(std::string_view control) const override;
  void set_control_color(std::string_view control, int64_t color) override;
  int64_t control_color(std::string_view control) const override;
  void set_control_mask(std::string_view control, std::string_view mask) override;
  std::string control_mask(std::string_view control) const override;
  std::string control_identifier(std::string_view control) const override;
  std::optional<module::FormTab> tab_at(int64_t index) const override;

  // Maps a control name to its identifier (the name map of the interface).
  void add_control(std::string_view name, std::string identifier);
  const std::string& layer_name() const { return layer_name_; }
  // Whether module code set the enabled state of the (folded) control name.
  bool has_explicit_enabled_state(const std::string& folded) const {
    return enabled_.count(folded) != 0;
  }
  bool layer_flag() const { return layer_flag_; }
  bool has_form_module() const { return !form_module_text.empty(); }
  // The header field of that logical field; null when the card has none.
  CardField* find_header_field(const field::LogicalFieldRef& field);
  // The line of the current row key; null when none is current.
  CardLine* current_line();

  uint32_t refresh_count = 0;

  // Form state copied by the event snapshot.
  struct FormState {
    std::string caption;
    bool use_tabs = false;
    std::vector<module::FormTab> tabs;
    int64_t current_tab = 0;
    std::string layer_name;
    bool layer_flag = false;
    bool toolbar_visible = true;
    bool read_only = false;
    bool repost_on_write = false;
    std::map<std::string, bool> enabled;
    std::map<std::string, bool> visible;
    std::map<std::string, bool> editable;
    std::map<std::string, int64_t> colors;
    std::map<std::string, std::string> masks;
  };
  FormState form_state() const;
  void restore_form_state(FormState state);

 private:
  std::string caption_;
  bool use_tabs_ = false;
  std::vector<module::FormTab> tabs_;
  int64_t current_tab_ = 0;
  std::string layer_name_;
  bool layer_flag_ = false;
  bool toolbar_visible_ = true;
  bool read_only_ = false;
  bool repost_on_write_ = false;
  std::map<std::string, bool> enabled_;
  std::map<std::string, bool> visible_;
  std::map<std::string, bool> editable_;
  std::map<std::string, int64_t> colors_;
  std::map<std::string, std::string> masks_;
};

// The card's explicit enabled states hold the name (false for an empty name).
bool card_has_enabled_state(const ApplicationCardContext& card, std::u16string_view name);

}  // namespace pelmora77::forms
