// The form text parser: whole element and list forms compared field by field, the record
// helpers, and the failures of damaged texts.
#include "metadata/forms/object_form.h"

#include "metadata/forms/control_classes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace pelmora77::form {
namespace {

std::u16string quoted(const std::u16string& text) {
  std::u16string out = u"\"";
  for (char16_t c : text) {
    if (c == u'"') out.push_back(u'"');
    out.push_back(c);
  }
  return out + u"\"";
}

// One record line: the fields quoted, between braces.
std::u16string record_line(const std::vector<std::u16string>& fields) {
  std::u16string line = u"{";
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += u",";
    line += quoted(fields[i]);
  }
  return line + u"}";
}

// A record of `count` fields, empty except the given ones.
std::u16string sparse_record(size_t count, const std::map<size_t, std::u16string>& values) {
  std::vector<std::u16string> fields(count);
  for (const auto& [index, value] : values) fields[index] = value;
  return record_line(fields);
}

std::u16string header_line(const std::u16string& name, std::vector<std::u16string> extra = {}) {
  std::u16string line = u"{" + quoted(name) + u",";
  for (const std::u16string& field : extra) line += quoted(field) + u",";
  return line;
}

std::u16string join_lines(const std::vector<std::u16string>& lines) {
  std::u16string text;
  for (const std::u16string& line : lines) text += line + u"\n";
  return text;
}

std::u16string frame_record(const std::u16string& width, const std::u16string& height,
                            const std::u16string& caption = u"Товар") {
  return sparse_record(25, {{0, u"3"},
                            {4, u"7"},
                            {8, u"-2"},
                            {13, u"Заметка"},
                            {14, width},
                            {15, height},
                            {16, caption},
                            {22, u"1"},
                            {23, u"x"},
                            {24, u"y"}});
}

constexpr uint32_t visible_child = 0x50000000;

std::u16string style(uint32_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// A catalog element form: a label, a code field with its own font and colours, references of
// each kind, a disabled button and a read-only date field on a second layer.
std::u16string element_form_text() {
  return join_lines({
      header_line(u"Frame"),
      frame_record(u"250", u"120"),
      record_line({u"Основной", u"1"}),
      record_line({u"Скрытый", u"0"}),
      record_line({u"0"}),
      u"}",
      header_line(u"Controls"),
      sparse_record(43, {{0, u"Код:"},
                         {1, u"STATIC"},
                         {2, style(visible_child)},
                         {3, u"5"},
                         {4, u"10"},
                         {5, u"30"},
                         {6, u"10"},
                         {13, u"-1"},
                         {41, u"Основной"}}),
      sparse_record(43, {{0, u"Код"},
                         {1, u"1DAVED"},
                         {2, style(visible_child | 0x10000)},
                         {3, u"40"},
                         {4, u"10"},
                         {5, u"60"},
                         {6, u"12"},
                         {7, u"1"},
                         {8, u"8"},
                         {9, u"9"},
                         {11, u"ПриИзменении()"},
                         {12, u"Код"},
                         {13, u"-2568"},
                         {14, u"S"},
                         {15, u"5"},
                         {16, u"0"},
                         {19, u"36"},
                         {20, u"t20"},
                         {21, u"Подсказка"},
                         {22, u"t22"},
                         {24, u"-13"},
                         {28, u"700"},
                         {37, u"Arial"},
                         {38, u"255"},
                         {39, u"16777216"},
                         {41, u"Основной"},
                         {42, u"{\"3\",\"4\"}"}}),
      sparse_record(20, {{0, u"Владелец"},
                         {1, u"1DAVED"},
                         {2, style(visible_child)},
                         {3, u"40"},
                         {4, u"30"},
                         {5, u"60"},
                         {6, u"12"},
                         {12, u"Владелец"},
                         {13, u"1201"},
                         {14, u"B"},
                         {17, u"Контрагенты"}}),
      sparse_record(20, {{0, u"Документ"},
                         {1, u"1DAVED"},
                         {2, style(visible_child)},
                         {3, u"-5"},
                         {4, u"-1"},
                         {5, u"60"},
                         {6, u"12"},
                         {12, u"Документ"},
                         {14, u"O"},
                         {17, u"Счет"}}),
      sparse_record(20, {{0, u"Счет"},
                         {1, u"1DAVED"},
                         {2, style(visible_child)},
                         {3, u"40"},
                         {4, u"50"},
                         {5, u"60"},
                         {6, u"12"},
                         {12, u"Счет"},
                         {14, u"T"},
                         {17, u"0"}}),
      sparse_record(20, {{0, u"Записать"},
                         {1, u"BUTTON"},
                         {2, style(visible_child | 0x08000000)},
                         {3, u"5"},
                         {4, u"90"},
                         {5, u"50"},
                         {6, u"14"},
                         {11, u"Записать()"}}),
      sparse_record(43, {{0, u"ДатаС"},
                         {1, u"1DAVED"},
                         {2, style(visible_child | 0x800)},
                         {3, u"100"},
                         {4, u"90"},
                         {5, u"50"},
                         {6, u"12"},
                         {12, u"ДатаС"},
                         {14, u"D"},
                         {19, u"8192"},
                         {41, u"Скрытый"}}),
      record_line({u"Cnt_Ver", u"10001"}),
      u"}",
  });
}

TEST(ObjectForm, ElementFormFieldByField) {
  const std::u16string text = element_form_text();
  const ObjectFormDescription form = parse_object_form(text, u"Товары", u"Форма", u"src/Товары");
  ASSERT_TRUE(form.valid) << std::string(form.error.begin(), form.error.end());
  EXPECT_TRUE(form.error.empty());
  EXPECT_EQ(form.object_name, u"Товары");
  EXPECT_EQ(form.form_name, u"Форма");
  EXPECT_EQ(form.caption, u"Товар");
  EXPECT_EQ(form.width, 250);
  EXPECT_EQ(form.height, 120);
  EXPECT_EQ(form.frame_width, 250);
  EXPECT_EQ(form.frame_height, 120);
  EXPECT_EQ(form.header_value_0, 3);
  EXPECT_EQ(form.frame_value_0, 3);
  EXPECT_EQ(form.header_value_4, 7);
  EXPECT_EQ(form.header_value_8, -2);
  EXPECT_EQ(form.header_text_13, u"Заметка");
  EXPECT_EQ(form.frame_text_13, u"Заметка");
  EXPECT_TRUE(form.header_flag_22);
  EXPECT_EQ(form.header_text_23, u"x");
  EXPECT_EQ(form.header_text_24, u"y");
  const size_t frame_offset = text.find(u'\n') + 1;
  EXPECT_EQ(form.location.source, u"src/Товары");
  EXPECT_EQ(form.location.offset, static_cast<int32_t>(frame_offset));
  ASSERT_EQ(form.layers.size(), 2u);
  EXPECT_EQ(form.layers[0].name, u"Основной");
  EXPECT_TRUE(form.layers[0].visible);
  EXPECT_EQ(form.layers[1].name, u"Скрытый");
  EXPECT_FALSE(form.layers[1].visible);
  EXPECT_EQ(form.saved_layer_index, 0);
  ASSERT_EQ(form.controls.size(), 7u);

  const FormControl& label = form.controls[0];
  EXPECT_EQ(label.name, u"Код:");
  EXPECT_EQ(label.caption, u"Код:");
  EXPECT_EQ(label.kind, control_kind_static);
  EXPECT_TRUE(label.visible);
  EXPECT_FALSE(label.tab_stop);
  EXPECT_EQ(label.text_13, u"-1");
  EXPECT_EQ(label.layer, u"Основной");
  EXPECT_FALSE(label.has_font);
  EXPECT_EQ(label.location.offset, static_cast<int32_t>(text.find(u"{\"Код:\"")));

  const FormControl& code = form.controls[1];
  EXPECT_EQ(code.control_class, u"1DAVED");
  EXPECT_EQ(code.kind, control_kind_edit);
  EXPECT_EQ(code.window_style, visible_child | 0x10000);
  EXPECT_EQ(code.x, 40);
  EXPECT_EQ(code.y, 10);
  EXPECT_EQ(code.w, 60);
  EXPECT_EQ(code.h, 12);
  EXPECT_TRUE(code.tab_stop);
  EXPECT_EQ(code.option_word_8, 8u);
  EXPECT_EQ(code.option_word_9, 9u);
  EXPECT_EQ(code.formula, u"ПриИзменении()");
  EXPECT_EQ(code.data_path, u"Код");
  EXPECT_EQ(code.text_13, u"-2568");
  EXPECT_EQ(code.value_type_word, u"S");
  EXPECT_EQ(code.value_type, value_type_string);
  EXPECT_EQ(code.value_length, 5);
  EXPECT_EQ(code.value_precision, 0);
  EXPECT_EQ(code.options, 36u);
  EXPECT_TRUE(code.option_bit_2);
  EXPECT_TRUE(code.option_not_bit_9);
  EXPECT_TRUE(code.forced_edit);
  EXPECT_TRUE(is_edit_control(code, false));
  EXPECT_EQ(code.text_20, u"t20");
  EXPECT_EQ(code.text_21, u"Подсказка");
  EXPECT_EQ(code.text_22, u"t22");
  EXPECT_TRUE(code.has_font);
  EXPECT_EQ(code.font.height, -13);
  EXPECT_EQ(code.font.weight, 700);
  EXPECT_EQ(code.font.face_name, u"Arial");
  EXPECT_EQ(code.first_colour, std::optional<uint32_t>(255));
  EXPECT_EQ(code.second_colour, std::nullopt);  // above 0xFFFFFF
  EXPECT_EQ(code.pair_first, 3u);
  EXPECT_EQ(code.pair_second, 4u);
  EXPECT_EQ(code.names, (std::vector<std::u16string>{u"Код", u"CODE"}));
  EXPECT_FALSE(code.field_binding.has_value());
  EXPECT_FALSE(code.field_binding_done);

  const FormControl& owner = form.controls[2];
  EXPECT_EQ(owner.value_type, value_type_object_reference);
  EXPECT_EQ(owner.value_type_object, u"Контрагенты");
  EXPECT_EQ(owner.reference_kind, u"catalog");
  EXPECT_FALSE(owner.has_font);  // fewer than 38 fields

  const FormControl& document = form.controls[3];
  EXPECT_EQ(document.x, -5);
  EXPECT_EQ(document.y, -1);
  EXPECT_EQ(document.reference_kind, u"document");
  EXPECT_EQ(document.value_type_object, u"Счет");

  const FormControl& account = form.controls[4];
  EXPECT_EQ(account.value_type, value_type_account);
  EXPECT_EQ(account.reference_kind, u"account");
  EXPECT_EQ(account.value_type_object, u"T");

  const FormControl& button = form.controls[5];
  EXPECT_EQ(button.kind, control_kind_button);
  EXPECT_FALSE(button.enabled);
  EXPECT_TRUE(button.visible);

  const FormControl& date = form.controls[6];
  EXPECT_EQ(date.value_type, value_type_date);
  EXPECT_TRUE(date.read_only);
  EXPECT_FALSE(date.visible);  // options hide it
  EXPECT_EQ(date.layer, u"Скрытый");
  EXPECT_EQ(date.font.weight, 400);  // weight 0 stands for the normal weight
  EXPECT_FALSE(date.has_font);
}

// A list form: a browse control after a Multicolumn record, fixed columns with a header
// layout, a picture and a date field.
std::u16string list_form_text() {
  return join_lines({
      header_line(u"Frame"),
      frame_record(u"300", u"200", u"   "),
      u"}",
      header_line(u"Browser", {u"1", u"2"}),
      record_line({u"Multicolumn", u"1"}),
      sparse_record(42, {{0, u"0"},
                         {1, u"browse"},
                         {2, style(visible_child)},
                         {3, u"0"},
                         {4, u"20"},
                         {5, u"290"},
                         {6, u"150"},
                         {7, u"1"},
                         {12, u"Список"},
                         {14, u"S"},
                         {21, u"a"},
                         {40, u"7"},
                         {41, u"Основной"}}),
      u"}",
      header_line(u"Fixed"),
      sparse_record(19, {{0, u"1"},
                         {1, u"Код"},
                         {2, u"40"},
                         {3, u"1DAVED"},
                         {4, u"11"},
                         {7, u"Код"},
                         {8, u"-2568"},
                         {9, u"S"},
                         {10, u"5"}}),
      sparse_record(19, {{0, u"2"},
                         {1, u""},
                         {2, u"0"},
                         {3, u"STATIC"},
                         {6, u"Формула()"},
                         {7, u"Вид"},
                         {9, u"E"},
                         {12, u"ВидыТоваров"},
                         {17, style(0x400000)},
                         {18, u"t20"}}),
      sparse_record(19, {{0, u"0"},
                         {1, u"Пиктограмма"},
                         {2, u"16"},
                         {3, u"19"},
                         {7, u"Пиктограмма"},
                         {9, u"S"},
                         {12, u"0"},
                         {17, style(0x800000)}}),
      u"}",
      header_line(u"Controls"),
      sparse_record(43, {{0, u"Картинка"},
                         {1, u"TABLE"},
                         {2, style(visible_child)},
                         {3, u"5"},
                         {4, u"175"},
                         {5, u"20"},
                         {6, u"20"},
                         {40, u"26"}}),
      sparse_record(43, {{0, u"ДатаОтчета"},
                         {1, u"1DAVED"},
                         {2, style(visible_child)},
                         {3, u"40"},
                         {4, u"175"},
                         {5, u"60"},
                         {6, u"12"},
                         {12, u"ДатаОтчета"},
                         {14, u"Дата"}}),
      sparse_record(43, {{0, u"Список"},
                         {1, u"LISTBOX"},
                         {2, style(visible_child)},
                         {3, u"40"},
                         {4, u"5"},
                         {5, u"60"},
                         {6, u"12"},
                         {19, style(1u << 25)}}),
      record_line({u"Cnt_Ver", u"10001"}),
      sparse_record(43,
                    {{0, u"После"}, {1, u"BUTTON"}, {3, u"1"}, {4, u"1"}, {5, u"1"}, {6, u"1"}}),
      u"}",
  });
}

TEST(ObjectForm, ListFormFieldByField) {
  const ObjectFormDescription form =
      parse_object_form(list_form_text(), u"Товары", u"Список", u"md");
  ASSERT_TRUE(form.valid) << std::string(form.error.begin(), form.error.end());
  EXPECT_EQ(form.caption, u"Форма");  // a caption of spaces is not taken
  EXPECT_TRUE(form.layers.empty());
  EXPECT_EQ(form.saved_layer_index, -1);
  ASSERT_EQ(form.controls.size(), 7u);  // the record after Cnt_Ver is not read

  const FormControl& browse = form.controls[0];
  EXPECT_EQ(browse.name, u"browse");
  EXPECT_EQ(browse.control_class, u"BROWSE");
  EXPECT_EQ(browse.kind, control_kind_browse);
  EXPECT_EQ(browse.value_type, value_type_list);
  EXPECT_EQ(browse.w, 290);
  EXPECT_EQ(browse.h, 150);
  EXPECT_TRUE(browse.read_only);
  EXPECT_TRUE(browse.visible);
  EXPECT_TRUE(browse.tab_stop);
  EXPECT_EQ(browse.data_path, u"Список");
  EXPECT_EQ(browse.text_21, u"a");
  EXPECT_EQ(browse.picture_id, 7u);
  EXPECT_EQ(browse.layer, u"Основной");
  EXPECT_FALSE(browse.fixed);

  const FormControl& code = form.controls[1];
  EXPECT_TRUE(code.fixed);
  EXPECT_TRUE(code.visible);
  EXPECT_EQ(code.browse_index, 0);
  EXPECT_EQ(code.caption, u"Код");
  EXPECT_EQ(code.w, 40);
  EXPECT_EQ(code.option_word_9, 11u);
  EXPECT_EQ(code.text_13, u"-2568");
  EXPECT_EQ(code.value_length, 5);
  EXPECT_TRUE(code.tab_stop);  // an edit class takes typed input
  EXPECT_EQ(code.column_placement, 0);

  const FormControl& kind = form.controls[2];
  EXPECT_TRUE(kind.visible);
  EXPECT_EQ(kind.caption, u"Вид");  // an empty caption takes the data path
  EXPECT_EQ(kind.w, 0);
  EXPECT_EQ(kind.formula, u"Формула()");
  EXPECT_EQ(kind.value_type, value_type_enumeration);
  EXPECT_EQ(kind.value_type_object, u"ВидыТоваров");
  EXPECT_EQ(kind.reference_kind, u"enumeration");
  EXPECT_EQ(kind.column_placement, 2);
  EXPECT_EQ(kind.text_20, u"t20");
  EXPECT_FALSE(kind.tab_stop);

  const FormControl& icon = form.controls[3];
  EXPECT_FALSE(icon.visible);
  EXPECT_EQ(icon.column_placement, 1);
  EXPECT_TRUE(icon.value_type_object.empty());

  const FormControl& picture = form.controls[4];
  EXPECT_EQ(picture.picture_id, 26u);
  EXPECT_EQ(picture.table_picture_id, 26u);
  EXPECT_FALSE(picture.fixed);

  EXPECT_EQ(form.controls[5].value_type, value_type_date);
  EXPECT_TRUE(form.controls[6].list_option_bit_25);
}

TEST(ObjectForm, SplitRecordFields) {
  struct Case {
    std::u16string line;
    std::vector<std::u16string> fields;
  };
  const Case cases[] = {
      {u"{\"Fixed\",", {u"Fixed", u""}},
      {u"{\"a\"\"b\"}", {u"a\"b"}},
      {u"{\"x\",{\"a\",\"b\"},\"y\"}", {u"x", u"a", u"b", u"y"}},
      {u"{\"\",\"\"}", {u"", u""}},
      {u"{\"\"}", {}},
      {u"{ \"a, b\" , 12 ,\"c\nd\"}", {u"a, b", u"", u"c\nd"}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_form_record(c.line), c.fields);
  EXPECT_TRUE(is_section_header(u"{\"Fixed\",", u"Fixed", 0));
  EXPECT_FALSE(is_section_header(u"{\"fixed\",", u"Fixed", 0));
  EXPECT_FALSE(is_section_header(u" {\"Fixed\",", u"Fixed", 0));
  EXPECT_FALSE(is_section_header(u"{\"Fixed\",\"1\"", u"Fixed", 0));
  EXPECT_TRUE(is_section_header(u"{\"Browser\",\"1\",\"2\",", u"Browser", 2));
  EXPECT_FALSE(is_section_header(u"{\"Browser\",\"1\",", u"Browser", 2));
}

TEST(ObjectForm, NumberFields) {
  struct Case {
    std::u16string field;
    bool int16_ok;
    int32_t int16;
    bool uint32_ok;
    uint32_t uint32;
  };
  const Case cases[] = {
      {u"12", true, 12, true, 12},
      {u"-32768", true, -32768, true, 4294934528u},
      {u"32768", false, 0, true, 32768},
      {u" 7", true, 7, true, 7},
      {u"7 ", false, 0, false, 0},
      {u"", false, 0, false, 0},
      {u"-", false, 0, false, 0},
      {u"4294967295", false, 0, true, 4294967295u},
      {u"4294967296", false, 0, false, 0},
      {u"0x10", false, 0, false, 0},
      {u"99999999999999999999999", false, 0, false, 0},
  };
  for (const Case& c : cases) {
    int32_t int16 = 0;
    uint32_t uint32 = 0;
    const std::string label(c.field.begin(), c.field.end());
    EXPECT_EQ(parse_int16_field(c.field, int16), c.int16_ok) << label;
    EXPECT_EQ(int16, c.int16) << label;
    EXPECT_EQ(parse_uint32_field(c.field, uint32), c.uint32_ok) << label;
    EXPECT_EQ(uint32, c.uint32) << label;
  }
}

const std::u16string broken = u"форма объекта повреждена: ";

std::u16string minimal_form(const std::vector<std::u16string>& controls,
                            const std::u16string& frame = frame_record(u"100", u"50"),
                            const std::vector<std::u16string>& layers = {}) {
  std::vector<std::u16string> lines{header_line(u"Frame"), frame};
  lines.insert(lines.end(), layers.begin(), layers.end());
  lines.push_back(u"}");
  lines.push_back(header_line(u"Controls"));
  lines.insert(lines.end(), controls.begin(), controls.end());
  lines.push_back(u"}");
  return join_lines(lines);
}

std::u16string edit_record(const std::u16string& name, const std::u16string& data_path,
                           const std::u16string& w = u"10", const std::u16string& x = u"1") {
  return sparse_record(20, {{0, name},
                            {1, u"1DAVED"},
                            {2, style(visible_child)},
                            {3, x},
                            {4, u"1"},
                            {5, w},
                            {6, u"10"},
                            {12, data_path},
                            {14, u"S"}});
}

TEST(ObjectForm, DamagedTextsGiveTheirErrors) {
  const std::u16string good_edit = edit_record(u"Поле", u"Поле");
  struct Case {
    const char* label;
    std::u16string text;
    std::u16string error;
  };
  const Case cases[] = {
      {"empty text", u"", u"форма объекта не распознана: элементы формы отсутствуют"},
      {"open quote", minimal_form({good_edit}) + u"\"",
       broken + u"незавершённая строка или секция"},
      {"open brace", minimal_form({good_edit}) + u"{", broken + u"незавершённая строка или секция"},
      {"closing brace first", u"}" + minimal_form({good_edit}) + u"{",
       broken + u"незавершённая строка или секция"},
      {"frame width 0", minimal_form({good_edit}, frame_record(u"0", u"50")),
       broken + u"неверная геометрия Frame"},
      {"frame width missing", minimal_form({good_edit}, sparse_record(14, {{0, u"1"}})),
       broken + u"неверная геометрия Frame"},
      {"browse width 0",
       join_lines({header_line(u"Frame"), frame_record(u"100", u"50"), u"}",
                   header_line(u"Browser", {u"1", u"2"}),
                   sparse_record(7, {{1, u"browse"}, {3, u"0"}, {4, u"0"}, {5, u"0"}, {6, u"5"}}),
                   u"}"}),
       broken + u"неверная геометрия Browser"},
      {"browse not named browse",
       join_lines({header_line(u"Frame"), frame_record(u"100", u"50"), u"}",
                   header_line(u"Browser", {u"1", u"2"}),
                   sparse_record(7, {{1, u"Browse"}, {3, u"0"}, {4, u"0"}, {5, u"5"}, {6, u"5"}}),
                   u"}"}),
       broken + u"неверная геометрия Browser"},
      {"short fixed record",
       join_lines({header_line(u"Frame"), frame_record(u"100", u"50"), u"}", header_line(u"Fixed"),
                   sparse_record(7, {{0, u"1"}}), u"}"}),
       broken + u"неверная запись Fixed"},
      {"control width 0", minimal_form({good_edit, edit_record(u"Б", u"Б", u"0")}),
       broken + u"неверная запись Controls"},
      {"control without geometry", minimal_form({record_line({u"А", u"1DAVED", u"0"})}),
       broken + u"неверная запись Controls"},
      {"no controls", join_lines({header_line(u"Frame"), frame_record(u"100", u"50"), u"}"}),
       u"форма объекта не распознана: элементы формы отсутствуют"},
      {"controls without frame", join_lines({header_line(u"Controls"), good_edit, u"}"}),
       u"форма объекта не распознана: элементы формы отсутствуют"},
      {"saved layer past the list",
       minimal_form({good_edit}, frame_record(u"100", u"50"),
                    {record_line({u"А", u"1"}), record_line({u"Б", u"1"}), record_line({u"2"})}),
       broken + u"неверный индекс сохранённого слоя"},
      {"no saved layer",
       minimal_form({good_edit}, frame_record(u"100", u"50"), {record_line({u"А", u"1"})}),
       broken + u"неверный индекс сохранённого слоя"},
  };
  for (const Case& c : cases) {
    const ObjectFormDescription form = parse_object_form(c.text, u"О", u"Ф", u"s");
    EXPECT_FALSE(form.valid) << c.label;
    EXPECT_EQ(form.error, c.error) << c.label;
    if (c.error.starts_with(broken)) {
      EXPECT_TRUE(form.controls.empty()) << c.label;
    }
  }
}

TEST(ObjectForm, FontsNeedThirtyEightFields) {
  struct Case {
    size_t field_count;
    std::u16string weight, face;
    bool has_font;
    int32_t font_weight;
  };
  const Case cases[] = {
      {37, u"700", u"", false, 400},  // too short: the default font
      {38, u"0", u"", false, 400},    // weight 0 is the normal weight
      {38, u"700", u"", true, 700},
      {38, u"x", u"Tahoma", true, 400},  // a bad number keeps 0, then the normal weight
  };
  for (const Case& c : cases) {
    std::map<size_t, std::u16string> fields{{0, u"А"}, {1, u"STATIC"}, {3, u"1"},     {4, u"1"},
                                            {5, u"1"}, {6, u"1"},      {28, c.weight}};
    if (c.field_count > 37) fields[37] = c.face;
    const ObjectFormDescription form =
        parse_object_form(minimal_form({sparse_record(c.field_count, fields)}), u"", u"", u"");
    ASSERT_TRUE(form.valid);
    EXPECT_EQ(form.controls[0].has_font, c.has_font) << c.field_count;
    EXPECT_EQ(form.controls[0].font.weight, c.font_weight) << c.field_count;
    EXPECT_EQ(form.controls[0].font.face_name, c.field_count > 37 ? c.face : u"");
  }
}

TEST(ObjectForm, LayerRecords) {
  const std::u16string edit = edit_record(u"Поле", u"Поле");
  // A numeric layer name is no layer; with no layers any saved index is accepted.
  const ObjectFormDescription numeric =
      parse_object_form(minimal_form({edit}, frame_record(u"100", u"50"),
                                     {record_line({u"5", u"1"}), record_line({u"9"})}),
                        u"", u"", u"");
  ASSERT_TRUE(numeric.valid);
  EXPECT_TRUE(numeric.layers.empty());
  EXPECT_EQ(numeric.saved_layer_index, 9);
  // Records with a visibility other than 0 or 1 are ignored.
  const ObjectFormDescription odd = parse_object_form(
      minimal_form({edit}, frame_record(u"100", u"50"),
                   {record_line({u"А", u"2"}), record_line({u"Б", u"1"}), record_line({u"0"})}),
      u"", u"", u"");
  ASSERT_TRUE(odd.valid);
  ASSERT_EQ(odd.layers.size(), 1u);
  EXPECT_EQ(odd.layers[0].name, u"Б");
}

TEST(ObjectForm, RecordsSpanningLinesKeepTheirLineFeedsAndFirstOffset) {
  const std::u16string caption = u"Первая\nвторая\nтретья";
  const std::u16string spanning = sparse_record(20, {{0, caption},
                                                     {1, u"STATIC"},
                                                     {2, style(visible_child)},
                                                     {3, u"1"},
                                                     {4, u"1"},
                                                     {5, u"10"},
                                                     {6, u"10"}});
  const std::u16string text = minimal_form({spanning, edit_record(u"После", u"После")});
  const ObjectFormDescription form = parse_object_form(text, u"", u"", u"");
  ASSERT_TRUE(form.valid);
  ASSERT_EQ(form.controls.size(), 2u);
  EXPECT_EQ(form.controls[0].caption, caption);
  EXPECT_EQ(form.controls[0].location.offset, static_cast<int32_t>(text.find(u"{\"Первая")));
  EXPECT_EQ(form.controls[1].location.offset, static_cast<int32_t>(text.find(u"{\"После")));
}

TEST(ObjectForm, SharedNamesTakeUniquePlainDataPaths) {
  const ObjectFormDescription form = parse_object_form(
      minimal_form({edit_record(u"Текст", u"Сумма"), edit_record(u"Текст", u"Цена"),
                    edit_record(u"Поле", u"Док.Номер"), edit_record(u"Поле", u"Поле2"),
                    edit_record(u"Поле", u"Поле2"), edit_record(u"Итог", u"Поле")}),
      u"", u"", u"");
  ASSERT_TRUE(form.valid);
  const std::vector<std::u16string> expected{u"Сумма", u"Цена", u"Поле", u"Поле", u"Поле", u"Итог"};
  ASSERT_EQ(form.controls.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(form.controls[i].name, expected[i]) << i;
}

std::u16string radio_record(const std::u16string& name, const std::u16string& data_path, bool group,
                            const std::u16string& layer = u"") {
  return sparse_record(42, {{0, name},
                            {1, u"RADIO"},
                            {2, style(visible_child | (group ? 0x20000u : 0u))},
                            {3, u"1"},
                            {4, u"1"},
                            {5, u"10"},
                            {6, u"10"},
                            {11, u"Выбор()"},
                            {12, data_path},
                            {14, u"S"},
                            {41, layer}});
}

TEST(ObjectForm, RadioButtonsFormGroupsUpToTheGroupLeader) {
  const ObjectFormDescription form = parse_object_form(
      minimal_form({radio_record(u"Р1", u"", false), radio_record(u"Р2", u"", false),
                    edit_record(u"Поле", u"Поле"), radio_record(u"Р3", u"Вид", true),
                    radio_record(u"Р4", u"", false, u"Другой"),
                    radio_record(u"Р5", u"", true, u"Другой"),
                    radio_record(u"Р6", u"", false, u"Другой"),
                    radio_record(u"Р7", u"Тип", true, u"Третий")}),
      u"", u"", u"");
  ASSERT_TRUE(form.valid);
  struct Expected {
    int32_t group, position;
    std::u16string data_path;
  };
  const Expected expected[] = {{1, 3, u"Вид"}, {1, 2, u"Вид"}, {0, 0, u""}, {1, 1, u"Вид"},
                               {0, 0, u""},    {0, 0, u""},    {0, 0, u""}, {2, 1, u"Тип"}};
  ASSERT_EQ(form.controls.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const FormControl& control = form.controls[i];
    EXPECT_EQ(control.radio_group, expected[i].group) << i;
    EXPECT_EQ(control.radio_position, expected[i].position) << i;
    EXPECT_EQ(control.radio_data_path, expected[i].data_path) << i;
    if (control.radio_group != 0) {
      EXPECT_EQ(control.radio_formula, u"Выбор()");
      EXPECT_EQ(control.value_type, value_type_number);
    }
  }
}

TEST(ObjectForm, ReferenceTargetsFollowTheValueType) {
  struct Case {
    std::u16string type_word, target;
    std::u16string object, reference_kind;
  };
  const Case cases[] = {
      {u"S", u"Контрагенты", u"", u""},  // a string control takes no target
      {u"D", u"Контрагенты", u"", u""},
      {u"B", u"Контрагенты", u"Контрагенты", u"catalog"},
      {u"Справочник", u"Контрагенты", u"Контрагенты", u"catalog"},
      {u"Документ", u"Счет", u"Счет", u"document"},
      {u"B", u"0", u"", u""},
      {u"E", u"Виды", u"Виды", u"enumeration"},
      {u"E", u"0", u"", u""},
      {u"Счет.Основной", u"", u"Счет.Основной", u"account"},
      {u"T", u"Основной", u"Основной", u"account"},
  };
  for (const Case& c : cases) {
    const ObjectFormDescription form =
        parse_object_form(minimal_form({sparse_record(18, {{0, u"А"},
                                                           {1, u"1DAVED"},
                                                           {3, u"1"},
                                                           {4, u"1"},
                                                           {5, u"1"},
                                                           {6, u"1"},
                                                           {14, c.type_word},
                                                           {17, c.target}})}),
                          u"", u"", u"");
    ASSERT_TRUE(form.valid);
    const std::string label(c.type_word.begin(), c.type_word.end());
    EXPECT_EQ(form.controls[0].value_type_object, c.object) << label;
    EXPECT_EQ(form.controls[0].reference_kind, c.reference_kind) << label;
  }
}

}  // namespace
}  // namespace pelmora77::form
