// The source-tree loader: the demo base's configuration loaded on one and four workers, the
// grammar of the object list, damaged files of each kind, form bindings that disagree with their
// attributes, the rights step, and the classes of accounting identities.
#include "metadata/src_loader/src_model_loader.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "metadata/forms/object_form.h"
#include "metadata/model/name_keys.h"
#include "metadata/source/form_resources.h"
#include "tests/metadata/src_loader/src_tree_fixture.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::application {
namespace {

using test::u16;
using test::u8;

ApplicationModel load(source::SrcWorkspace& workspace, uint32_t workers,
                      const SrcLoadSteps& steps = {}, SrcLoadTimings* timings = nullptr,
                      std::vector<source::ObjectFormResource>* forms = nullptr) {
  ApplicationModel model;
  SrcLoadOptions options;
  options.worker_count = workers;
  options.collect_forms = forms != nullptr;
  load_src_application_model(model, workspace, nullptr, options, timings, forms, steps);
  return model;
}

ApplicationModel load_tree(const test::SrcTreeFixture& tree, uint32_t workers = 1,
                           const SrcLoadSteps& steps = {}) {
  source::SrcWorkspace workspace = tree.open();
  return load(workspace, workers, steps);
}

std::string diagnostics_of(const ApplicationModel& model) {
  std::string text;
  for (const auto& diagnostic : model.diagnostics) {
    text += u8(diagnostic.code) + " " + u8(diagnostic.message) + "\n";
  }
  return text;
}

const MetadataParameter* attribute_of(const MetadataObject* object, const std::u16string& name) {
  if (object == nullptr) return nullptr;
  for (const auto& attribute : object->attributes) {
    if (attribute.name == name) return &attribute;
  }
  return nullptr;
}

TEST(SrcModelLoader, DemoConfigurationLoadsWithTheStandardSteps) {
  const auto root = test::source_folder() / ".." / "tools" / "demo_base" / "Src";
  source::SrcWorkspace workspace;
  ASSERT_TRUE(source::check_src_root(workspace, test::wide(root))) << u8(workspace.last_error);
  std::vector<source::ObjectFormResource> forms;
  const ApplicationModel model = load(workspace, 4, standard_src_load_steps(), nullptr, &forms);
  ASSERT_TRUE(model.indexable) << u8(model.status_text);
  EXPECT_TRUE(model.diagnostics.empty()) << diagnostics_of(model);
  EXPECT_TRUE(model.rights_loaded);
  const MetadataObject* goods = model.find_object_by_name(u"catalog", u"Товары");
  ASSERT_NE(goods, nullptr);
  EXPECT_EQ(goods->main_form_id, goods->id);
  ASSERT_EQ(goods->form_designations.forms.size(), 1u);
  EXPECT_EQ(goods->form_designations.forms[0].key_path, u"Справочник.Товары.Form.Список");
  const MetadataObject* journal = model.find_object_by_name(u"journal", u"Основной");
  ASSERT_NE(journal, nullptr);
  ASSERT_EQ(journal->form_designations.forms.size(), 1u);
  // The accounting operation document: the accounting flag, an operation always, no journal.
  const MetadataObject* operation = model.find_object_by_name(u"document", u"Операция");
  ASSERT_NE(operation, nullptr);
  EXPECT_EQ(operation->id, u"93");
  EXPECT_TRUE(operation->bookkeeping);
  EXPECT_EQ(operation->operation_creation_mode, 1);
  EXPECT_TRUE(operation->journal_reference.empty());

  // The element form of the goods and the receipt's document form: every field bound to its
  // attribute by the attribute's id.
  ASSERT_EQ(forms.size(), 2u);
  const MetadataObject* receipt = model.find_object_by_name(u"document", u"Приход");
  ASSERT_NE(receipt, nullptr);
  struct ElementForm {
    const MetadataObject* object;
    std::vector<const char*> fields;
  };
  const ElementForm element_forms[] = {
      {goods, {"Цена", "Единица", "Артикул", "Комментарий"}},
      {receipt, {"Контрагент", "Склад"}},
  };
  for (const ElementForm& expected : element_forms) {
    const source::ObjectFormResource* form = nullptr;
    for (const auto& candidate : forms) {
      if (candidate.object_id == expected.object->id) form = &candidate;
    }
    ASSERT_NE(form, nullptr) << u8(expected.object->name);
    ASSERT_TRUE(form->description.valid) << u8(form->description.error);
    for (const char* name : expected.fields) {
      SCOPED_TRACE(name);
      const MetadataParameter* attribute = attribute_of(expected.object, u16(name));
      ASSERT_NE(attribute, nullptr);
      int fields = 0;
      for (const auto& control : form->description.controls) {
        if (control.data_path == attribute->name && control.text_13 == attribute->id) ++fields;
      }
      EXPECT_EQ(fields, 1);
    }
  }

  // The list forms: found where the tree keeps them, a browser and fixed columns each.
  struct ListForm {
    const char16_t* kind;
    const char16_t* object;
    size_t columns;
    const char* logical_name;
  };
  const ListForm lists[] = {
      {u"catalog", u"Товары", 5, "src/Справочники/Товары/Список.fls/Форма.frm"},
      {u"journal", u"Основной", 4, "src/ЖурналыДокументов/Основной/Список.fls/Форма.frm"},
  };
  for (const ListForm& list : lists) {
    SCOPED_TRACE(list.logical_name);
    source::FormResource resource;
    ASSERT_TRUE(
        source::read_form_resource(workspace, list.kind, list.object, u"Список", 0, &resource))
        << u8(workspace.last_error);
    EXPECT_EQ(u8(resource.logical_name), list.logical_name);
    const form::ObjectFormDescription description =
        form::parse_object_form(resource.form_text, list.object, {}, resource.logical_name);
    ASSERT_TRUE(description.valid) << u8(description.error);
    size_t browsers = 0;
    size_t columns = 0;
    for (const auto& control : description.controls) {
      if (control.kind == form::control_kind_browse) ++browsers;
      if (control.fixed) ++columns;
    }
    EXPECT_EQ(browsers, 1u);
    EXPECT_EQ(columns, list.columns);
  }
}

TEST(SrcModelLoader, DemoConfigurationLoadsAlikeOnOneAndFourWorkers) {
  const auto root = test::source_folder() / ".." / "tools" / "demo_base" / "Src";
  source::SrcWorkspace workspace;
  ASSERT_TRUE(source::check_src_root(workspace, test::wide(root))) << u8(workspace.last_error);
  SrcLoadTimings timings;
  const ApplicationModel one = load(workspace, 1);
  const ApplicationModel four = load(workspace, 4, {}, &timings);
  ASSERT_TRUE(one.indexable) << u8(one.status_text);
  EXPECT_TRUE(one.diagnostics.empty()) << diagnostics_of(one);
  EXPECT_EQ(timings.worker_count, 4u);
  // Three catalogs, three documents (the operation document among them), the journal, the
  // report.
  EXPECT_EQ(timings.object_count, 8u);
  // Field by field: every record of the model compares equal.
  EXPECT_EQ(one, four);

  ASSERT_EQ(one.objects.size(), 8u);
  const MetadataObject* goods = one.find_object_by_name(u"catalog", u"Товары");
  ASSERT_NE(goods, nullptr);
  EXPECT_TRUE(goods->hierarchical);
  EXPECT_EQ(goods->code_length, 5);
  EXPECT_FALSE(goods->code_series);
  EXPECT_EQ(goods->form_designations.authority, u"Src");
  const MetadataParameter* price = attribute_of(goods, u"Цена");
  ASSERT_NE(price, nullptr);
  EXPECT_EQ(price->type_code, u"N");
  EXPECT_EQ(price->length, 10);
  EXPECT_EQ(price->precision, 2);
  const MetadataParameter* sale_price = attribute_of(goods, u"ЦенаПродажи");
  ASSERT_NE(sale_price, nullptr);
  EXPECT_TRUE(sale_price->periodic);
  const MetadataParameter* unit = attribute_of(goods, u"Единица");
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(unit->reference_kind, u"enumeration");
  EXPECT_EQ(unit->reference_target, u"10");

  const MetadataObject* receipt = one.find_object_by_name(u"document", u"Приход");
  ASSERT_NE(receipt, nullptr);
  EXPECT_EQ(receipt->journal_reference, u"70");
  EXPECT_TRUE(receipt->posting_allowed);
  EXPECT_EQ(receipt->number_periodicity, 1);
  const MetadataParameter* quantity = attribute_of(receipt, u"Количество");
  ASSERT_NE(quantity, nullptr);
  EXPECT_TRUE(quantity->table_part);
  EXPECT_EQ(quantity->precision, 3);

  ASSERT_EQ(one.journals.size(), 1u);
  EXPECT_EQ(one.journals[0].member_document_ids, (std::vector<std::u16string>{u"50", u"60"}));
  EXPECT_TRUE(one.journals[0].membership_resolved);
  ASSERT_EQ(one.journals[0].columns.size(), 1u);
  EXPECT_EQ(one.journals[0].columns[0].sources.size(), 2u);

  ASSERT_EQ(one.enumerations.size(), 1u);
  ASSERT_EQ(one.enumerations[0].values.size(), 3u);
  EXPECT_EQ(one.enumerations[0].values[1].presentation, u"кг");
  ASSERT_EQ(one.constants.size(), 4u);
  EXPECT_EQ(one.constants[1].reference_target, u"40");
  EXPECT_EQ(one.constants[2].type_code, u"N");
  EXPECT_EQ(one.constants[3].type_code, u"D");
  EXPECT_TRUE(one.task.round_half_up);
  EXPECT_TRUE(one.task.rounding_declared);
  // No rights binder is wired in here: rights stay closed.
  EXPECT_FALSE(one.rights_loaded);
}

// A small tree: one catalog with two attributes, its structure written by the case.
struct DamageCase {
  const char* name;
  const char* index;
  const char* file;
  const char* text;
  const char* status;  // empty when the load goes through
  const char* diagnostic;
};

const char* const catalog_index =
    "1 Справочник.Товары\n2 Справочник.Товары.Цена\n3 Справочник.Товары.Имя\n";
const char* const catalog_ok =
    "Справочник.Товары:\n{\n\tАтрибуты:\n\t{\n\t\tЦена:\n\t\t{\n\t\t\tТип: Число\n"
    "\t\t\tДлина: 10\n\t\t\tТочность: 2\n\t\t}\n\t\tИмя:\n\t\t{\n\t\t\tТип: Строка\n"
    "\t\t\tДлина: 20\n\t\t}\n\t}\n}\n";

TEST(SrcModelLoader, DamagedFilesGiveTheirDiagnosticOrFatalError) {
  const DamageCase cases[] = {
      {"intact tree", catalog_index, "Справочники/Товары/Структура.mdp", catalog_ok, "", ""},
      {"missing structure file", catalog_index, "Справочники/Другое/Структура.mdp", catalog_ok, "",
       "src-object-structure-unavailable"},
      {"empty structure file", catalog_index, "Справочники/Товары/Структура.mdp", "", "",
       "src-object-structure-unavailable"},
      {"attribute without its block", catalog_index, "Справочники/Товары/Структура.mdp",
       "Справочник.Товары:\n{\n\tАтрибуты:\n\t{\n\t\tЦена:\n\t\t{\n\t\t\tТип: "
       "Число\n\t\t}\n\t}\n}\n",
       "Src: отсутствует или повреждена структура объекта catalog.Товары", ""},
      {"length below precision", catalog_index, "Справочники/Товары/Структура.mdp",
       "Справочник.Товары:\n{\n\tАтрибуты:\n\t{\n\t\tЦена:\n\t\t{\n\t\t\tДлина: 5\n"
       "\t\t\tТочность: 6\n\t\t}\n\t\tИмя:\n\t\t{\n\t\t}\n\t}\n}\n",
       "Src: отсутствует или повреждена структура объекта catalog.Товары", ""},
      {"yes/no value out of its words", catalog_index, "Справочники/Товары/Структура.mdp",
       "Справочник.Товары:\n{\n\tГруппы сверху: да\n}\n",
       "Src: отсутствует или повреждена структура объекта catalog.Товары", ""},
      {"undescribed constant", "1 Справочник.Товары\n2 Константа.А\n3 Константа.Б\n",
       "Константы/Константы.mdp", "Константы:\n{\n\tА:\n\t{\n\t\tТип: Строка\n\t}\n}\n",
       "Src: константы не разрешены по Константы.mdp", "src-object-structure-unavailable"},
      {"constant described twice", "1 Справочник.Товары\n2 Константа.А\n",
       "Константы/Константы.mdp", "Константы:\n{\n\tА:\n\t{\n\t}\n\tА:\n\t{\n\t}\n}\n",
       "Src: константы не разрешены по Константы.mdp", "src-object-structure-unavailable"},
      {"numberer without its file", "1 Справочник.Товары\n2 Нумератор.Н\n", "Прочее.txt", "",
       "Src: нумераторы не разрешены по Нумераторы.mdp", "src-object-structure-unavailable"},
      {"undeclared enumeration", "1 Справочник.Товары\n2 Перечисление.Е\n",
       "Перечисления/Перечисления.mdp", "Перечисления:\n{\n\tДругое:\n\t{\n\t}\n}\n",
       "Src: перечисления не разрешены по Перечисления.mdp", "src-object-structure-unavailable"},
      {"aggregate type naming nothing", catalog_index, "Справочники/Товары/Структура.mdp",
       "Справочник.Товары:\n{\n\tАтрибуты:\n\t{\n\t\tЦена:\n\t\t{\n\t\t\tАгрегатный тип: "
       "Справочник.Нет\n\t\t}\n\t\tИмя:\n\t\t{\n\t\t}\n\t}\n}\n",
       "Src: цель агрегатного типа справочника или перечисления не разрешена", ""},
      {"register declared", "1 Справочник.Товары\n2 Регистр.Остатки\n3 Регистр.Остатки.Сумма\n",
       "Справочники/Товары/Структура.mdp", "Справочник.Товары:\n{\n}\n", "",
       "src-register-unsupported"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::SrcTreeFixture tree;
    tree.put("ОбъектыМетаданных.txt", c.index);
    tree.put("ОписаниеКонфигурации.mdp", "Способ округления: Округлять 1.5 до 2\n");
    tree.put(c.file, c.text);
    const ApplicationModel model = load_tree(tree);
    EXPECT_EQ(u8(model.status_text), c.status);
    EXPECT_EQ(model.indexable, std::string(c.status).empty());
    std::string codes;
    for (const auto& diagnostic : model.diagnostics) codes += u8(diagnostic.code);
    EXPECT_EQ(codes, c.diagnostic);
  }
}

// A form file with one reference field bound to the attribute "Склад" (id 2) and naming the
// object `target` as its value type.
std::string reference_form(const std::string& target) {
  const std::string frame =
      "{\"3\",\"\",\"\",\"\",\"7\",\"\",\"\",\"\",\"-2\",\"\",\"\",\"\",\"\","
      "\"\",\"250\",\"120\",\"Товар\",\"\",\"\",\"\",\"\",\"\",\"1\",\"x\",\"y\"}";
  const std::string control =
      "{\"Склад\",\"1DAVED\",\"1342177280\",\"40\",\"30\",\"60\",\"12\",\"\","
      "\"\",\"\",\"\",\"\",\"Склад\",\"2\",\"B\",\"\",\"\",\"" +
      target + "\",\"\",\"\"}";
  return "{\"Frame\",\n" + frame + "\n{\"Основной\",\"1\"}\n{\"0\"}\n}\n{\"Controls\",\n" +
         control + "\n{\"Cnt_Ver\",\"10001\"}\n}\n";
}

TEST(SrcModelLoader, ReferenceControlsMustAgreeWithTheirAttribute) {
  struct Case {
    const char* target;
    const char* aggregate_type;  // of the attribute; empty leaves its target open
    const char* status;
  };
  const Case cases[] = {
      {"5", "Справочник.Склады", ""},
      {"6", "", ""},
      {"6", "Справочник.Склады",
       "Src: ссылочный тип формы не согласован;field=2;target=catalog:6;reason=conflicting-target"},
      {"99", "Справочник.Склады",
       "Src: ссылочный тип формы не "
       "согласован;field=2;target=catalog:99;reason=conflicting-target"},
      {"99", "",
       "Src: ссылочный тип формы не согласован;field=2;target=catalog:99;reason=target-not-found"},
  };
  for (const auto& [target, aggregate_type, status] : cases) {
    SCOPED_TRACE(std::string(target) + " " + aggregate_type);
    test::SrcTreeFixture tree;
    tree.put("ОбъектыМетаданных.txt",
             "1 Справочник.Товары\n2 Справочник.Товары.Склад\n5 Справочник.Склады\n"
             "6 Справочник.Контрагенты\n");
    tree.put("Справочники/Товары/Структура.mdp",
             "С:\n{\n\tАтрибуты:\n\t{\n\t\tСклад:\n\t\t{\n\t\t\tТип: Справочник\n"
             "\t\t\tАгрегатный тип: " +
                 std::string(aggregate_type) + "\n\t\t}\n\t}\n}\n");
    tree.put("Справочники/Товары/Форма.frm", reference_form(target));
    tree.put("Справочники/Склады/Структура.mdp", "С:\n{\n}\n");
    tree.put("Справочники/Контрагенты/Структура.mdp", "С:\n{\n}\n");
    tree.put("ОписаниеКонфигурации.mdp", "Способ округления: Округлять 1.5 до 2\n");
    source::SrcWorkspace workspace = tree.open();
    std::vector<source::ObjectFormResource> forms;
    const ApplicationModel model = load(workspace, 1, {}, nullptr, &forms);
    EXPECT_EQ(u8(model.status_text), status) << diagnostics_of(model);
    if (std::string(status).empty()) {
      ASSERT_EQ(forms.size(), 1u);
      EXPECT_TRUE(forms[0].bound);
      ASSERT_EQ(forms[0].description.controls.size(), 1u);
      EXPECT_TRUE(forms[0].description.controls[0].field_binding.has_value());
      EXPECT_EQ(model.objects[0].main_form_id, u"1");
      EXPECT_EQ(model.objects[0].attributes[0].reference_target, u16(target));
    }
  }
}

TEST(SrcModelLoader, ObjectListGrammarErrors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "Src: ОбъектыМетаданных.txt не содержит прикладных объектов"},
      {"\n\n", "Src: ОбъектыМетаданных.txt не содержит прикладных объектов"},
      {"1 Константа.А\n", "Src: ОбъектыМетаданных.txt не содержит прикладных объектов"},
      {"1 Справочник.А лишнее\n", "Src: повреждённая строка ОбъектыМетаданных.txt"},
      {"1\n", "Src: повреждённая строка ОбъектыМетаданных.txt"},
      {"01 Справочник.А\n", "Src: идентификатор метаданных не является десятичным: 01"},
      {"1 Справочник.А\n1 Справочник.Б\n",
       "Src: повторяющийся глобальный идентификатор метаданных 1"},
      {"1 Справочник.А\n2 Справочник.А\n",
       "Src: повторяющаяся глобальная идентичность Справочник.А"},
      {"1 Справочник..А\n", "Src: пустой сегмент идентичности Справочник..А"},
      {"1 Справочник\n", "Src: неполная идентичность Справочник"},
      {"1 Календарь.А\n", "Src: неизвестный корень идентичности Календарь"},
      {"1 Справочник.А.Б.В.Г\n", "Src: неподдерживаемая форма идентичности Справочник.А.Б.В.Г"},
      {"1 Справочник.А.Form\n", "Src: неподдерживаемая форма идентичности Справочник.А.Form"},
      {"1 Справочник.А.Цена\n2 Справочник.А\n",
       "Src: дочерняя запись метаданных объявлена до объекта Справочник.А"},
      {"1 Справочник.А\n2 Справочник.А.Ц\n3 Справочник.А.Ц\n",
       "Src: повторяющаяся глобальная идентичность Справочник.А.Ц"},
      {"1 Справочник.А\n2 Справочник.А\t\n",
       "Src: повторяющаяся глобальная идентичность Справочник.А"},
      {"1 ОбщийРеквизитДокумента.Х\n2 Справочник.А\n3 Отчёт.А\n4 Отчет.А\n", ""},
  };
  for (const auto& [index, status] : cases) {
    SCOPED_TRACE(index);
    test::SrcTreeFixture tree;
    tree.put("ОбъектыМетаданных.txt", index);
    const ApplicationModel model = load_tree(tree);
    EXPECT_EQ(u8(model.status_text), status);
  }
}

TEST(SrcModelLoader, ListFormsAndAccountingIdentitiesOfTheObjectList) {
  test::SrcTreeFixture tree;
  tree.put("ОбъектыМетаданных.txt",
           "1 Справочник.А\n2 Справочник.А.Form.Список\n3 Документ.Д\n4 Документ.Д.Form.Список\n"
           "5 Бухгалтерия.ПланСчетов.Основной.Accounts.60.1\n6 Бухгалтерия\n");
  const ApplicationModel model = load_tree(tree);
  ASSERT_EQ(model.objects.size(), 2u);
  ASSERT_EQ(model.objects[0].form_designations.forms.size(), 1u);
  EXPECT_EQ(model.objects[0].form_designations.forms[0].key_path, u"Справочник.А.Form.Список");
  EXPECT_TRUE(model.objects[1].form_designations.forms.empty());
  ASSERT_EQ(model.accounting.identities.size(), 1u);
  const AccountingIdentity& account = model.accounting.identities[0];
  EXPECT_EQ(account.identity_class, 1);
  EXPECT_EQ(account.chart, u"Основной");
  EXPECT_EQ(account.code, u"60.1");
  EXPECT_EQ(account.ordinal, 3);
  EXPECT_TRUE(model.accounting.from_source_tree);
}

TEST(SrcModelLoader, AccountingIdentityClasses) {
  const std::pair<const char*, int32_t> cases[] = {
      {"Бухгалтерия.ПланСчетов.Основной", 0},
      {"Бухгалтерия.ПланСчетов.Основной.Accounts.41", 1},
      {"Бухгалтерия.ПланСчетов.Основной.Accounts", 9},
      {"Бухгалтерия.ПланСчетов.Основной.Счета.41", 9},
      {"Бухгалтерия.РеквизитСчета.Вид", 2},
      {"Бухгалтерия.ВидСубконто.Товары", 3},
      {"Бухгалтерия.Проводка.Сумма", 4},
      {"Бухгалтерия.Операция.Содержание", 5},
      {"Бухгалтерия.ФормыСпискаСчетов.Основная.Форма", 6},
      {"Бухгалтерия.ФормыСпискаПроводок.Основная", 7},
      {"Бухгалтерия.Валюта", 8},
      {"Бухгалтерия.Валюта.Рубль", 9},
  };
  for (const auto& [identity, expected] : cases) {
    EXPECT_EQ(classify_accounting_identity(split_identity(u16(identity))), expected) << identity;
  }
}

TEST(SrcModelLoader, FirstFailingObjectInListOrderWinsOnEveryWorkerCount) {
  test::SrcTreeFixture tree;
  std::string index;
  for (int i = 1; i <= 9; ++i) {
    index += std::to_string(i) + " Справочник.К" + std::to_string(i) + "\n";
    tree.put("Справочники/К" + std::to_string(i) + "/Структура.mdp",
             i == 4 || i == 8 ? "С:\n{\n\tУникальность кодов: нет\n}\n" : "С:\n{\n}\n");
  }
  tree.put("ОбъектыМетаданных.txt", index);
  for (uint32_t workers : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(workers);
    source::SrcWorkspace workspace = tree.open();
    SrcLoadTimings timings;
    const ApplicationModel model = load(workspace, workers, {}, &timings);
    EXPECT_EQ(u8(model.status_text),
              "Src: отсутствует или повреждена структура объекта catalog.К4");
    // 3 is not a worker count the loader honours.
    EXPECT_EQ(timings.worker_count, workers == 3 ? 1u : workers);
  }
}

TEST(SrcModelLoader, RightsStepFailuresAreReportedNotThrown) {
  test::SrcTreeFixture tree;
  tree.put("ОбъектыМетаданных.txt", "1 Справочник.А\n");
  tree.put("Справочники/А/Структура.mdp", "С:\n{\n}\n");
  tree.put("ОписаниеКонфигурации.mdp", "Способ округления: Округлять 1.5 до 1\n");
  struct Case {
    const char* name;
    SrcLoadStep step;
    const char* message;  // empty: no diagnostic
    bool rights_loaded;
  };
  const Case cases[] = {
      {"bound",
       [](source::SrcWorkspace&, ApplicationModel& model, std::u16string*) {
         model.rights_loaded = true;
         return true;
       },
       "", true},
      {"folder missing",
       [](source::SrcWorkspace&, ApplicationModel&, std::u16string*) { return false; },
       "Профили прав отсутствуют; модель открыта без них.", false},
      {"profile damaged",
       [](source::SrcWorkspace&, ApplicationModel& model, std::u16string* message) {
         model.rights_loaded = true;
         *message = u"профиль повреждён";
         return false;
       },
       "профиль повреждён", false},
      {"file system error",
       [](source::SrcWorkspace&, ApplicationModel&, std::u16string*) -> bool {
         throw std::runtime_error("directory_iterator::directory_iterator 5");
       },
       "directory_iterator::directory_iterator 5", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SrcLoadSteps steps;
    steps.bind_rights = c.step;
    const ApplicationModel model = load_tree(tree, 1, steps);
    EXPECT_TRUE(model.indexable) << u8(model.status_text);
    EXPECT_EQ(model.rights_loaded, c.rights_loaded);
    if (std::string(c.message).empty()) {
      EXPECT_TRUE(model.diagnostics.empty()) << diagnostics_of(model);
      continue;
    }
    ASSERT_EQ(model.diagnostics.size(), 1u) << diagnostics_of(model);
    EXPECT_EQ(model.diagnostics[0].code, u"src-rights-unavailable");
    EXPECT_EQ(u8(model.diagnostics[0].message), c.message);
    EXPECT_EQ(model.diagnostics[0].location.resource, u"Src/Права");
  }
}

TEST(SrcModelLoader, AccountingStepFailureEndsTheLoad) {
  test::SrcTreeFixture tree;
  tree.put("ОбъектыМетаданных.txt", "1 Справочник.А\n");
  SrcLoadSteps steps;
  steps.read_accounting = [](source::SrcWorkspace&, ApplicationModel&, std::u16string*) {
    return false;
  };
  const ApplicationModel model = load_tree(tree, 1, steps);
  EXPECT_FALSE(model.indexable);
  EXPECT_EQ(u8(model.status_text), "Src: бухгалтерские метаданные не разрешены полностью");
}

TEST(SrcModelLoader, MissingObjectListKeepsTheWorkspaceReason) {
  test::SrcTreeFixture tree;
  source::SrcWorkspace workspace = tree.open();
  std::filesystem::remove(tree.root() / u"ОбъектыМетаданных.txt");
  const ApplicationModel model = load(workspace, 1);
  EXPECT_FALSE(model.indexable);
  EXPECT_FALSE(model.status_text.empty());
  source::SrcWorkspace closed;
  EXPECT_EQ(u8(load(closed, 1).status_text), "Src: ОбъектыМетаданных.txt не найден");
}

}  // namespace
}  // namespace pelmora77::application
