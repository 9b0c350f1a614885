// The value lists of a session and the receiver of their members in one module context. Lists
// live in one store per session (`ValueListSessionStorage`); module code holds handles that name
// a list by its id ("<scope>/value-list/<n>"). Each module context owns a `ValueListRuntime`
// with its scope, the shared store and the services it lends to lists (dialogs, presentations,
// group membership, document dates, value tables).
//
// Promises: every operation holds the store's recursive mutex from its first access to its end,
// except that the dialogs and the membership service run without it; members never throw, they
// answer a kebab-case code and change nothing when they fail. Ids are never reused.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value/applied/v7_value.h"
#include "core/value/runtime/runtime_call.h"
#include "core/value/saved/saved_value.h"
#include "runtime/collections/collection_services.h"

namespace pelmora77::module {

class GlobalContext;

struct ValueListItem {
  RuntimeValue value;
  std::string presentation;  // UTF-8
  bool check_mark = false;
};

class ValueListSessionStorage {
 public:
  std::recursive_mutex mutex;
  uint64_t next_list_number = 1;
  uint64_t revision = 0;
  std::map<std::string, std::vector<ValueListItem>, std::less<>> lists;
  std::map<std::string, uint32_t, std::less<>> current_positions;

  // Copies of a list's items, or of their values; "value-list-required" for a value that is
  // no list handle, "runtime-object-scope-mismatch" for an unknown id.
  bool read_items_from_value(const RuntimeValue& handle, std::vector<ValueListItem>* items,
                             std::string* error);
  bool find_by_value(const RuntimeValue& handle, std::vector<RuntimeValue>* values,
                     std::string* error);
  // Replaces a list's items by ready items (the saved-value decoder's entry).
  bool read_saved_list(const RuntimeValue& handle, std::vector<ValueListItem> items,
                       std::string* error);
  // Replaces a list's items by the values, with empty presentations.
  bool unload_values(const RuntimeValue& handle, const std::vector<RuntimeValue>& values,
                     std::string* error);
};

// The handle of a list id.
std::optional<RuntimeValue> make_value_list_handle(std::string_view id, std::string* error);
// Texts quoted for the separated form: a double quote, each double quote doubled, a double quote.
std::string quote_separated_text(std::string_view text);
// The values of a separated text: quoted texts, bare numbers, "," between them.
std::vector<RuntimeValue> parse_separated_values(std::string_view text);

class ValueListRuntime {
 public:
  using SelectionDialog = std::function<SelectionDialogResult(const SelectionDialogRequest&)>;
  using PresentationResolver = std::function<std::optional<value::V7Value>(const RuntimeValue&)>;
  using GroupMembership =
      std::function<ValueListGroupMembership(const RuntimeValue&, const RuntimeValue&)>;
  using DocumentChronology = std::function<ValueListDocumentChronology(const RuntimeValue&)>;
  using ValueTableService =
      std::function<bool(const RuntimeValue&, std::vector<RuntimeValue>, std::string*)>;

  ValueListRuntime(std::string scope, std::shared_ptr<ValueListSessionStorage> storage);

  void set_selection_dialog(SelectionDialog service) { selection_dialog_ = std::move(service); }
  void set_presentation_resolver(PresentationResolver service) {
    presentation_resolver_ = std::move(service);
  }
  void set_group_membership(GroupMembership service) { group_membership_ = std::move(service); }
  void set_document_chronology(DocumentChronology service) {
    document_chronology_ = std::move(service);
  }
  void set_value_table_service(ValueTableService service) {
    value_table_service_ = std::move(service);
  }

  const std::string& scope() const { return scope_; }
  const std::shared_ptr<ValueListSessionStorage>& storage() const { return storage_; }

  // Called with the lock held.
  std::vector<ValueListItem>* find_list(std::string_view id);
  void erase_list(std::string_view id);

  // The caption a value gives when none is supplied.
  std::string default_presentation(const RuntimeValue& value) const;
  std::optional<std::string> caption_text(const RuntimeValue& value) const;

  RuntimeResponse create_object(const RuntimeRequest& request);
  bool create_from_items(std::vector<ValueListItem> items, RuntimeValue* output,
                         std::string* error);
  // Every value as an item with its default presentation, in a new list whose handle goes to
  // `output`; "value-list-output-required" without one.
  bool store_output_list(std::vector<RuntimeValue> values, RuntimeValue* output,
                         std::string* error);
  RuntimeResponse create_from_arguments(const std::vector<RuntimeValue>& arguments);
  bool read_items_if_changed(const RuntimeValue& handle, bool has_known_revision,
                             uint64_t known_revision, std::vector<ValueListItem>* items,
                             uint64_t* revision, bool* changed);

  // Saved lists.
  bool save_list(const RuntimeValue& handle, SavedValue* target, std::string* error);
  bool restore_saved_as_new(const SavedValue& saved, RuntimeValue* output, std::string* error);
  bool restore_saved_into(const RuntimeValue& handle, const SavedValue& saved, std::string* error);

  // Members.
  RuntimeResponse add_value(const RuntimeRequest& request);
  RuntimeResponse remove_all(const RuntimeRequest& request);
  RuntimeResponse remove_value(const RuntimeRequest& request);
  RuntimeResponse move_value(const RuntimeRequest& request);
  RuntimeResponse current_item(const RuntimeRequest& request);
  RuntimeResponse check(const RuntimeRequest& request);
  RuntimeResponse unload(const RuntimeRequest& request);
  RuntimeResponse find_value(const RuntimeRequest& request);
  RuntimeResponse belongs(const RuntimeRequest& request);
  RuntimeResponse set_by_caption(const RuntimeRequest& request);
  RuntimeResponse set_value(const RuntimeRequest& request);
  RuntimeResponse insert_value(const RuntimeRequest& request);
  RuntimeResponse sort(const RuntimeRequest& request);
  RuntimeResponse sort_by_presentation(const RuntimeRequest& request);
  RuntimeResponse from_separated_string(const RuntimeRequest& request);
  RuntimeResponse to_separated_string(const RuntimeRequest& request);
  RuntimeResponse size(const RuntimeRequest& request);
  RuntimeResponse value_at(const RuntimeRequest& request);
  RuntimeResponse get_by_caption(const RuntimeRequest& request);
  RuntimeResponse choose_value(const RuntimeRequest& request);
  RuntimeResponse check_values(const RuntimeRequest& request);

 private:
  bool convert_saved_items(const SavedValue& saved, std::vector<ValueListItem>& items,
                           std::string* error) const;

  std::string scope_;
  std::shared_ptr<ValueListSessionStorage> storage_;
  SelectionDialog selection_dialog_;
  PresentationResolver presentation_resolver_;
  GroupMembership group_membership_;
  DocumentChronology document_chronology_;
  ValueTableService value_table_service_;
};

// Registers the value list object ("value-list.v1"); true only when every registration
// succeeded.
bool register_value_list_object(ValueListRuntime& runtime, GlobalContext& global);

}  // namespace pelmora77::module
