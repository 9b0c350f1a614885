// The module context of an open object form (card): a module context that knows its card. It
// answers the card's names for module code (header fields and tabular columns bound once per
// name, the document's lines), keeps the runtime's diagnostic text and call statistics, and is
// built once per card by construct_card_module_runtime, which also starts the global module in
// it when the card asks for that (the business session's start-up runtime does).
//
// Promises: the card owns the runtime through a shared pointer and outlives it; the runtime keeps
// a plain pointer back. A name once bound keeps its binding for the runtime's life. Nothing
// throws for bad input; failures are response codes. UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/value/applied/logical_field_ref.h"
#include "forms/module/card_context.h"
#include "metadata/model/application_model.h"
#include "runtime/module/module_context.h"

namespace pelmora77::forms {

// What a name of module code binds to on the card: a field of the object and the attribute
// behind it. Bound only when both are present.
struct card_field_binding {
  std::optional<field::LogicalFieldRef> field;
  std::optional<application::MetadataParameter> attribute;
  bool bound() const { return field.has_value() && attribute.has_value(); }
};

// The statistics of one member key of the runtime's calls.
struct CardCallStatistics {
  uint64_t calls = 0;
  uint64_t failures = 0;
  uint64_t total_ticks = 0;  // high-resolution counter ticks spent in the member
  uint64_t longest_ticks = 0;
};

// A call in progress: its member's statistics record, its key, the counter at its start, and the
// ticks its nested calls took (so that a record counts its own time only).
struct CardCallSample {
  CardCallStatistics* statistics = nullptr;
  std::string member_key;
  uint64_t started = 0;
  uint64_t nested_ticks = 0;
};

class CardModuleRuntime : public module::ModuleContext {
 public:
  CardModuleRuntime(ApplicationCardContext& card, module::ContextHostCallbacks callbacks);
  ~CardModuleRuntime() override;

  void call(module::RuntimeResponse& response, const module::RuntimeRequest& request) override;
  bool can_assign(std::string_view name) override;
  module::RuntimeResponse read_form_attribute(std::string_view name) override;
  module::RuntimeResponse call_form_member(const module::RuntimeRequest& request) override;

  // Empties the member-kind caches, collects the module's variable names and fills the header
  // and table column name sets from the card's metadata object.
  void rebuild_field_binding_names();
  // The cached binding of a name (folded); a miss is cached too.
  const card_field_binding& resolve_card_field_binding(std::string_view name);

  ApplicationCardContext& card() const { return *card_; }
  const std::unordered_set<std::string>& header_names() const { return header_names_; }
  const std::unordered_set<std::string>& table_column_names() const { return table_column_names_; }
  const std::unordered_set<std::string>& module_variable_names() const {
    return module_variable_names_;
  }
  size_t binding_cache_size() const { return binding_cache_.size(); }
  bool diagnostics_enabled() const { return diagnostics_enabled_; }

  // Ends one busy command; the outermost end gives the card its cursor and status line back.
  void end_busy_command();

  // The busy-command state: nested depth, samples taken, the ticks of its start, of the last
  // status update and of the last diagnostics, the cursor it replaced and the status text it
  // saved and shows.
  int32_t busy_depth = 0;
  uint32_t busy_sample_count = 0;
  uint64_t busy_started = 0;
  uint64_t busy_status_updated = 0;
  uint64_t busy_diagnostics_tick = 0;
  void* saved_cursor = nullptr;
  bool cursor_replaced = false;
  std::u16string saved_status_text;
  std::u16string busy_text;

  // The runtime's last diagnostic text: the last routing failure or its details.
  std::string last_dispatch;
  // Call statistics, kept only while diagnostics are enabled: per member key, the calls in
  // progress, the last member called and when.
  std::map<std::string, CardCallStatistics> member_stats;
  std::vector<CardCallSample> call_samples;
  std::string last_member;
  uint64_t last_call_start = 0;
  // The line cursor over the card's tabular rows.
  int32_t current_row_index = 0;
  bool current_row_valid = false;
  // Numbers the pending lines of the runtime ("ui-pending-line:" + number).
  uint64_t pending_line_counter = 0;
  // The value slot the tabular sort reuses, and the counter that numbers the rows loads create.
  module::RuntimeValue sort_scratch_value;
  uint64_t load_counter = 0;
  // Set while a module call's result text is evaluated.
  bool evaluation_guard = false;
  uint32_t call_count = 0;

 private:
  void route_call(module::RuntimeResponse& response, const module::RuntimeRequest& request);
  module::RuntimeResponse assign_card_name(const module::RuntimeRequest& request);
  module::RuntimeResponse call_document_table_member(const module::RuntimeRequest& request,
                                                     const std::string& folded);

  ApplicationCardContext* card_ = nullptr;
  bool diagnostics_enabled_ = false;
  std::unordered_set<std::string> member_kind_misses_with_row_;
  std::unordered_set<std::string> member_kind_misses_without_row_;
  std::unordered_set<std::string> module_variable_names_;
  std::unordered_set<std::string> header_names_;
  std::unordered_set<std::string> table_column_names_;
  std::unordered_map<std::string, card_field_binding> binding_cache_;
};

// Builds the card's module runtime once (and starts the global module in it when the card asks).
void construct_card_module_runtime(ApplicationCardContext& card);
// The value that stands for the card's object: the described value, else a typed reference for
// a document or catalog card with an identity, else undefined.
module::RuntimeValue card_object_value(const ApplicationCardContext& card);
// A timing scope of the card's start-up stages; null when timing is not offered.
std::shared_ptr<void> open_card_timing_scope(const ApplicationCardContext& card,
                                             std::string_view label);
// The key of the card's module record: kind word, identity and object name joined by ":".
std::string card_module_key(const ApplicationCardContext& card);
// The card's metadata object in the model, null when it has none.
const application::MetadataObject* card_metadata_object(const ApplicationCardContext& card);

}  // namespace pelmora77::forms
