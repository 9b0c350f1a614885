// The readers of the tree's description files (constants, enumerations, numberers, common
// document fields, selection criteria, task description), the journal definitions, the
// accounting journal objects and the undeclared reports and processings.
#include "metadata/src_loader/src_tree_files.h"

#include <gtest/gtest.h>

#include "metadata/src_loader/accounting_journal_objects.h"
#include "metadata/src_loader/src_journal_definition.h"
#include "metadata/src_loader/src_reports_processings.h"
#include "tests/metadata/src_loader/src_tree_fixture.h"

namespace pelmora77::application {
namespace {

using test::u16;
using test::u8;

std::string codes_of(const ApplicationModel& model) {
  std::string codes;
  for (const auto& diagnostic : model.diagnostics) codes += u8(diagnostic.code) + ";";
  return codes;
}

const SrcIdentityIndex constants_index = {
    {u"Константа.Ставка", u"1"}, {u"Константа.Склад", u"2"}, {u"Константа.Имя", u"3"}};

std::string constants_file(const std::string& body) { return "Константы:\n{\n" + body + "}\n"; }

const char* const three_constants =
    "\tСтавка:\n\t{\n\t\tТип: Число\n\t\tДлина: 5\n\t\tТочность: 2\n\t}\n"
    "\tСклад:\n\t{\n\t\tТип: Справочник\n\t\tАгрегатный тип: Справочник.Склады\n"
    "\t\tПараметры миграции:\n\t\t{\n\t\t\tОбласть распространения: Все\n\t\t}\n\t}\n"
    "\tИмя:\n\t{\n\t\tСиноним: Название\n\t}\n";

TEST(SrcTreeFiles, ConstantsFileGoodAndBad) {
  const std::pair<std::string, bool> cases[] = {
      {constants_file(three_constants), true},
      {constants_file("\tСтавка:\n\t{\n\t}\n\tСклад:\n\t{\n\t}\n"), false},
      {constants_file(std::string(three_constants) + "\tСтавка:\n\t{\n\t}\n"), false},
      {constants_file(std::string(three_constants) + "\tДругая:\n\t{\n\t}\n"), false},
      {"Константы\n{\n" + std::string(three_constants) + "}\n", false},
      {"\tКонстанты:\n{\n" + std::string(three_constants) + "}\n", false},
      {constants_file("\tСтавка:\n\t{\n\t\tПараметры миграции: Да\n\t}\n\tСклад:\n\t{\n\t}\n"
                      "\tИмя:\n\t{\n\t}\n"),
       false},
      {constants_file("\tСтавка:\n\t{\n\t\t{\n\t\t}\n\t}\n\tСклад:\n\t{\n\t}\n\tИмя:\n\t{\n\t}\n"),
       false},
      {constants_file("\tСтавка:\n\t{\n\t\tПараметры миграции:\n\t\t{\n\t\t}\n\t}\n"
                      "\tСклад:\n\t{\n\t}\n\tИмя:\n\t{\n\t}\n"),
       false},
      {constants_file("\tСтавка:\n\t{\n\t\tПериодическая: да\n\t}\n\tСклад:\n\t{\n\t}\n"
                      "\tИмя:\n\t{\n\t}\n"),
       false},
      {constants_file("\tСтавка:\n\t{\n\t\tАгрегатный тип: Справочник.Нет\n\t}\n"
                      "\tСклад:\n\t{\n\t}\n\tИмя:\n\t{\n\t}\n"),
       false},
  };
  for (const auto& [text, good] : cases) {
    SCOPED_TRACE(text);
    test::SrcTreeFixture tree;
    tree.put("Константы/Константы.mdp", text);
    ApplicationModel model;
    MetadataObject warehouses;
    warehouses.id = u"9";
    warehouses.kind = u"catalog";
    warehouses.name = u"Склады";
    model.objects.push_back(warehouses);
    source::SrcWorkspace workspace = tree.open();
    EXPECT_EQ(read_src_constants(workspace, constants_index, &model), good);
    if (!good) continue;
    ASSERT_EQ(model.constants.size(), 3u);
    EXPECT_EQ(model.constants[0].length, 5);
    EXPECT_EQ(model.constants[1].reference_kind, u"catalog");
    EXPECT_EQ(model.constants[1].reference_target, u"9");
    EXPECT_EQ(model.constants[1].distribution_area, u"Все");
    EXPECT_EQ(model.constants[2].presentation, u"Название");
    EXPECT_TRUE(model.constants_loaded);
  }
}

TEST(SrcTreeFiles, ConstantsWithoutTheirFileTakeDefaultsInNameOrder) {
  test::SrcTreeFixture tree;
  ApplicationModel model;
  source::SrcWorkspace workspace = tree.open();
  ASSERT_TRUE(read_src_constants(workspace, constants_index, &model));
  ASSERT_EQ(model.constants.size(), 3u);
  EXPECT_EQ(model.constants[0].name, u"Имя");
  EXPECT_EQ(model.constants[2].name, u"Ставка");
  EXPECT_EQ(model.constants[2].presentation, u"Ставка");
}

TEST(SrcTreeFiles, NumberersFile) {
  const SrcIdentityIndex index = {{u"Нумератор.Общий", u"5"}};
  const std::pair<const char*, bool> cases[] = {
      {"Нумераторы:\n{\n\tОбщий:\n\t{\n\t\tДлина номера: 8\n\t\tПериодичность: В пределах года\n"
       "\t\tТип номера: Текстовый\n\t\tАвтонумерация: Да\n\t}\n}\n",
       true},
      {"", false},
      {"Прочее:\n{\n\tОбщий:\n\t{\n\t}\n}\n", false},
      {"Нумераторы:\n{\n\tДругой:\n\t{\n\t}\n}\n", false},
      {"Нумераторы:\n{\n\tОбщий:\n\t{\n\t\tПериодичность: В пределах недели\n\t}\n}\n", false},
      {"Нумераторы:\n{\n\tОбщий:\n\t{\n\t\tДлина номера:\n\t\t{\n\t\t}\n\t}\n}\n", false},
  };
  for (const auto& [text, good] : cases) {
    SCOPED_TRACE(text);
    test::SrcTreeFixture tree;
    if (*text != '\0') tree.put("Нумераторы/Нумераторы.mdp", text);
    ApplicationModel model;
    source::SrcWorkspace workspace = tree.open();
    EXPECT_EQ(read_src_numberers(workspace, index, &model), good);
    if (!good) continue;
    ASSERT_EQ(model.numberers.size(), 1u);
    EXPECT_EQ(model.numberers[0].number_length, 8);
    EXPECT_TRUE(model.numberers[0].is_text_number);
    EXPECT_TRUE(model.numberers[0].auto_numbering);
    EXPECT_TRUE(model.numberers_read);
  }
  test::SrcTreeFixture empty;
  ApplicationModel model;
  source::SrcWorkspace workspace = empty.open();
  EXPECT_TRUE(read_src_numberers(workspace, {}, &model));
  EXPECT_TRUE(model.numberers_read);
}

TEST(SrcTreeFiles, EnumerationsFileAndDeclarations) {
  const SrcIdentityIndex index = {{u"Перечисление.Виды", u"1"},
                                  {u"Перечисление.Виды.Первый", u"2"},
                                  {u"Перечисление.Виды.Второй", u"3"}};
  {
    test::SrcTreeFixture tree;
    ApplicationModel model;
    source::SrcWorkspace workspace = tree.open();
    ASSERT_TRUE(read_src_enumerations(workspace, index, &model));
    ASSERT_EQ(model.enumerations.size(), 1u);
    ASSERT_EQ(model.enumerations[0].values.size(), 2u);
    EXPECT_EQ(model.enumerations[0].values[0].name, u"Второй");  // key order
  }
  const std::pair<const char*, bool> cases[] = {
      {"Перечисления:\n{\n\tВиды:\n\t{\n\t\t\tСиноним: Виды работ\n\t\tЗначения перечисления:\n"
       "\t\t{\n\t\t\tСиноним: не для значения\n\t\t\tПервый:\n\t\t\t{\n"
       "\t\t\t\tПредставление: П\n\t\t\t}\n\t\t}\n\t}\n}\n",
       true},
      {"Перечисления:\n{\n\tДругое:\n\t{\n\t}\n}\n", false},
      {"Перечисления:\n{\n\tВиды:\n\t{\n\t\tЗначения перечисления:\n\t\t{\n\t\t\tТретий:\n"
       "\t\t\t{\n\t\t\t}\n\t\t}\n\t}\n}\n",
       false},
  };
  for (const auto& [text, good] : cases) {
    SCOPED_TRACE(text);
    test::SrcTreeFixture tree;
    tree.put("Перечисления/Перечисления.mdp", text);
    ApplicationModel model;
    source::SrcWorkspace workspace = tree.open();
    EXPECT_EQ(read_src_enumerations(workspace, index, &model), good);
    if (!good) continue;
    ASSERT_EQ(model.enumerations.size(), 1u);
    EXPECT_EQ(model.enumerations[0].synonym, u"Виды работ");
    ASSERT_EQ(model.enumerations[0].values.size(), 1u);
    EXPECT_EQ(model.enumerations[0].values[0].presentation, u"П");
  }
}

TEST(SrcTreeFiles, CommonDocumentFieldsAndSelectionCriteria) {
  struct Case {
    const char* common;     // empty: no file
    const char* selection;  // empty: no file
    bool good;
    const char* codes;
  };
  const Case cases[] = {
      {"", "", true, "src-common-document-fields-unavailable;src-selection-graphs-unavailable;"},
      {"Другое:\n{\n}\n", "", true,
       "src-common-document-fields-partial;src-selection-graphs-unavailable;"},
      {"Общие поля документов:\n{\n\tФирма:\n\t{\n\t\tОтбор: да\n\t}\n}\n", "", false, ""},
      {"Общие поля документов:\n{\n\tФирма:\n\t{\n\t\tТип: Строка\n\t\tДлина: 20\n\t}\n}\n",
       "Графы отбора:\n{\n\tПоФирме:\n\t{\n\t\tСиноним: По фирме\n\t\tСсылки:\n\t\t{\n"
       "\t\t\tОбщийРеквизитДокумента.Фирма\n\t\t}\n\t}\n}\n",
       true, ""},
      {"Общие поля документов:\n{\n}\n", "Графы отбора:\n{\n\tПоФирме:\n\t{\n\t}\n}\n", false, ""},
      {"Общие поля документов:\n{\n}\n",
       "Графы отбора:\n{\n\tПоФирме:\n\t{\n\t\tСсылки:\n\t\t{\n"
       "\t\t\tОбщийРеквизитДокумента.Фирма: 2\n\t\t}\n\t}\n}\n",
       false, ""},
  };
  const SrcIdentityIndex index = {{u"ОбщийРеквизитДокумента.Фирма", u"1"},
                                  {u"ГрафаОтбора.ПоФирме", u"2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.common) + c.selection);
    test::SrcTreeFixture tree;
    if (*c.common != '\0') tree.put("ОбщиеПоляДокументов/ОбщиеПоляДокументов.mdp", c.common);
    if (*c.selection != '\0') {
      tree.put("ГрафыОтбораДокументов/ГрафыОтбораДокументов.mdp", c.selection);
    }
    ApplicationModel model;
    MetadataParameter firm;
    firm.id = u"1";
    firm.name = u"Фирма";
    model.common_attributes.push_back(firm);
    source::SrcWorkspace workspace = tree.open();
    const bool good = read_src_common_document_fields(workspace, &model) &&
                      read_src_selection_criteria(workspace, index, &model);
    EXPECT_EQ(good, c.good);
    EXPECT_EQ(codes_of(model), c.codes);
    if (!good || *c.selection == '\0') continue;
    EXPECT_EQ(model.common_attributes[0].type_code, u"S");
    EXPECT_EQ(model.common_attributes[0].length, 20);
    ASSERT_EQ(model.selection_criteria.size(), 1u);
    ASSERT_EQ(model.selection_criteria[0].references.size(), 1u);
    EXPECT_EQ(model.selection_criteria[0].references[0].id, u"1");
    EXPECT_TRUE(model.links_read);
  }
}

TEST(SrcTreeFiles, TaskDescription) {
  struct Case {
    const char* text;  // null: no file
    bool half_up;
    bool declared;
    const char* codes;
  };
  const Case cases[] = {
      {nullptr, true, false, "src-task-settings-unavailable;"},
      {"", true, false, "src-task-rounding-mode-unavailable;"},
      {"Способ округления: Округлять 1.5 до 1\nСпособ округления: как-нибудь\n", false, true,
       "src-task-rounding-mode-unavailable;"},
      {"Идентификатор: Первый\nИдентификатор: Второй\nСпособ округления:Округлять 1.5 до 1\n",
       false, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text == nullptr ? "no file" : c.text);
    test::SrcTreeFixture tree;
    if (c.text != nullptr) tree.put("ОписаниеКонфигурации.mdp", c.text);
    ApplicationModel model;
    source::SrcWorkspace workspace = tree.open();
    ASSERT_TRUE(read_src_task_description(workspace, &model));
    EXPECT_EQ(model.task.round_half_up, c.half_up);
    EXPECT_EQ(model.task.rounding_declared, c.declared);
    EXPECT_EQ(codes_of(model), c.codes);
  }
  test::SrcTreeFixture tree;
  tree.put("ОписаниеКонфигурации.mdp",
           "\nИдентификатор: Первый\nИдентификатор: Второй\n"
           "Способ округления: плохо\n");
  ApplicationModel model;
  source::SrcWorkspace workspace = tree.open();
  read_src_task_description(workspace, &model);
  EXPECT_EQ(model.task.identifier, u"Первый");
  EXPECT_EQ(model.task.identifier_location.position, 2);
  ASSERT_EQ(model.diagnostics.size(), 1u);
  EXPECT_EQ(model.diagnostics[0].location.position, 4);
}

TEST(SrcTreeFiles, JournalDefinitionFromItsStructureFile) {
  ApplicationModel model;
  MetadataObject receipt;
  receipt.id = u"20";
  receipt.kind = u"document";
  receipt.name = u"Приход";
  MetadataParameter partner;
  partner.id = u"21";
  partner.name = u"Контрагент";
  receipt.attributes.push_back(partner);
  MetadataObject journal;
  journal.id = u"30";
  journal.kind = u"journal";
  journal.name = u"Основной";
  MetadataParameter column;
  column.id = u"31";
  column.name = u"Контрагент";
  column.alias = u"Контрагент";
  journal.attributes.push_back(column);
  model.objects = {receipt, journal};
  struct Case {
    const char* text;  // null: no file
    bool membership;
    bool columns;
    bool common;
  };
  const Case cases[] = {
      {"Ж:\n{\n\tЖурнал общий: Да\n\tПоля журнала:\n\t{\n\t\tКонтрагент:\n\t\t{\n"
       "\t\t\tДокумент.Приход.Контрагент\n\t\t}\n\t}\n}\n",
       true, true, true},
      {nullptr, false, false, false},
      {"Ж:\n{\n\tКонтрагент:\n\t{\n\t\tДокумент.Приход.Контрагент\n\t}\n}\n", true, false, false},
      {"Ж:\n{\n\tПоля:\n\t{\n\t\tКонтрагент:\n\t\t{\n\t\t\tДокумент.Приход.Нет\n\t\t}\n\t}\n}\n",
       true, false, false},
      {"Ж:\n{\n\tПоля:\n\t{\n\t\tКонтрагент:\n\t\t{\n\t\t\tДокумент.Приход.Контрагент\n"
       "\t\t\tДокумент.Приход.Контрагент\n\t\t}\n\t}\n}\n",
       true, false, false},
      {"Ж:\n{\n\tДокумент.Расход\n\tПоля:\n\t{\n\t\tКонтрагент:\n\t\t{\n"
       "\t\t\tДокумент.Приход.Контрагент\n\t\t}\n\t}\n}\n",
       false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text == nullptr ? "no file" : c.text);
    test::SrcTreeFixture tree;
    if (c.text != nullptr) tree.put("ЖурналыДокументов/Основной/Структура.mdp", c.text);
    source::SrcWorkspace workspace = tree.open();
    const JournalMembers members = {{u"Основной", {u"20", u"20"}}};
    const JournalDefinition definition =
        read_src_journal_definition(workspace, model, model.objects[1], u"src/x", &members);
    EXPECT_EQ(definition.membership_resolved, c.membership);
    EXPECT_EQ(definition.columns_resolved, c.columns);
    EXPECT_EQ(definition.is_common, c.common);
    EXPECT_EQ(definition.member_document_ids, std::vector<std::u16string>{u"20"});
  }
}

TEST(SrcTreeFiles, AccountingJournalObjects) {
  ApplicationModel model;
  add_accounting_journal_objects(model, {}, u"Src", u"key");
  EXPECT_TRUE(model.objects.empty());
  model.accounting.identities = {
      {u"7", u"Бухгалтерия.Операция.ФормаСписка", 9, {}, {}, u"src/i", 3},
      {u"8", u"Бухгалтерия.Операция.ФормаСписка.Form.Основная", 9, {}, {}, u"src/i", 4},
      {u"9", u"Бухгалтерия.Операция.ФормаСписка.Form.А.Б", 9, {}, {}, u"src/i", 5},
  };
  AccountingParameter main;
  main.name = u"Журнал операций..Основная форма";
  main.value = u"8";  // designations name a form by its id or its key path
  model.accounting.parameters.push_back(main);
  FormEntry posting;
  posting.name = u"Проводки";
  add_accounting_journal_objects(model, {posting}, u"Src", u"key");
  ASSERT_EQ(model.objects.size(), 2u);
  const MetadataObject& operations = model.objects[0];
  EXPECT_EQ(operations.kind, u"accounting_operation_journal");
  EXPECT_EQ(operations.id, u"7");
  ASSERT_EQ(operations.form_designations.forms.size(), 1u);
  EXPECT_EQ(operations.form_designations.forms[0].name, u"Основная");
  EXPECT_EQ(operations.form_designations.main_form.state, FormDesignationState::bound);
  const MetadataObject& postings = model.objects[1];
  EXPECT_EQ(postings.id, u"src-accounting-posting");
  ASSERT_EQ(postings.form_designations.forms.size(), 1u);
  EXPECT_EQ(postings.form_designations.forms[0].key_path,
            u"Бухгалтерия.ФормыСпискаПроводок.Проводки");
  EXPECT_EQ(postings.form_designations.main_form.state, FormDesignationState::unsupported);
}

TEST(SrcTreeFiles, UndeclaredReportsAndProcessingsAreAddedByName) {
  test::SrcTreeFixture tree;
  tree.put("Отчеты/Б/Форма.frm", "ф\n");
  tree.put("Отчеты/А/Форма.frm", "ф\n");
  tree.put("Отчеты/В/Модуль.txt", "м\n");
  tree.put("Отчеты/Объявленный/Форма.frm", "ф\n");
  tree.put("Обработки/Обмен/Форма.frm/вложенный.txt", "ф\n");
  tree.put("Обработки/Загрузка/Форма.frm", "ф\n");
  ApplicationModel model;
  MetadataObject declared;
  declared.kind = u"report";
  declared.name = u"Объявленный";
  model.objects.push_back(declared);
  source::SrcWorkspace workspace = tree.open();
  add_src_report_processing_objects(workspace, model);
  std::vector<std::u16string> ids;
  for (const auto& object : model.objects) ids.push_back(object.id);
  EXPECT_EQ(ids, (std::vector<std::u16string>{u"", u"src-processing:Загрузка", u"src-report:А",
                                              u"src-report:Б"}));
  EXPECT_EQ(model.objects[2].main_form_id, u"src-report:А");
  EXPECT_EQ(model.objects[2].location.resource, u"Отчеты/А/Форма.frm");
}

TEST(SrcTreeFiles, FormSourceBindingMovesIntoTheDescription) {
  form::SrcBundleForm bundle;
  bundle.module_text = u"модуль";
  bundle.resource_fingerprint = "ab";
  bundle.binding_kind = 7;
  bundle.binding_entries.resize(2);
  form::ObjectFormDescription description;
  form::take_src_form_binding(description, bundle);
  EXPECT_EQ(description.module_text, u"модуль");
  EXPECT_EQ(description.resource_fingerprint, "ab");
  EXPECT_TRUE(bundle.module_text.empty());
  EXPECT_EQ(description.binding_kind, 0);
  EXPECT_EQ(description.binding_entries.size(), 2u);
}

}  // namespace
}  // namespace pelmora77::application
