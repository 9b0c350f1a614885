// The structure file reader: the grammar cases that make a file bad, the properties of objects
// and attributes, basis links, and the journal a document names.
#include "metadata/src_loader/object_structure_reader.h"

#include <gtest/gtest.h>

#include "tests/metadata/src_loader/src_tree_fixture.h"

namespace pelmora77::application {
namespace {

using test::u16;

MetadataObject declared(const char* kind, const char* name,
                        std::vector<const char*> attributes = {}) {
  MetadataObject object;
  object.id = u"1";
  object.kind = u16(kind);
  object.name = u16(name);
  int id = 10;
  for (const char* attribute : attributes) {
    MetadataParameter parameter;
    parameter.id = u16(std::to_string(id++));
    parameter.name = u16(attribute);
    object.attributes.push_back(parameter);
  }
  return object;
}

const SrcIdentityIndex index = {{u"Документ.Расход", u"21"},
                                {u"Документ.Возврат", u"22"},
                                {u"Нумератор.Общий", u"40"},
                                {u"Справочник.Фирмы", u"50"}};

struct Outcome {
  bool result;
  MetadataObject object;
};

Outcome read(const char* kind, const char* folder, const std::string& text,
             std::vector<const char*> attributes = {}, bool strict = true) {
  test::SrcTreeFixture tree;
  MetadataObject object = declared(kind, "Объект", attributes);
  if (!text.empty()) tree.put(std::string(folder) + "/Объект/Структура.mdp", text);
  source::SrcWorkspace workspace = tree.open();
  const bool result = read_object_structure(index, workspace, object, strict, nullptr);
  return {result, object};
}

std::string document(const std::string& body) { return "Документ.Объект:\n{\n" + body + "}\n"; }

TEST(ObjectStructureReader, DocumentFilesGoodAndBad) {
  const std::pair<const char*, bool> cases[] = {
      {"\tДлина номера: 10\n", true},
      {"\tДлина номера: десять\n", false},
      {"\tТип номера: Строковый\n", false},
      {"\tПериодичность: В пределах недели\n", false},
      {"\tНумератор: Нумератор.Общий\n", true},
      {"\tНумератор:\n", true},
      {"\tНумератор: Нумератор.Общий.Лишний\n", false},
      {"\tНумератор: Нумератор.Другой\n", false},
      {"\tЯвляется основанием для:\n\t{\n\t\tСсылки:\n\t\t{\n\t\t\tДокумент.Расход\n\t\t}\n\t}\n",
       true},
      {"\tЯвляется основанием для:\n\t{\n\t}\n", false},
      {"\tЯвляется основанием для: Да\n\t{\n\t\tСсылки:\n\t\t{\n\t\t}\n\t}\n", false},
      {"\tЯвляется основанием "
       "для:\n\t{\n\t\tСсылки:\n\t\t{\n\t\t}\n\t\tСсылки:\n\t\t{\n\t\t}\n\t}\n",
       false},
      {"\tВвод на основании:\n\t{\n\t\tСсылки:\n\t\t{\n\t\t\tДокумент.Расход\n"
       "\t\t\tДокумент.Расход\n\t\t}\n\t}\n",
       false},
      {"\tВвод на основании:\n\t{\n\t\tСсылки:\n\t\t{\n\t\t\tДокумент.Нет\n\t\t}\n\t}\n", false},
      {"\tСоздавать операцию: Иногда\n", false},
      {"\tНеизвестное свойство: что угодно\n", true},
  };
  for (const auto& [body, good] : cases) {
    EXPECT_EQ(read("document", "Документы", document(body)).result, good) << body;
  }
}

TEST(ObjectStructureReader, DocumentPropertiesAndBasisLinks) {
  const Outcome outcome =
      read("document", "Документы",
           document("\tСиноним: Приход товаров\n\tТип номера: Текстовый\n"
                    "\tПериодичность: В пределах месяца\n"
                    "\tНумератор: Нумератор.Общий\n\tСоздавать операцию: Выборочно\n"
                    "\tВвод на основании:\n\t{\n\t\tСсылки:\n\t\t{\n"
                    "\t\t\tДокумент.Расход\n\t\t\tДокумент.Возврат\n\t\t}\n\t}\n"));
  ASSERT_TRUE(outcome.result);
  const MetadataObject& object = outcome.object;
  EXPECT_EQ(object.presentation, u"Приход товаров");
  EXPECT_TRUE(object.traits_read);
  EXPECT_EQ(object.number_length, 5);
  EXPECT_TRUE(object.number_is_text);
  EXPECT_EQ(object.number_periodicity, 3);
  EXPECT_TRUE(object.numberer_resolved);
  EXPECT_EQ(object.numberer_id, u"40");
  EXPECT_EQ(object.numberer_name, u"Общий");
  EXPECT_EQ(object.operation_creation_mode, 2);
  ASSERT_EQ(object.basis_links.size(), 2u);
  EXPECT_EQ(object.basis_links[1].target_identity, u"22");
  EXPECT_TRUE(object.basis_list_complete);
}

TEST(ObjectStructureReader, CatalogPropertiesAndAttributes) {
  const Outcome outcome =
      read("catalog", "Справочники",
           "С:\n{\n\tАтонумерация: Нет\n\tОсновное представление: В виде кода\n"
           "\tСерии кодов: В пределах подчинения\n\tВладелец: Справочник.Фирмы\n\tАтрибуты:\n\t{\n"
           "\t\tЦена:\n\t\t{\n\t\t\tТип: Число\n\t\t\tДлина: 10\n\t\t\tТочность: 2\n"
           "\t\t\tСиноним: Цена товара\n\t\t\tОтбор: Да\n\t\t}\n\t\tНеобъявленный:\n\t\t{\n"
           "\t\t\tТип: Строка\n\t\t}\n\t}\n\tАтрибуты табличной части:\n\t{\n\t\tКоличество:\n"
           "\t\t{\n\t\t}\n\t}\n}\n",
           {"Цена", "Количество"});
  ASSERT_TRUE(outcome.result);
  const MetadataObject& object = outcome.object;
  EXPECT_FALSE(object.catalog_auto_numbering);
  EXPECT_EQ(object.presentation_field, u"CODE");
  EXPECT_TRUE(object.code_series);
  EXPECT_EQ(object.owner_id, u"50");
  EXPECT_EQ(object.owner_name, u"Фирмы");
  const MetadataParameter& price = object.attributes[0];
  EXPECT_EQ(price.type_code, u"N");
  EXPECT_EQ(price.title, u"Цена товара");
  EXPECT_TRUE(price.selection);
  EXPECT_FALSE(price.table_part);
  EXPECT_EQ(object.attributes[1].type_code, u"U");
  EXPECT_TRUE(object.attributes[1].table_part);
  EXPECT_EQ(object.form_designations.authority, u"Src");
}

TEST(ObjectStructureReader, StrictModeAndMissingFiles) {
  const std::string one_block = "С:\n{\n\tАтрибуты:\n\t{\n\t\tЦена:\n\t\t{\n\t\t}\n\t}\n}\n";
  EXPECT_FALSE(read("catalog", "Справочники", one_block, {"Цена", "Вес"}).result);
  EXPECT_TRUE(read("catalog", "Справочники", one_block, {"Цена", "Вес"}, false).result);
  const std::string twice =
      "С:\n{\n\tАтрибуты:\n\t{\n\t\tЦена:\n\t\t{\n\t\t}\n\t\tЦена:\n\t\t{\n\t\t}\n\t}\n}\n";
  EXPECT_FALSE(read("catalog", "Справочники", twice, {"Цена"}, false).result);
  const Outcome missing = read("catalog", "Справочники", "", {"Цена"});
  EXPECT_TRUE(missing.result);
  EXPECT_EQ(missing.object.attributes[0].type_code, u"U");
  EXPECT_EQ(missing.object.form_designations.authority, u"Src");
  EXPECT_EQ(missing.object.code_length, -1);  // defaults apply only to a file that was read
}

TEST(ObjectStructureReader, JournalNameOfADocument) {
  const std::pair<const char*, const char*> cases[] = {
      {"Журнал документов: Основной\n", "Основной"},
      {"\tЖурнал документов: Журнал.Склад\nЖурнал документов: Другой\n", "Склад"},
      {"Журнал: Основной\n", ""},
      {"", ""},
  };
  for (const auto& [text, journal] : cases) {
    EXPECT_EQ(read_document_journal_name(u16(text)), u16(journal)) << text;
  }
}

TEST(ObjectStructureReader, DocumentsAreAttachedToTheJournalsTheyName) {
  test::SrcTreeFixture tree;
  tree.put("Документы/Б/Структура.mdp", "Д:\n{\n\tЖурнал документов: Нет такого\n}\n");
  ApplicationModel model;
  model.objects = {declared("document", "А"), declared("document", "Б"),
                   declared("journal", "Основной")};
  model.objects[0].id = u"1";
  model.objects[1].id = u"2";
  model.objects[2].id = u"3";
  source::SrcWorkspace workspace = tree.open();
  JournalMembers members;
  assign_documents_to_journals(members, workspace, model, {{u"1", u"Основной"}});
  EXPECT_EQ(model.objects[0].journal_reference, u"3");
  EXPECT_TRUE(model.objects[0].journal_resolved);
  EXPECT_TRUE(model.objects[1].journal_reference.empty());
  EXPECT_FALSE(model.objects[1].journal_resolved);
  EXPECT_EQ(members[u"Основной"], std::vector<std::u16string>{u"1"});
  EXPECT_EQ(members[u"Нет такого"], std::vector<std::u16string>{u"2"});
}

}  // namespace
}  // namespace pelmora77::application
