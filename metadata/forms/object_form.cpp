// Reads an object form's dialog text into its description: the frame, the layers, the browse
// control of a list with its fixed columns, and the ordinary controls. The text is checked for
// balanced quotes and braces first, so that no record reader ever runs off an open string; a
// failing record stops the parse and leaves no controls behind.
#include "metadata/forms/object_form.h"

#include "metadata/forms/control_classes.h"
#include "metadata/model/name_keys.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <utility>

namespace pelmora77::form {

namespace {

constexpr char16_t quote = u'"';

constexpr std::u16string_view unbalanced_error =
    u"форма объекта повреждена: незавершённая строка или секция";
constexpr std::u16string_view frame_error = u"форма объекта повреждена: неверная геометрия Frame";
constexpr std::u16string_view browser_error =
    u"форма объекта повреждена: неверная геометрия Browser";
constexpr std::u16string_view fixed_error = u"форма объекта повреждена: неверная запись Fixed";
constexpr std::u16string_view controls_error =
    u"форма объекта повреждена: неверная запись Controls";
constexpr std::u16string_view unrecognised_error =
    u"форма объекта не распознана: элементы формы отсутствуют";
constexpr std::u16string_view saved_layer_error =
    u"форма объекта повреждена: неверный индекс сохранённого слоя";

constexpr uint32_t ws_visible = 0x10000000;
constexpr uint32_t ws_disabled = 0x08000000;
constexpr uint32_t ws_group = 0x00020000;
constexpr uint32_t es_readonly = 0x800;
constexpr uint32_t option_hidden = 0x2000;
constexpr uint32_t max_rgb = 0xFFFFFF;

// The quote and brace state of a text walked from its start; a doubled quote inside a string is
// one quote.
struct Balance {
  bool in_string = false;
  int64_t depth = 0;
  bool went_negative = false;

  void walk(std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
      const char16_t c = text[i];
      if (c == quote) {
        if (in_string && i + 1 < text.size() && text[i + 1] == quote) {
          ++i;
          continue;
        }
        in_string = !in_string;
        continue;
      }
      if (in_string) continue;
      if (c == u'{') ++depth;
      if (c == u'}' && --depth < 0) went_negative = true;
    }
  }
};

bool is_record_line(std::u16string_view line) {
  return line.size() >= 2 && line[0] == u'{' && line[1] == quote;
}

bool field_is_int16(const std::u16string& field) {
  int32_t ignored = 0;
  return parse_int16_field(field, ignored);
}

const std::u16string& field_or_empty(const std::vector<std::u16string>& fields, size_t index) {
  static const std::u16string empty;
  return index < fields.size() ? fields[index] : empty;
}

bool all_spaces(const std::u16string& text) {
  for (char16_t c : text) {
    if (c != u' ') return false;
  }
  return true;
}

int32_t placement_of(uint32_t column_style) {
  if (column_style & 0x400000) return 2;
  if (column_style & 0x800000) return 1;
  return 0;
}

void apply_control_font(FormControl& control, const std::vector<std::u16string>& fields) {
  int32_t values[13] = {};
  for (size_t i = 0; i < 13; ++i) parse_int16_field(fields[24 + i], values[i]);
  ControlFont& font = control.font;
  font.height = values[0];
  font.width = values[1];
  font.escapement = values[2];
  font.orientation = values[3];
  font.weight = values[4] == 0 ? 400 : values[4];
  font.italic = values[5] != 0;
  font.underline = values[6] != 0;
  font.strike_out = values[7] != 0;
  font.char_set = values[8];
  font.out_precision = values[9];
  font.clip_precision = values[10];
  font.quality = values[11];
  font.pitch_and_family = values[12];
  font.face_name = fields[37];
  control.has_font = !font.face_name.empty() || font.height != 0 || font.weight != 400 ||
                     font.italic || font.underline || font.strike_out;
}

std::optional<uint32_t> colour_field(const std::u16string& field) {
  uint32_t value = 0;
  if (!parse_uint32_field(field, value) || value > max_rgb) return std::nullopt;
  return value;
}

// The Controls-record fields that a browse record shares with ordinary controls.
void read_common_control_fields(FormControl& control, const std::vector<std::u16string>& fields) {
  const size_t n = fields.size();
  int32_t number = 0;
  if (n > 7 && parse_int16_field(fields[7], number)) control.tab_stop = number != 0;
  if (n > 9) parse_uint32_field(fields[9], control.option_word_9);
  control.formula = field_or_empty(fields, 11);
  control.data_path = field_or_empty(fields, 12);
  control.text_13 = field_or_empty(fields, 13);
  control.value_type_word = field_or_empty(fields, 14);
  if (n > 15) parse_int16_field(fields[15], control.value_length);
  if (n > 16) parse_int16_field(fields[16], control.value_precision);
  control.text_21 = field_or_empty(fields, 21);
  control.text_22 = field_or_empty(fields, 22);
  if (n > 40) parse_uint32_field(fields[40], control.picture_id);
  if (n > 41) control.layer = fields[41];
}

// The referenced object and reference kind of a control record (field 17).
void apply_reference_rule(FormControl& control, const std::vector<std::u16string>& fields) {
  const int32_t type = resolve_value_type_name(control.control_class, control.value_type_word);
  const bool reference_type = type == value_type_object_reference ||
                              type == value_type_enumeration || type == value_type_account;
  if (reference_type && fields.size() > 17 && fields[17] != u"0") {
    control.value_type_object = fields[17];
  }
  if (type == value_type_object_reference && !control.value_type_object.empty()) {
    const std::u16string word = fold_identifier(control.value_type_word);
    const bool document = word == u"o" || word == u"документ" || word == u"document";
    control.reference_kind = document ? u"document" : u"catalog";
  } else if (type == value_type_enumeration && !control.value_type_object.empty()) {
    control.reference_kind = u"enumeration";
  } else if (type == value_type_account) {
    control.reference_kind = u"account";
    if (control.value_type_object.empty()) control.value_type_object = control.value_type_word;
  }
}

class FormTextParser {
 public:
  FormTextParser(const std::u16string& text, const std::u16string& source,
                 ObjectFormDescription& form)
      : text_(text), source_(source), form_(form) {}

  void run();

 private:
  SourceLocation here() const { return {source_, static_cast<int32_t>(offset_)}; }
  bool fail(std::u16string_view error) {
    error_ = error;
    return false;
  }

  std::u16string join_record(std::u16string line, size_t& next);
  bool read_frame_record(const std::vector<std::u16string>& fields);
  void read_layer_record(const std::vector<std::u16string>& fields);
  bool read_browse_record(const std::vector<std::u16string>& fields);
  bool read_fixed_record(const std::vector<std::u16string>& fields);
  bool read_control_record(const std::vector<std::u16string>& fields);
  bool process_line(const std::u16string& raw_line, size_t& next);

  const std::u16string& text_;
  const std::u16string& source_;
  ObjectFormDescription& form_;
  size_t offset_ = 0;
  size_t line_length_ = 0;  // of the line last processed, joined lines included
  std::u16string_view error_;
  bool frame_mode_ = false;
  bool layer_phase_ = false;
  bool in_browser_ = false;
  bool in_fixed_ = false;
  bool in_controls_ = false;
  bool controls_seen_ = false;
  int32_t browse_index_ = -1;
};

// Appends following lines (with their line feeds) while the record holds an open string or an
// open brace group; `next` moves past every line taken.
std::u16string FormTextParser::join_record(std::u16string line, size_t& next) {
  Balance balance;
  balance.walk(line);
  while ((balance.in_string || balance.depth > 0) && next < text_.size()) {
    size_t end = text_.find(u'\n', next);
    if (end == std::u16string::npos) end = text_.size();
    const size_t joined_from = line.size();
    line.push_back(u'\n');
    line.append(text_, next, end - next);
    next = end + 1;
    balance.walk(std::u16string_view(line).substr(joined_from));
  }
  return line;
}

bool FormTextParser::read_frame_record(const std::vector<std::u16string>& fields) {
  const size_t n = fields.size();
  int32_t width = 0;
  int32_t height = 0;
  if (n > 15 && !fields[14].empty() && parse_int16_field(fields[14], width) &&
      parse_int16_field(fields[15], height) && width > 0 && height > 0) {
    form_.frame_width = form_.width = width;
    form_.frame_height = form_.height = height;
  }
  if (n > 8) {
    parse_int16_field(fields[4], form_.header_value_4);
    parse_int16_field(fields[8], form_.header_value_8);
  }
  if (n > 13) form_.frame_text_13 = form_.header_text_13 = fields[13];
  if (n > 0 && parse_int16_field(fields[0], form_.frame_value_0)) {
    form_.header_value_0 = form_.frame_value_0;
  }
  int32_t flag = 0;
  if (n > 22 && parse_int16_field(fields[22], flag)) form_.header_flag_22 = flag != 0;
  if (n > 23) form_.header_text_23 = fields[23];
  if (n > 24) form_.header_text_24 = fields[24];
  if (n > 16 && !all_spaces(fields[16])) form_.caption = fields[16];
  form_.location = here();
  if (form_.frame_width <= 0 || form_.frame_height <= 0) return fail(frame_error);
  return true;
}

void FormTextParser::read_layer_record(const std::vector<std::u16string>& fields) {
  if (fields.empty()) return;
  bool rest_empty = true;
  for (size_t i = 1; i < fields.size(); ++i) rest_empty = rest_empty && fields[i].empty();
  int32_t index = 0;
  if (rest_empty && parse_int16_field(fields[0], index) && index >= 0) {
    form_.saved_layer_index = index;
    return;
  }
  int32_t visible = 0;
  if (fields.size() >= 2 && !fields[0].empty() && !field_is_int16(fields[0]) &&
      parse_int16_field(fields[1], visible) && (visible == 0 || visible == 1)) {
    form_.layers.push_back({fields[0], visible == 1});
  }
}

bool FormTextParser::read_browse_record(const std::vector<std::u16string>& fields) {
  int32_t box[4] = {};
  bool good = fields.size() > 6 && fields[1] == u"browse";
  for (size_t i = 0; good && i < 4; ++i) good = parse_int16_field(fields[3 + i], box[i]);
  if (!good || box[0] < 0 || box[1] < 0 || box[2] <= 0 || box[3] <= 0) return fail(browser_error);
  FormControl control;
  control.name = fields[1];
  control.control_class = u"BROWSE";
  parse_uint32_field(fields[2], control.window_style);
  control.x = box[0];
  control.y = box[1];
  control.w = box[2];
  control.h = box[3];
  read_common_control_fields(control, fields);
  control.read_only = true;
  apply_window_style(control);
  control.read_only = true;
  finish_control(control);
  control.location = here();
  browse_index_ = static_cast<int32_t>(form_.controls.size());
  form_.controls.push_back(std::move(control));
  return true;
}

bool FormTextParser::read_fixed_record(const std::vector<std::u16string>& fields) {
  const size_t n = fields.size();
  if (n < 8) return fail(fixed_error);
  FormControl control;
  control.name = fields[0];
  control.visible = fields[0] == u"1" || fields[0] == u"2" || fields[0] == u"4";
  control.caption = fields[1].empty() ? fields[7] : fields[1];
  int32_t width = 0;
  if (parse_int16_field(fields[2], width) && width > 0) control.w = width;
  control.control_class = fields[3];
  parse_uint32_field(fields[4], control.option_word_9);
  control.formula = fields[6];
  control.data_path = fields[7];
  control.text_13 = field_or_empty(fields, 8);
  control.value_type_word = field_or_empty(fields, 9);
  if (n > 10) parse_int16_field(fields[10], control.value_length);
  if (n > 11) parse_int16_field(fields[11], control.value_precision);
  const int32_t type = resolve_value_type_name(control.control_class, control.value_type_word);
  if ((type == value_type_object_reference || type == value_type_enumeration) && n > 12 &&
      fields[12] != u"0") {
    control.value_type_object = fields[12];
    control.reference_kind = type == value_type_enumeration ? u"enumeration" : u"catalog";
  }
  if (n > 17) parse_uint32_field(fields[17], control.column_style);
  control.column_placement = placement_of(control.column_style);
  control.text_20 = field_or_empty(fields, 18);
  control.fixed = true;
  control.browse_index = browse_index_;
  finish_control(control);
  control.tab_stop = classify_control_class(control.control_class).text_input;
  control.location = here();
  form_.controls.push_back(std::move(control));
  return true;
}

bool FormTextParser::read_control_record(const std::vector<std::u16string>& fields) {
  const size_t n = fields.size();
  if (n == 2 && fields[0] == u"Cnt_Ver") {
    in_controls_ = false;
    return true;
  }
  int32_t box[4] = {};
  bool good = n > 6;
  for (size_t i = 0; good && i < 4; ++i) good = parse_int16_field(fields[3 + i], box[i]);
  if (!good || box[2] <= 0 || box[3] <= 0) return fail(controls_error);
  FormControl control;
  control.name = fields[0];
  control.caption = fields[0];
  control.control_class = fields[1];
  parse_uint32_field(fields[2], control.window_style);
  control.x = box[0];
  control.y = box[1];
  control.w = box[2];
  control.h = box[3];
  read_common_control_fields(control, fields);
  if (n > 8) parse_uint32_field(fields[8], control.option_word_8);
  apply_reference_rule(control, fields);
  if (n > 19 && parse_uint32_field(fields[19], control.options)) {
    control.option_bit_2 = (control.options & 0x4) != 0;
    control.option_not_bit_9 = (control.options & 0x200) == 0;
    control.forced_edit = (control.options & 0x20) != 0;
    if (control.control_class == u"LISTBOX") {
      control.list_option_bit_25 = (control.options & (1u << 25)) != 0;
    }
  }
  control.text_20 = field_or_empty(fields, 20);
  if (n >= 38) apply_control_font(control, fields);
  if (n > 38) control.first_colour = colour_field(fields[38]);
  if (n > 39) control.second_colour = colour_field(fields[39]);
  if (control.control_class == u"TABLE") control.table_picture_id = control.picture_id;
  if (n > 42) {
    const std::vector<std::u16string> pair = split_form_record(fields[42]);
    if (pair.size() == 2) {
      parse_uint32_field(pair[0], control.pair_first);
      parse_uint32_field(pair[1], control.pair_second);
    }
  }
  apply_window_style(control);
  finish_control(control);
  control.location = here();
  form_.controls.push_back(std::move(control));
  return true;
}

// One line of the text (with the lines a Fixed or Controls record draws in); false when a
// record failed.
bool FormTextParser::process_line(const std::u16string& raw_line, size_t& next) {
  const bool fixed_header = is_section_header(raw_line, u"Fixed", 0);
  const bool controls_header = is_section_header(raw_line, u"Controls", 0);
  const bool browser_header = is_section_header(raw_line, u"Browser", 2);
  const bool record = is_record_line(raw_line);
  std::u16string joined;
  const std::u16string* line = &raw_line;
  if ((in_fixed_ || in_controls_) && record && !fixed_header && !controls_header) {
    joined = join_record(raw_line, next);
    line = &joined;
  }
  line_length_ = line->size();

  if (is_section_header(*line, u"Frame", 0)) {
    frame_mode_ = true;
    layer_phase_ = true;
    return true;
  }
  std::vector<std::u16string> fields;
  if (record) fields = split_form_record(*line);
  if (frame_mode_ && record) {
    frame_mode_ = false;
    if (!read_frame_record(fields)) return false;
  }
  if (layer_phase_ && !frame_mode_) {
    if (browser_header) {
      in_browser_ = true;
      layer_phase_ = false;
      return true;
    }
    if (record) read_layer_record(fields);
  } else if (browser_header) {
    in_browser_ = true;
    return true;
  }
  if (in_browser_ && record) {
    if (!fields.empty() && fields[0] == u"Multicolumn") return true;
    in_browser_ = false;
    return read_browse_record(fields);
  }
  if (fixed_header) {
    in_fixed_ = true;
    in_controls_ = false;
    return true;
  }
  if (controls_header) {
    in_fixed_ = false;
    in_controls_ = true;
    controls_seen_ = true;
    layer_phase_ = false;
    return true;
  }
  if (in_fixed_ && record) return read_fixed_record(fields);
  if (in_controls_ && record) return read_control_record(fields);
  return true;
}

void FormTextParser::run() {
  size_t next = 0;
  while (next < text_.size()) {
    size_t end = text_.find(u'\n', next);
    if (end == std::u16string::npos) end = text_.size();
    const std::u16string line = text_.substr(next, end - next);
    next = end + 1;
    if (!process_line(line, next)) {
      clear_controls(form_);
      form_.error = error_;
      return;
    }
    offset_ += line_length_ + 1;
  }
  if ((form_.controls.empty() && !controls_seen_) || form_.frame_width <= 0 ||
      form_.frame_height <= 0) {
    form_.error = unrecognised_error;
    return;
  }
  const auto layer_count = static_cast<int64_t>(form_.layers.size());
  if (layer_count > 0 && (form_.saved_layer_index < 0 || form_.saved_layer_index >= layer_count)) {
    form_.error = saved_layer_error;
    clear_controls(form_);
    return;
  }
  repair_control_names(form_);
  group_radio_buttons(form_);
  form_.valid = true;
}

}  // namespace

// Where several controls share one name, a control whose plain data path is unique takes that
// path as its name, so that module code can tell the controls apart.
void repair_control_names(ObjectFormDescription& form) {
  std::unordered_map<std::u16string, int32_t> name_counts;
  std::unordered_map<std::u16string, int32_t> path_counts;
  for (const FormControl& control : form.controls) {
    if (control.fixed) continue;
    if (!control.name.empty()) ++name_counts[fold_identifier(control.name)];
    if (!control.data_path.empty()) ++path_counts[fold_identifier(control.data_path)];
  }
  for (FormControl& control : form.controls) {
    if (control.fixed || control.name.empty() || control.data_path.empty()) continue;
    if (control.data_path.find_first_of(u"=.[") != std::u16string::npos) continue;
    const std::u16string name = fold_identifier(control.name);
    const std::u16string path = fold_identifier(control.data_path);
    if (path == name) continue;
    const auto name_count = name_counts.find(name);
    const auto path_count = path_counts.find(path);
    if (name_count != name_counts.end() && name_count->second > 1 &&
        path_count != path_counts.end() && path_count->second == 1 && !name_counts.contains(path)) {
      control.name = control.data_path;
    }
  }
}

void group_radio_buttons(ObjectFormDescription& form) {
  std::vector<size_t> pending;
  std::u16string current_layer;
  int32_t next_group = 1;
  for (size_t index = 0; index < form.controls.size(); ++index) {
    FormControl& control = form.controls[index];
    if (control.fixed || control.kind != control_kind_radio_button) continue;
    if (!pending.empty() && control.layer != current_layer) pending.clear();
    current_layer = control.layer;
    pending.push_back(index);
    if ((control.window_style & ws_group) == 0) continue;
    if (control.data_path.empty()) {
      pending.clear();
      continue;
    }
    const int32_t group = next_group++;
    int32_t position = 1;
    for (auto member = pending.rbegin(); member != pending.rend(); ++member) {
      FormControl& button = form.controls[*member];
      button.radio_group = group;
      button.radio_position = position++;
      button.radio_data_path = control.data_path;
      button.radio_formula = control.formula;
      button.value_type = value_type_number;
    }
    pending.clear();
  }
}

ObjectFormDescription parse_object_form(const std::u16string& text,
                                        const std::u16string& object_name,
                                        const std::u16string& form_name,
                                        const std::u16string& source_name) {
  ObjectFormDescription form;
  form.object_name = object_name;
  form.form_name = form_name;
  Balance balance;
  balance.walk(text);
  if (balance.went_negative || balance.in_string || balance.depth != 0) {
    form.error = unbalanced_error;
    return form;
  }
  FormTextParser(text, source_name, form).run();
  return form;
}

std::vector<std::u16string> split_form_record(const std::u16string& line) {
  std::vector<std::u16string> fields;
  // Every field takes at least two quotes and a comma; control records have over forty.
  fields.reserve(std::min<size_t>(line.size() / 3 + 1, 64));
  std::u16string current;
  bool in_string = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char16_t c = line[i];
    if (c == quote) {
      if (in_string && i + 1 < line.size() && line[i + 1] == quote) {
        current.push_back(quote);
        ++i;
      } else {
        in_string = !in_string;
      }
    } else if (c == u',' && !in_string) {
      fields.push_back(std::move(current));
      current.clear();
    } else if (in_string) {
      current.push_back(c);
    }
  }
  if (!current.empty() || !fields.empty()) fields.push_back(std::move(current));
  return fields;
}

// The same walk as split_form_record, without building the fields: every line of a form is
// tested against four headers, so the test must not allocate.
bool is_section_header(const std::u16string& line, const std::u16string& section,
                       int extra_fields) {
  if (!is_record_line(line) || extra_fields < 0) return false;
  const size_t wanted = static_cast<size_t>(extra_fields) + 2;
  size_t pushed = 0;          // fields ended by a comma
  size_t current_length = 0;  // units of the field being read
  bool first_matches = true;  // field 0 so far equals the start of the section name
  bool in_string = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char16_t c = line[i];
    if (c == quote && !(in_string && i + 1 < line.size() && line[i + 1] == quote)) {
      in_string = !in_string;
      continue;
    }
    if (c == u',' && !in_string) {
      if (pushed == 0 && current_length != section.size()) first_matches = false;
      if (!first_matches || ++pushed >= wanted) return false;
      current_length = 0;
      continue;
    }
    if (!in_string) continue;
    if (c == quote) ++i;  // a doubled quote is one quote
    if (pushed == 0 && (current_length >= section.size() || section[current_length] != c)) {
      first_matches = false;
    }
    ++current_length;
  }
  // The last field is pushed (and must be empty) only after at least one comma.
  return pushed + 1 == wanted && current_length == 0 && first_matches;
}

namespace {

// Optional leading white space, an optional sign and decimal digits up to the end of the field;
// the magnitude is kept up to `limit` and flagged beyond it.
bool scan_whole_integer(const std::u16string& field, uint64_t limit, bool& negative,
                        uint64_t& magnitude) {
  size_t i = 0;
  while (i < field.size() && application::is_wide_space(field[i])) ++i;
  negative = false;
  if (i < field.size() && (field[i] == u'+' || field[i] == u'-')) negative = field[i++] == u'-';
  if (i == field.size()) return false;
  magnitude = 0;
  for (; i < field.size(); ++i) {
    if (!application::is_wide_digit(field[i])) return false;
    magnitude = magnitude * 10 + (field[i] - u'0');
    if (magnitude > limit) return false;
  }
  return true;
}

}  // namespace

bool parse_int16_field(const std::u16string& field, int32_t& value) {
  bool negative = false;
  uint64_t magnitude = 0;
  if (!scan_whole_integer(field, 32768, negative, magnitude)) return false;
  if (!negative && magnitude > 32767) return false;
  value = negative ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude);
  return true;
}

// A minus sign wraps the value around modulo 2^32, as the 32-bit unsigned conversion of the
// delivered program does.
bool parse_uint32_field(const std::u16string& field, uint32_t& value) {
  bool negative = false;
  uint64_t magnitude = 0;
  if (!scan_whole_integer(field, std::numeric_limits<uint32_t>::max(), negative, magnitude)) {
    return false;
  }
  const auto low = static_cast<uint32_t>(magnitude);
  value = negative ? 0u - low : low;
  return true;
}

void apply_window_style(FormControl& control) {
  control.visible =
      (control.window_style & ws_visible) != 0 && (control.options & option_hidden) == 0;
  control.enabled = (control.window_style & ws_disabled) == 0;
  control.read_only = (control.window_style & es_readonly) != 0;
}

void clear_controls(ObjectFormDescription& description) { description.controls.clear(); }

}  // namespace pelmora77::form
