// The one interface through which module code drives an open form: captions, tabs, layers, the
// toolbar, the default button, choice, refresh, read-only state, the repost-on-write flag and
// per-control properties. The object form (card) and the list and choice forms implement it; an
// implementation may keep the bodies given here, and must supply the others.
//
// Promises: the interface reports nothing: setters return nothing, getters answer the base values
// when an implementation has nothing to say. Argument checks happen on the module side before a
// call. Control names are looked up after the shared name folding (ASCII and Cyrillic letters
// lower-cased; text that is not valid UTF-8 becomes the empty key). UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value/runtime/runtime_value.h"

namespace pelmora77::module {

// One entry of the form's bookmarks list; tabs are numbered from 1 in the order they were added.
struct FormTab {
  RuntimeValue value;
  std::string presentation;  // UTF-8
};

struct FormLayerRequest {
  std::string name;  // UTF-8
  int64_t mode = 2;  // 0, 1 or 2; 2 when the module call gives none
};

class IFormContextState {
 public:
  virtual ~IFormContextState() = default;

  virtual std::string caption() const = 0;
  virtual void set_caption(std::string_view caption) = 0;
  virtual void set_use_tabs(bool use) = 0;
  virtual void add_tab(FormTab tab) = 0;
  virtual int64_t tab_count() const { return 0; }
  // 1-based index, 0 when absent.
  virtual int64_t find_tab(const RuntimeValue& value) const = 0;
  virtual void remove_tab(int64_t index) = 0;
  virtual void remove_all_tabs() = 0;
  virtual int64_t current_tab() const = 0;
  virtual void set_current_tab(int64_t index) = 0;
  // Mode 2 hands the name to assign_layer_name; other modes do nothing here.
  virtual void set_layer(const FormLayerRequest& request);
  virtual void assign_layer_name(std::string_view name) = 0;
  virtual bool toolbar_visible() const { return true; }
  virtual void set_toolbar_visible(bool) {}
  virtual std::string default_button() const { return {}; }
  virtual void set_default_button(std::string_view) {}
  virtual bool perform_choice(const RuntimeValue&) { return false; }
  virtual void refresh(bool force) = 0;
  virtual bool read_only() const = 0;
  virtual void set_read_only(bool read_only) = 0;
  virtual bool repost_on_write() const = 0;
  virtual void set_repost_on_write(bool repost) = 0;
  virtual void set_control_enabled(std::string_view control, bool enabled) = 0;
  virtual bool control_enabled(std::string_view control) const = 0;
  virtual std::vector<std::string> control_names() const { return {}; }
  virtual void set_control_visible(std::string_view, bool) {}
  virtual bool control_visible(std::string_view) const { return true; }
  virtual void set_control_editable(std::string_view, bool) {}
  virtual bool control_editable(std::string_view) const { return true; }
  virtual void set_control_color(std::string_view, int64_t) {}
  virtual int64_t control_color(std::string_view) const { return -1; }
  virtual void set_control_mask(std::string_view, std::string_view) {}
  virtual std::string control_mask(std::string_view) const { return {}; }
  virtual std::string control_identifier(std::string_view control) const;
  virtual bool is_modal() const { return false; }
  virtual int64_t choice_mode() const { return 0; }
  virtual std::string active_control() const { return {}; }
  virtual std::string current_column() const { return {}; }
  // The tab at the 1-based index; none for 0 or past the last tab.
  virtual std::optional<FormTab> tab_at(int64_t) const { return std::nullopt; }

  // The identifier the name map holds for the folded control name.
  std::optional<std::string> find_identifier(std::string_view control) const;

 protected:
  // Folded control name -> control identifier; filled by the implementation.
  std::map<std::string, std::string> name_map_;
};

}  // namespace pelmora77::module
