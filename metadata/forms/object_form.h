// The description of one object form (the dialog of a catalog element, a document, a report, a
// processing or a list) as the window runtime builds the form's window from it, and the parser
// that reads it from the form's dialog text.
//
// Promises:
//  - Descriptions and controls are plain values, copied freely; a new control has the defaults
//    written beside its fields.
//  - parse_object_form never raises on bad text: `valid` tells the outcome and `error` holds a
//    Russian text beginning "форма объекта повреждена: " or "форма объекта не распознана: ".
//    A description that failed on a record holds no controls.
//  - Offsets are UTF-16 code-unit offsets of a record's first line in the parsed text.
#pragma once

#include "core/value/applied/logical_field_ref.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelmora77::form {

// Where a record of a form text stands: the source name given by the caller (or
// "generated-default-form" for generated controls) and the record's first character.
struct SourceLocation {
  std::u16string source;
  int32_t offset = 0;
};

struct FormLayer {
  std::u16string name;
  bool visible = false;
};

// One entry of the source binding that the source tree gives a form resource; carried as read.
struct SourceBindingEntry {
  std::u16string first_text;
  std::u16string second_text;
  int32_t first_number = 0;
  int32_t second_number = 0;
  bool flag = false;
  std::vector<std::u16string> items;

  friend bool operator==(const SourceBindingEntry&, const SourceBindingEntry&) = default;
};

// The members of a Win32 LOGFONT, in LOGFONT order.
struct ControlFont {
  int32_t height = 0;
  int32_t width = 0;
  int32_t escapement = 0;
  int32_t orientation = 0;
  int32_t weight = 400;
  bool italic = false;
  bool underline = false;
  bool strike_out = false;
  int32_t char_set = 0;
  int32_t out_precision = 0;
  int32_t clip_precision = 0;
  int32_t quality = 0;
  int32_t pitch_and_family = 0;
  std::u16string face_name;

  friend bool operator==(const ControlFont&, const ControlFont&) = default;
};

// The kind of a control's window class (classify_control_class).
enum ControlKind : int32_t {
  control_kind_other = 0,
  control_kind_static = 1,
  control_kind_button = 2,
  control_kind_edit = 3,
  control_kind_masked_edit = 4,
  control_kind_check_box = 5,
  control_kind_radio_button = 6,
  control_kind_combo_box = 7,
  control_kind_list_box = 8,
  control_kind_table = 9,
  control_kind_tree_view = 10,
  control_kind_browse = 11,
  control_kind_group_box = 12,
};

// The kind of value a control shows (resolve_value_type_name).
enum ValueTypeKind : int32_t {
  value_type_none = 0,
  value_type_string = 1,
  value_type_number = 2,
  value_type_date = 3,
  value_type_boolean = 4,
  value_type_object_reference = 5,
  value_type_enumeration = 6,
  value_type_account = 7,
  value_type_subconto_kind = 8,
  value_type_list = 9,
};

struct FormControl {
  std::u16string name;
  std::u16string control_class;  // as written: "BUTTON", "1DAVED", "BROWSE", ...
  std::u16string caption;
  std::u16string data_path;  // may hold "=", "." or "["
  int32_t role = 0;          // standard field role of a role binding, 0 if none
  std::u16string role_binding_name;
  // Dialog units: x and w in quarters of the dialog font's average character width, y and h in
  // eighths of its character height.
  int32_t x = 0;
  int32_t y = 0;
  int32_t w = 0;
  int32_t h = 0;
  bool visible = true;
  bool enabled = true;
  bool read_only = false;
  std::u16string layer;
  std::u16string formula;
  int32_t radio_group = 0;     // 1-based, 0 if none
  int32_t radio_position = 0;  // 1-based
  std::u16string radio_data_path;
  std::u16string radio_formula;
  std::u16string text_21;
  std::u16string text_22;
  SourceLocation location;
  // The model field written in the form: an attribute's identifier, a negative code of a standard
  // field, or "-1" when the control shows no model field.
  std::u16string text_13;
  std::u16string value_type_word;
  int32_t value_length = 0;
  int32_t value_precision = 0;
  std::u16string value_type_object;
  int32_t kind = control_kind_other;     // ControlKind
  int32_t value_type = value_type_none;  // ValueTypeKind
  std::vector<std::u16string> names;     // the names the control answers to
  uint32_t window_style = 0;
  uint32_t option_word_8 = 0;
  uint32_t options = 0;
  bool option_bit_2 = false;  // with tab_stop, keeps the control out of the tab order
  bool option_not_bit_9 = true;
  bool forced_edit = false;  // makes is_edit_control true
  uint32_t option_word_9 = 0;
  bool tab_stop = false;
  bool fixed = false;  // a fixed (header) column of the list
  int32_t browse_index = -1;
  uint32_t column_style = 0;
  int32_t column_placement = 0;   // 2 above the list, 1 below, 0 in the header row
  std::u16string reference_kind;  // "catalog", "document", "enumeration" or "account"
  uint32_t table_picture_id = 0;
  uint32_t picture_id = 0;
  bool list_option_bit_25 = false;
  std::u16string text_20;
  std::optional<uint32_t> first_colour;  // RGB, at most 0xFFFFFF
  std::optional<uint32_t> second_colour;
  ControlFont font;
  bool has_font = false;
  // Cached by a binding step; until field_binding_done a user resolves the binding itself.
  std::optional<field::LogicalFieldRef> field_binding;
  bool field_binding_done = false;
  uint32_t pair_first = 0;
  uint32_t pair_second = 0;
};

struct ObjectFormDescription {
  std::u16string object_name;
  std::u16string form_name;
  std::u16string caption = u"Форма";
  int32_t header_value_4 = 0;
  int32_t header_value_8 = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::u16string header_text_13;
  int32_t header_value_0 = 0;
  bool header_flag_22 = false;
  std::u16string header_text_23;
  std::u16string header_text_24;
  SourceLocation location;
  int32_t frame_width = 0;
  int32_t frame_height = 0;
  std::u16string frame_text_13;
  int32_t frame_value_0 = 0;
  std::vector<FormLayer> layers;
  int32_t saved_layer_index = -1;
  std::vector<FormControl> controls;
  // The source binding, filled after parsing by the source tree loader.
  std::u16string module_text;
  std::u16string resource_text;
  std::string resource_fingerprint;
  std::u16string resource_extra_text;
  int32_t binding_kind = 0;  // 0..3
  std::vector<SourceBindingEntry> binding_entries;
  bool valid = false;
  std::u16string error;
};

// Parses one form dialog text. `source_name` goes into every location.
ObjectFormDescription parse_object_form(const std::u16string& text,
                                        const std::u16string& object_name,
                                        const std::u16string& form_name,
                                        const std::u16string& source_name);

// The fields of one record line: quoted strings between commas, doubled quotes as one; characters
// outside quotes other than commas are ignored.
std::vector<std::u16string> split_form_record(const std::u16string& line);
// The line opens the named section: a brace and a quote, exactly extra + 2 fields, the first the
// section name (case-sensitive), the last empty.
bool is_section_header(const std::u16string& line, const std::u16string& section, int extra_fields);
// Whole-field base-10 conversions; on failure the target keeps its value and false is returned.
bool parse_int16_field(const std::u16string& field, int32_t& value);
bool parse_uint32_field(const std::u16string& field, uint32_t& value);

// visible, enabled and read_only from window_style and options.
void apply_window_style(FormControl& control);
// kind, value type, role binding and names of a parsed or generated control.
void finish_control(FormControl& control);
void clear_controls(ObjectFormDescription& description);
// The last steps of a parse, on the non-fixed controls: a control sharing its name with others
// takes its data path as its name when that path is plain and unique; radio buttons up to one
// with WS_GROUP and a data path form a numbered group.
void repair_control_names(ObjectFormDescription& description);
void group_radio_buttons(ObjectFormDescription& description);

}  // namespace pelmora77::form
