// The property-file grammar, the trees it builds from the files of a small source tree, the leaf
// walker and the object kind words.
#include "metadata/src_model/src_property_tree.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/text/text.h"
#include "metadata/compound/cp1251_encoder.h"
#include "metadata/source/src_workspace.h"
#include "metadata/src_model/src_text.h"
#include "tests/metadata/model/reference_model_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::application {

// Readable failures: the tree as indented "key=value@position" lines.
void PrintTo(const SrcPropertyNode& tree, std::ostream* out) {
  const auto print = [out](const auto& self, const SrcPropertyNode& node, int depth) -> void {
    *out << "\n"
         << std::string(static_cast<size_t>(depth) * 2, ' ') << utf16_to_utf8(node.key) << '='
         << utf16_to_utf8(node.value) << '@' << node.position;
    for (const SrcPropertyNode& child : node.children) self(self, child, depth + 1);
  };
  print(print, tree, 0);
}

namespace {

namespace fs = std::filesystem;

SrcPropertyNode tree_node(std::u16string key, std::u16string value, int32_t position,
                          std::vector<SrcPropertyNode> children = {}) {
  return SrcPropertyNode{std::move(key), std::move(value), position, std::move(children)};
}

SrcPropertyNode tree_root(std::vector<SrcPropertyNode> children) {
  return tree_node(u"", u"", 0, std::move(children));
}

TEST(SrcPropertyTree, Grammar) {
  struct Case {
    const char* what;
    const char16_t* text;
    BareLines bare;
    bool accepted;
  };
  const Case cases[] = {
      {"empty text", u"", BareLines::refused, false},
      {"blank lines only", u"\n \t\r\n\n", BareLines::allowed, false},
      {"one line without a line feed", u"A:1", BareLines::refused, true},
      {"empty value as the last line", u"A:", BareLines::refused, false},
      {"empty value followed by a block", u"A:\n{\n}", BareLines::refused, true},
      {"empty value followed by a key line", u"A:\nB:1", BareLines::refused, false},
      {"empty value followed by a closing brace", u"A:\n}", BareLines::refused, false},
      {"block brace at another depth than its key", u"A:\n\t{\n\t}", BareLines::refused, false},
      {"child indented with spaces", u"A:\n{\n    B:1\n}", BareLines::refused, false},
      {"child indented one tab too deep", u"A:\n{\n\t\tB:1\n}", BareLines::refused, false},
      {"closing brace too deep", u"A:\n{\n\tB:1\n\t}", BareLines::refused, false},
      {"closing brace with nothing open", u"A:1\n}", BareLines::refused, false},
      {"unclosed block", u"A:\n{\n\tB:1", BareLines::refused, false},
      {"bare line refused", u"Слово", BareLines::refused, false},
      {"bare line allowed", u"Слово", BareLines::allowed, true},
      {"anonymous block at depth 0", u"{\n\tA:1\n}", BareLines::refused, true},
      {"anonymous block at the wrong depth", u"\t{\n}", BareLines::refused, false},
      {"key line deeper than its block", u"\tA:1", BareLines::refused, false},
      {"a value and a block", u"A:x\n{\n\tB:1\n}", BareLines::refused, true},
      {"only an anonymous empty block", u"{\n}", BareLines::refused, true},
  };
  for (const Case& c : cases) {
    SrcPropertyNode root;
    EXPECT_EQ(parse_src_property_tree(c.text, &root, c.bare), c.accepted) << c.what;
  }
  EXPECT_FALSE(parse_src_property_tree(u"A:1", nullptr, BareLines::refused));
}

TEST(SrcPropertyTree, Trees) {
  struct Case {
    const char* what;
    const char16_t* text;
    BareLines bare;
    SrcPropertyNode expected;
  };
  const Case cases[] = {
      {"one line", u"A:1", BareLines::refused, tree_root({tree_node(u"A", u"1", 0)})},
      {"a value holding a colon", u"X: a:b", BareLines::refused,
       tree_root({tree_node(u"X", u"a:b", 0)})},
      {"an empty key", u" : v", BareLines::refused, tree_root({tree_node(u"", u"v", 0)})},
      {"a bare line", u"Слово с пробелом \r\nA:2", BareLines::allowed,
       tree_root({tree_node(u"Слово с пробелом", u"1", 0), tree_node(u"A", u"2", 19)})},
      {"positions count carriage returns", u"A:12\r\nB:34\r\n", BareLines::refused,
       tree_root({tree_node(u"A", u"12", 0), tree_node(u"B", u"34", 6)})},
      {"repeated keys keep file order", u"K:1\nK:2\nJ:3", BareLines::refused,
       tree_root({tree_node(u"K", u"1", 0), tree_node(u"K", u"2", 4), tree_node(u"J", u"3", 8)})},
      {"an empty block", u"A:\n{\n}", BareLines::refused, tree_root({tree_node(u"A", u"", 0)})},
      {"a quoted value", u"A: \"x \"\"y\"\"\\n\"", BareLines::refused,
       tree_root({tree_node(u"A", u"x \"y\"\r\n", 0)})},
      {"anonymous list items", u"L:\n{\n\t{\n\t\tA:1\n\t}\n\t{\n\t\tA:2\n\t}\n}",
       BareLines::refused,
       tree_root({tree_node(u"L", u"", 0,
                            {tree_node(u"", u"", 5, {tree_node(u"A", u"1", 8)}),
                             tree_node(u"", u"", 17, {tree_node(u"A", u"2", 20)})})})},
      {"blank lines count for positions", u"\n\nA:\n{\n\n\tB:1\n}\nC:2", BareLines::refused,
       tree_root({tree_node(u"A", u"", 2, {tree_node(u"B", u"1", 8)}), tree_node(u"C", u"2", 15)})},
  };
  for (const Case& c : cases) {
    SrcPropertyNode root = tree_node(u"stale", u"stale", 9, {tree_node(u"old", u"1", 1)});
    ASSERT_TRUE(parse_src_property_tree(c.text, &root, c.bare)) << c.what;
    EXPECT_EQ(root, c.expected) << c.what;
  }
}

// The property files of a small source tree, as the tree stores them (Windows-1251, CRLF), decode
// to the expected nodes; the structure files of its objects lie where the objects say.
TEST(SrcPropertyTree, SmallTreeFiles) {
  struct File {
    const char16_t* path;
    std::u16string text;
    BareLines bare;
    SrcPropertyNode expected;
  };
  const std::u16string common_fields =
      u"Общие поля документов:\r\n"
      u"{\r\n"
      u"\tФирма:\r\n"
      u"\t{\r\n"
      u"\t\tТип: Справочник\r\n"
      u"\t\tАгрегатный тип: \"Справочник.Фирмы\"\r\n"
      u"\t\tСиноним: \"Фирма \"\"Главная\"\"\"\r\n"
      u"\t}\r\n"
      u"}\r\n";
  const std::u16string numberers =
      u"Нумератор:\tОсновной\r\n"
      u"{\r\n"
      u"\tДлина номера: 8\r\n"
      u"\tПериодичность: По году\r\n"
      u"}\r\n";
  const std::u16string selection =
      u"Графа отбора: Склад\r\n"
      u"{\r\n"
      u"\tОтбирать пустые значения\r\n"
      u"\tДокумент.Накладная.Склад\r\n"
      u"}\r\n";
  const File files[] = {
      {u"ОбщиеПоляДокументов/ОбщиеПоляДокументов.mdp", common_fields, BareLines::refused,
       tree_root({tree_node(u"Общие поля документов", u"", 0,
                            {tree_node(u"Фирма", u"", 27,
                                       {tree_node(u"Тип", u"Справочник", 40),
                                        tree_node(u"Агрегатный тип", u"Справочник.Фирмы", 59),
                                        tree_node(u"Синоним", u"Фирма \"Главная\"", 97)})})})},
      {u"Нумераторы/Нумераторы.mdp", numberers, BareLines::refused,
       tree_root({tree_node(
           u"Нумератор", u"Основной", 0,
           {tree_node(u"Длина номера", u"8", 24), tree_node(u"Периодичность", u"По году", 42)})})},
      {u"ГрафыОтбораДокументов/ГрафыОтбораДокументов.mdp", selection, BareLines::allowed,
       tree_root({tree_node(u"Графа отбора", u"Склад", 0,
                            {tree_node(u"Отбирать пустые значения", u"1", 24),
                             tree_node(u"Документ.Накладная.Склад", u"1", 51)})})},
  };
  // The tree on disk as the source workspace expects it, read back through the workspace.
  test::TempDir dir;
  const fs::path root_folder = dir / "Src";
  fs::create_directories(root_folder / u"Интерфейсы");
  fs::create_directories(root_folder / u"Права");
  test::write_file(root_folder / u"ОбъектыМетаданных.txt", "");
  const auto write_resource = [&](const std::u16string& relative, const std::u16string& text) {
    const fs::path path = root_folder / fs::path(relative);
    fs::create_directories(path.parent_path());
    test::write_file(path, text::encode_cp1251(text));
  };
  for (const File& file : files) write_resource(file.path, file.text);

  const ApplicationModel model = testing::make_reference_model();
  const std::u16string structure_paths[] = {
      u"Справочники/Контрагенты/Структура.mdp", u"Справочники/Товары/Структура.mdp",
      u"Справочники/Склады/Структура.mdp",      u"Документы/Накладная/Структура.mdp",
      u"ЖурналыДокументов/Общий/Структура.mdp", u"Отчеты/Остатки/Структура.mdp",
      u"Обработки/Загрузка/Структура.mdp",
  };
  ASSERT_EQ(model.objects.size(), std::size(structure_paths));
  for (size_t i = 0; i < model.objects.size(); ++i) {
    ASSERT_EQ(object_structure_path(model.objects[i]), structure_paths[i]);
    write_resource(structure_paths[i], u"Идентификатор: " + model.objects[i].name + u"\r\n");
  }

  source::SrcWorkspace workspace;
  ASSERT_TRUE(source::check_src_root(workspace, test::wide(root_folder)))
      << utf16_to_utf8(workspace.last_error);
  for (const File& file : files) {
    std::u16string text;
    std::u16string logical_name;
    ASSERT_TRUE(source::read_src_resource(workspace, file.path, &text, &logical_name))
        << utf16_to_utf8(workspace.last_error);
    EXPECT_EQ(logical_name, u"src/" + std::u16string(file.path));
    SrcPropertyNode root;
    ASSERT_TRUE(parse_src_property_tree(text, &root, file.bare)) << utf16_to_utf8(file.path);
    EXPECT_EQ(root, file.expected) << utf16_to_utf8(file.path);
  }
  for (const MetadataObject& object : model.objects) {
    std::u16string text;
    ASSERT_TRUE(source::read_src_resource(workspace, object_structure_path(object), &text))
        << utf16_to_utf8(workspace.last_error);
    SrcPropertyNode root;
    ASSERT_TRUE(parse_src_property_tree(text, &root, BareLines::refused));
    EXPECT_EQ(root, tree_root({tree_node(u"Идентификатор", object.name, 0)}));
  }
  // Without bare lines the selection file is refused.
  SrcPropertyNode root;
  EXPECT_FALSE(parse_src_property_tree(selection, &root, BareLines::refused));
}

TEST(SrcPropertyTree, LeafWalk) {
  const ApplicationModel model = testing::make_reference_model();
  const std::u16string text =
      u"Максимальное количествово субконто: 3\n"
      u"Бухгалтерия:\n"
      u"{\n"
      u"\tОперация:\n"
      u"\t{\n"
      u"\t\tФорма списка: Бухгалтерия.Операция.ФормаСписка\n"
      u"\t\tВалютный учет: Да\n"
      u"\t}\n"
      u"\tПлан: Основной\n"
      u"}\n";
  SrcPropertyNode root;
  ASSERT_TRUE(parse_src_property_tree(text, &root, BareLines::refused));
  std::vector<AccountingParameter> parameters;
  ASSERT_TRUE(apply_src_property_leaves(root, u"", u"src/Б.mdp", model, parameters));
  struct Expected {
    const char16_t* name;
    AccountingParameterKind kind;
    const char16_t* line;
  };
  const Expected expected[] = {
      {u"Максимальное количество субконто", AccountingParameterKind::number, u"Максимальное"},
      {u"Бухгалтерия.Операция.Форма списка", AccountingParameterKind::reference,
       u"\t\tФорма списка"},
      {u"Бухгалтерия.Операция.Валютный учет", AccountingParameterKind::flag, u"\t\tВалютный"},
      {u"Бухгалтерия.План", AccountingParameterKind::text, u"\tПлан"},
  };
  ASSERT_EQ(parameters.size(), std::size(expected));
  for (size_t i = 0; i < parameters.size(); ++i) {
    EXPECT_EQ(parameters[i].name, expected[i].name);
    EXPECT_EQ(parameters[i].kind, expected[i].kind);
    const auto position = static_cast<int32_t>(text.find(expected[i].line));
    EXPECT_EQ(parameters[i].location, (SrcLocation{u"src/Б.mdp", position}));
  }
  EXPECT_EQ(parameters[1].display_value, u"500");

  // The walk under a prefix, and its stop at the first value that resolves to nothing.
  parameters.clear();
  ASSERT_TRUE(parse_src_property_tree(u"A: 1\nB: Справочник.Нет\nC: 2", &root, BareLines::refused));
  EXPECT_FALSE(apply_src_property_leaves(root, u"P", u"r", model, parameters));
  ASSERT_EQ(parameters.size(), 1u);
  EXPECT_EQ(parameters[0].name, u"P.A");
  parameters.clear();
  EXPECT_TRUE(apply_src_property_leaves(SrcPropertyNode{}, u"", u"r", model, parameters));
  EXPECT_TRUE(parameters.empty());
}

TEST(SrcPropertyTree, KindWords) {
  struct Case {
    const char16_t* word;
    const char16_t* kind;
  };
  const Case cases[] = {
      {u"Справочник", u"catalog"}, {u"Документ", u"document"}, {u"Журнал", u"journal"},
      {u"Отчет", u"report"},       {u"Отчёт", u"report"},      {u"Обработка", u"processing"},
      {u"справочник", u""},        {u"Перечисление", u""},     {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(kind_from_russian_word(c.word), c.kind);
}

}  // namespace
}  // namespace pelmora77::application
