// The metadata texts of a small configuration compared with texts written by hand, the identity
// list and its conflicts, the small text rules, and the failures that stop a text.
#include "metadata/materializer/objects/metadata_texts.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

#include "metadata/materializer/candidate/candidate_set.h"
#include "metadata/materializer/names/metadata_identities.h"
#include "metadata/md/materializer_failure.h"

namespace pelmora77::configuration_materializer {
namespace {

using application::ApplicationModel;
using application::MetadataObject;
using application::MetadataParameter;

// The lines joined, each ended with CR LF.
std::u16string crlf_lines(std::initializer_list<const char16_t*> lines) {
  std::u16string text;
  for (const char16_t* line : lines) text += std::u16string(line) + u"\r\n";
  return text;
}

MetadataParameter texts_attribute(const char16_t* id, const char16_t* name, const char16_t* type) {
  MetadataParameter attribute;
  attribute.id = id;
  attribute.name = name;
  attribute.type_code = type;
  return attribute;
}

ApplicationModel texts_model() {
  ApplicationModel model;
  MetadataObject partners;
  partners.id = u"11";
  partners.kind = u"catalog";
  partners.name = u"Контрагенты";
  partners.synonym = u"Контрагенты фирмы";
  partners.level_count = 2;
  partners.code_length = 5;
  partners.description_length = 50;
  partners.edit_mode = 1;
  partners.main_presentation_text = u"ВидеНаименования";
  // A designation is written with the form's name, its identity in the object list, not its id.
  partners.choice_form_name = u"1104";
  partners.choice_form_identity = u"ФормаВыбора";
  MetadataParameter inn = texts_attribute(u"1102", u"ИНН", u"S");
  inn.length = 12;
  inn.selection = true;
  MetadataParameter hidden = texts_attribute(u"1103", u"Скрытый", u"S");
  hidden.table_part = true;
  partners.attributes = {inn, hidden};
  partners.form_designations.forms.push_back({u"1104", u"ФормаСписка", u"", {}});

  MetadataObject contracts;
  contracts.id = u"12";
  contracts.kind = u"catalog";
  contracts.name = u"Договоры";
  contracts.owner_id = u"11";
  contracts.code_series = true;
  contracts.catalog_auto_numbering = false;
  contracts.description_length = 25;
  contracts.code_is_text = false;
  contracts.one_form_for_item_and_group = true;
  contracts.unique_codes = false;
  contracts.groups_on_top = false;
  contracts.edit_mode = 0;

  MetadataObject invoice;
  invoice.id = u"30";
  invoice.kind = u"document";
  invoice.name = u"Накладная";
  invoice.comment = u"Приход";
  invoice.number_length = 10;
  invoice.number_is_text = true;
  invoice.number_periodicity = 3;
  invoice.unique_number_control = true;
  invoice.posting_allowed = true;
  invoice.bookkeeping = true;
  invoice.journal_reference = u"40";
  invoice.numberer_declared = true;
  invoice.numberer_name = u"Основной";
  invoice.basis_links.push_back({u"Документ.Счёт", u"", {}});
  invoice.operation_creation_mode = 2;
  MetadataParameter partner = texts_attribute(u"3001", u"Контрагент", u"B");
  partner.reference_kind = u"catalog";
  partner.reference_target = u"11";
  MetadataParameter amount = texts_attribute(u"3002", u"Сумма", u"N");
  amount.length = 15;
  amount.precision = 2;
  amount.non_negative = true;
  amount.digit_grouping = true;
  amount.column_total = true;
  amount.table_part = true;
  invoice.attributes = {partner, amount};

  MetadataObject journal;
  journal.id = u"40";
  journal.kind = u"journal";
  journal.name = u"Накладные";
  journal.choice_form_name = u"4002";
  journal.choice_form_identity = u"ФормаВыбора";
  MetadataParameter column_attribute = texts_attribute(u"401", u"Контрагент", u"B");
  column_attribute.reference_kind = u"catalog";
  column_attribute.reference_target = u"11";
  journal.attributes = {column_attribute};
  journal.form_designations.forms.push_back({u"4001", u"ФормаСписка", u"", {}});

  MetadataObject report;
  report.id = u"60";
  report.kind = u"report";
  report.name = u"Остатки";

  model.objects = {partners, contracts, invoice, journal, report};

  application::JournalDefinition definition;
  definition.id = u"40";
  definition.member_document_ids = {u"30", u"30"};
  application::JournalColumnDefinition by_partner;
  by_partner.id = u"401";
  by_partner.name = u"Контрагент";
  application::JournalColumnSource source;
  source.document_id = u"30";
  source.field_name = u"Контрагент";
  by_partner.sources.push_back(source);
  application::JournalColumnDefinition dated;
  dated.id = u"402";
  dated.name = u"Дата2";
  dated.display_name = u"Дата документа";
  definition.columns = {by_partner, dated};
  model.journals.push_back(definition);

  application::EnumerationDefinition status;
  status.id = u"50";
  status.name = u"Статус";
  status.synonym = u"Статус договора";
  status.values.push_back({u"51", u"Действует", u"", u"", u"Действующий", {}});
  status.values.push_back({u"52", u"Закрыт", u"", u"", u"", {}});
  model.enumerations.push_back(status);

  application::ConstantDefinition rate;
  rate.id = u"20";
  rate.name = u"Ставка";
  rate.type_code = u"N";
  rate.length = 5;
  rate.precision = 2;
  rate.periodic = true;
  rate.distribution_area = u"Везде";
  model.constants.push_back(rate);

  application::NumbererDefinition numberer;
  numberer.id = u"960";
  numberer.name = u"Основной";
  numberer.number_length = 8;
  numberer.periodicity = u"В пределах года";
  numberer.auto_numbering = true;
  numberer.unique_check = true;
  model.numberers.push_back(numberer);

  application::SelectionCriterionDefinition graph;
  graph.id = u"950";
  graph.name = u"ПоКонтрагенту";
  graph.type = u"B";
  graph.filter_empty_values = true;
  graph.references.push_back({u"Документ.Накладная.Контрагент", u"", {}});
  model.selection_criteria.push_back(graph);

  model.task.identifier = u"Торговля";
  model.task.rounding_declared = true;
  model.task.round_half_up = true;

  application::AccountingIdentity chart;
  chart.id = u"100";
  chart.identity = u"Бухгалтерия.ПланСчетов.Основной";
  model.accounting.identities.push_back(chart);
  return model;
}

AccountingSource texts_accounting() {
  AccountingSource source;
  source.plans.push_back({{u"100", u"Основной", u"", u"", u"", u""}, {}});
  source.subconto_kinds.push_back(
      {u"80", u"Контрагенты", u"", u"", u"B", u"0", u"0", u"0", u"0", u"0", u"0", u"0", u"0"});
  return source;
}

std::map<std::u16string, std::u16string> planned_texts(const ApplicationModel& model) {
  std::map<std::u16string, std::u16string> texts;
  for (const auto& file : plan_metadata_texts(model, model.objects, texts_accounting())) {
    texts[file.relpath] = file.text;
  }
  return texts;
}

TEST(MetadataTexts, ObjectDescriptionsMatchTheHandWrittenTexts) {
  const ApplicationModel model = texts_model();
  const auto texts = planned_texts(model);
  const std::pair<const char16_t*, std::u16string> expected[] = {
      {u"Справочники\\Контрагенты\\Структура.mdp",
       crlf_lines({u"Контрагенты: ",
                   u"{",
                   u"\tСиноним: \"Контрагенты фирмы\"",
                   u"\tКоличество уровней: 2",
                   u"\tСерии кодов: Во всём справочнике",
                   u"\tАвтонумерация: Да",
                   u"\tДлина кода: 5",
                   u"\tДлина наименования: 50",
                   u"\tТип кода: Текстовый",
                   u"\tОдна форма для элемента и группы: Нет",
                   u"\tУникальность кодов: Да",
                   u"\tГруппы сверху: Да",
                   u"\tСпособ редактирования: В диалоге",
                   u"\tОсновное представление: ВидеНаименования",
                   u"\tФорма для выбора: Справочник.Контрагенты.Form.ФормаВыбора",
                   u"\tАтрибуты: ",
                   u"\t{",
                   u"\t\tИНН: ",
                   u"\t\t{",
                   u"\t\t\tТип: Строка",
                   u"\t\t\tДлина: 12",
                   u"\t\t\tОтбор: Да",
                   u"\t\t}",
                   u"\t}",
                   u"\tФормы списка: ",
                   u"\t{",
                   u"\t\tФормаСписка: ",
                   u"\t\t{",
                   u"\t\t}",
                   u"\t}",
                   u"}"})},
      {u"Справочники\\Договоры\\Структура.mdp",
       crlf_lines({u"Договоры: ", u"{", u"\tВладелец: Справочник.Контрагенты",
                   u"\tСерии кодов: В пределах подчинения", u"\tАвтонумерация: Нет",
                   u"\tДлина наименования: 25", u"\tТип кода: Числовой",
                   u"\tОдна форма для элемента и группы: Да", u"\tУникальность кодов: Нет",
                   u"\tГруппы сверху: Нет", u"\tСпособ редактирования: В списке", u"}"})},
      {u"Документы\\Накладная\\Структура.mdp",
       crlf_lines({u"Накладная: ",
                   u"{",
                   u"\tКомментарий: \"Приход\"",
                   u"\tДлина номера: 10",
                   u"\tТип номера: Текстовый",
                   u"\tПериодичность: В пределах месяца",
                   u"\tАвтоматическая нумерация: Да",
                   u"\tКонтроль уникальности номеров: Да",
                   u"\tАвтонумерация строк: Нет",
                   u"\tАвтоудаление движений: Нет",
                   u"\tРедактировать операцию: Нет",
                   u"\tРазрешить проведение: Да",
                   u"\tБухгалтерский учёт: Да",
                   u"\tЖурнал документов: Журнал.Накладные",
                   u"\tНумератор: Нумератор.Основной",
                   u"\tОснование для любого: Нет",
                   u"\tЯвляется основанием для: ",
                   u"\t{",
                   u"\t\tСсылки: ",
                   u"\t\t{",
                   u"\t\t\tДокумент.Счёт",
                   u"\t\t}",
                   u"\t}",
                   u"\tСоздавать операцию: Выборочно",
                   u"\tАтрибуты шапки: ",
                   u"\t{",
                   u"\t\tКонтрагент: ",
                   u"\t\t{",
                   u"\t\t\tТип: Справочник",
                   u"\t\t\tАгрегатный тип: Справочник.Контрагенты",
                   u"\t\t}",
                   u"\t}",
                   u"\tАтрибуты табличной части: ",
                   u"\t{",
                   u"\t\tСумма: ",
                   u"\t\t{",
                   u"\t\t\tТип: Число",
                   u"\t\t\tДлина: 15",
                   u"\t\t\tТочность: 2",
                   u"\t\t\tНеотрицательный: Да",
                   u"\t\t\tРазделять триады: Да",
                   u"\t\t\tИтог по колонке: Да",
                   u"\t\t}",
                   u"\t}",
                   u"}"})},
      {u"ЖурналыДокументов\\Накладные\\Структура.mdp",
       crlf_lines({u"Накладные: ",
                   u"{",
                   u"\tЖурнал общий: Нет",
                   u"\tФорма выбора: Журнал.Накладные.Form.ФормаВыбора",
                   u"\tПоля журнала: ",
                   u"\t{",
                   u"\t\tКонтрагент: ",
                   u"\t\t{",
                   u"\t\t\tТип: Справочник",
                   u"\t\t\tАгрегатный тип: Справочник.Контрагенты",
                   u"\t\t\tПоля документов: ",
                   u"\t\t\t{",
                   u"\t\t\t\tДокумент.Накладная.Контрагент",
                   u"\t\t\t}",
                   u"\t\t}",
                   u"\t\tДата2: ",
                   u"\t\t{",
                   u"\t\t\tСиноним: \"Дата документа\"",
                   u"\t\t}",
                   u"\t}",
                   u"\tСостав документов: ",
                   u"\t{",
                   u"\t\tДокумент.Накладная",
                   u"\t}",
                   u"\tФормы списка: ",
                   u"\t{",
                   u"\t\tФормаСписка: ",
                   u"\t\t{",
                   u"\t\t}",
                   u"\t}",
                   u"}"})},
      {u"Отчеты\\Остатки\\Структура.mdp", crlf_lines({u"Остатки: ", u"{", u"}"})},
  };
  for (const auto& [path, text] : expected) {
    SCOPED_TRACE(std::u16string(path).size());
    ASSERT_EQ(texts.count(path), 1u);
    EXPECT_EQ(texts.at(path), text);
  }
}

TEST(MetadataTexts, SharedDescriptionsMatchTheHandWrittenTexts) {
  const auto texts = planned_texts(texts_model());
  const std::pair<const char16_t*, std::u16string> expected[] = {
      {u"Константы\\Константы.mdp",
       crlf_lines({u"Константы: ", u"{", u"\tСтавка: ", u"\t{", u"\t\tТип: Число", u"\t\tДлина: 5",
                   u"\t\tТочность: 2", u"\t\tПериодическая: Да", u"\t\tПараметры миграции: ",
                   u"\t\t{", u"\t\t\tОбласть распространения: Везде", u"\t\t}", u"\t}", u"}"})},
      {u"Перечисления\\Перечисления.mdp",
       crlf_lines({u"Перечисления: ", u"{", u"\tСтатус: ", u"\t{",
                   u"\t\tСиноним: \"Статус договора\"", u"\t\tЗначения перечисления: ", u"\t\t{",
                   u"\t\t\tДействует: ", u"\t\t\t{", u"\t\t\t\tПредставление: \"Действующий\"",
                   u"\t\t\t}", u"\t\t\tЗакрыт: ", u"\t\t\t{", u"\t\t\t}", u"\t\t}", u"\t}", u"}"})},
      {u"ОписаниеКонфигурации.mdp",
       crlf_lines({u"Описание задачи: ", u"{", u"\t{", u"\t\tИдентификатор: \"Торговля\"",
                   u"\t\tСпособ округления: Округлять 1.5 до 2", u"\t}", u"}"})},
      {u"Нумераторы\\Нумераторы.mdp",
       crlf_lines({u"Нумераторы: ", u"{", u"\tОсновной: ", u"\t{", u"\t\tДлина номера: 8",
                   u"\t\tПериодичность: В пределах года", u"\t\tТип номера: Числовой",
                   u"\t\tАвтонумерация: Да", u"\t\tКонтроль уникальности: Да", u"\t}", u"}"})},
      {u"ГрафыОтбораДокументов\\ГрафыОтбораДокументов.mdp",
       crlf_lines({u"Графы отбора: ", u"{", u"\tПоКонтрагенту: ", u"\t{", u"\t\tТип: Справочник",
                   u"\t\tОтбор пустых значений: Да", u"\t\tСсылки: ", u"\t\t{",
                   u"\t\t\tДокумент.Накладная.Контрагент: 1", u"\t\t}", u"\t}", u"}"})},
      {u"ОбъектыМетаданных.txt", crlf_lines({u"         1\tЗадача",
                                             u"        11\tСправочник.Контрагенты",
                                             u"      1102\tСправочник.Контрагенты.ИНН",
                                             u"      1103\tСправочник.Контрагенты.Скрытый",
                                             u"      1104\tСправочник.Контрагенты.Form.ФормаСписка",
                                             u"        12\tСправочник.Договоры",
                                             u"        30\tДокумент.Накладная",
                                             u"      3001\tДокумент.Накладная.Контрагент",
                                             u"      3002\tДокумент.Накладная.Сумма",
                                             u"        40\tЖурнал.Накладные",
                                             u"       401\tЖурнал.Накладные.Контрагент",
                                             u"       402\tЖурнал.Накладные.Дата2",
                                             u"      4001\tЖурнал.Накладные.Form.ФормаСписка",
                                             u"        60\tОтчет.Остатки",
                                             u"       960\tНумератор.Основной",
                                             u"       950\tГрафаОтбора.ПоКонтрагенту",
                                             u"        20\tКонстанта.Ставка",
                                             u"        50\tПеречисление.Статус",
                                             u"        51\tПеречисление.Статус.Действует",
                                             u"        52\tПеречисление.Статус.Закрыт",
                                             u"       100\tБухгалтерия.ПланСчетов.Основной",
                                             u"         7\tБухгалтерия.Операция.ФормаСписка",
                                             u"        80\tБухгалтерия.ВидСубконто.Контрагенты"})},
  };
  for (const auto& [path, text] : expected) {
    ASSERT_EQ(texts.count(path), 1u);
    EXPECT_EQ(texts.at(path), text);
  }
  // No common document fields: no file for them.
  EXPECT_EQ(texts.count(u"ОбщиеПоляДокументов\\ОбщиеПоляДокументов.mdp"), 0u);
}

TEST(MetadataTexts, EmptyConfigurationStillHasItsFixedFiles) {
  const ApplicationModel model;
  const auto files = plan_metadata_texts(model, {}, AccountingSource{});
  std::vector<std::u16string> paths;
  for (const auto& file : files) paths.push_back(file.relpath);
  EXPECT_EQ(paths, (std::vector<std::u16string>{
                       u"ОбъектыМетаданных.txt", u"Константы\\Константы.mdp",
                       u"Перечисления\\Перечисления.mdp", u"ОписаниеКонфигурации.mdp"}));
  EXPECT_EQ(files[2].text, crlf_lines({u"Перечисления: ", u"{", u"}"}));
  EXPECT_EQ(files[1].text, crlf_lines({u"Константы: ", u"{", u"}"}));
}

TEST(MetadataTexts, ExportAddsWindows1251FilesWithTheirProvenance) {
  const ApplicationModel model = texts_model();
  CandidateSet set;
  export_metadata_texts(model, model.objects, texts_accounting(), set);
  ASSERT_FALSE(set.files.empty());
  const PlannedFile& identities = set.files.front();
  EXPECT_EQ(identities.relpath, u"ОбъектыМетаданных.txt");
  EXPECT_EQ(identities.kind, u"metadata-identities");
  EXPECT_EQ(identities.source_stream, u"Metadata/Main MetaData Stream");
  EXPECT_EQ(identities.transformation, u"mms-identities-v1");
  // "         1\tЗадача\r\n": "З" is 0xC7 in Windows-1251.
  ASSERT_GE(identities.bytes.size(), 13u);
  EXPECT_EQ(identities.bytes[9], '1');
  EXPECT_EQ(identities.bytes[10], '\t');
  EXPECT_EQ(identities.bytes[11], 0xC7);
  bool catalog_seen = false;
  for (const PlannedFile& file : set.files) {
    if (file.relpath != u"Справочники\\Договоры\\Структура.mdp") continue;
    catalog_seen = true;
    EXPECT_EQ(file.kind, u"metadata-object");
    EXPECT_EQ(file.transformation, u"mms-object-v1");
  }
  EXPECT_TRUE(catalog_seen);
}

TEST(MetadataTexts, UnsafeObjectNameIsRefused) {
  ApplicationModel model = texts_model();
  model.objects[4].name = u"Отчёт?";
  CandidateSet set;
  try {
    export_metadata_texts(model, model.objects, texts_accounting(), set);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code, u"canonical_name_unsafe");
  }
}

TEST(MetadataTexts, SmallTextRules) {
  EXPECT_EQ(quote_text(u"a\"b\r\nc"), u"\"a\"\"b\\nc\"");
  // A lone CR would break the tree's line rule.
  EXPECT_EQ(quote_text(u"x\\y\nz\r"), u"\"x\\\\y\\nz \"");
  EXPECT_EQ(yes_no_text(true), u"Да");
  EXPECT_EQ(yes_no_text(false), u"Нет");
  const std::pair<const char16_t*, const char16_t*> types[] = {
      {u"S", u"Строка"},        {u"T", u"Счет"},           {u"K", u"ВидСубконто"},
      {u"", u"Неопределенный"}, {u"U", u"Неопределенный"}, {u"Z", u"Z"}};
  for (const auto& [code, name] : types) EXPECT_EQ(type_name_text(code), name);
}

TEST(MetadataTexts, CatalogCodeLengthLine) {
  ApplicationModel model = texts_model();
  MetadataObject catalog = model.objects[1];
  catalog.owner_id.clear();
  catalog.code_length = -1;
  EXPECT_EQ(describe_metadata_object(catalog, model).find(u"Длина кода"), std::u16string::npos);
  catalog.code_length = 0;
  EXPECT_NE(describe_metadata_object(catalog, model).find(u"\tДлина кода: 0\r\n"),
            std::u16string::npos);
}

TEST(MetadataTexts, JournalOfAllDocumentsListsEveryDocumentOnce) {
  ApplicationModel model = texts_model();
  MetadataObject second = model.objects[2];
  second.id = u"29";
  second.name = u"Счёт";
  second.journal_reference.clear();
  model.objects.push_back(second);
  model.journals[0].includes_all_documents = true;
  model.journals[0].member_document_ids = {u"99"};  // ignored when all documents are members
  const std::u16string text = describe_metadata_object(model.objects[3], model);
  EXPECT_NE(text.find(u"\tСостав документов: "
                      u"\r\n\t{\r\n\t\tДокумент.Счёт\r\n\t\tДокумент.Накладная\r\n\t}\r\n"),
            std::u16string::npos);
}

TEST(MetadataTexts, AttributeBlockWithSubcontoSettings) {
  ApplicationModel model = texts_model();
  const MetadataParameter attribute = texts_attribute(u"80", u"Контрагенты", u"B");
  application::SubcontoKindDefinition kind;
  kind.non_negative = true;
  kind.quick_choice = true;
  kind.price_field = field::LogicalFieldRef::attribute_field(u"1102");
  application::AccountingFieldBinding row;
  row.field_ref = field::LogicalFieldRef::standard_field(2);
  row.title = u"Имя";
  row.new_line = 1;
  kind.field_bindings.push_back(row);
  std::u16string text;
  describe_attribute(text, attribute, 0, false, &model, &kind, nullptr);
  EXPECT_EQ(text, crlf_lines({u"Контрагенты: ", u"{", u"\tТип: Справочник",
                              u"\tНеотрицательный: Да", u"\tБыстрый выбор: Да",
                              u"\tВвод пустых субконто: Нет", u"\tЦена: Справочник.Контрагенты.ИНН",
                              u"\tПредставление субконто: ", u"\t{", u"\t\tПредставление: ",
                              u"\t\t{", u"\t\t\tПоле: -2569", u"\t\t\tЗаголовок: \"Имя\"",
                              u"\t\t\tС новой строки: Да", u"\t\t}", u"\t}", u"}"}));
}

TEST(MetadataTexts, DamagedModelsStopTheTexts) {
  struct Case {
    const char* name;
    std::function<void(ApplicationModel&)> damage;
    std::u16string code;
    std::u16string message;
  };
  const Case cases[] = {
      {"owner is no catalog", [](ApplicationModel& m) { m.objects[1].owner_id = u"30"; },
       u"md_catalog_owner_projection_incomplete", u"Catalog owner cannot be projected: 12/30"},
      {"edit mode 3", [](ApplicationModel& m) { m.objects[1].edit_mode = 3; },
       u"md_catalog_edit_mode_invalid", u"12"},
      {"periodicity 5", [](ApplicationModel& m) { m.objects[2].number_periodicity = 5; },
       u"md_document_number_period_invalid", u"30"},
      {"main journal missing", [](ApplicationModel& m) { m.objects[2].journal_reference = u"41"; },
       u"md_primary_journal_unresolved", u"30"},
      {"column of an unknown document",
       [](ApplicationModel& m) { m.journals[0].columns[0].sources[0].document_id = u"31"; },
       u"md_journal_projection_incomplete",
       u"Journal field mapping cannot be projected: 40/401/31"},
      {"column without attribute name",
       [](ApplicationModel& m) { m.journals[0].columns[0].sources[0].field_name.clear(); },
       u"md_journal_projection_incomplete",
       u"Journal field mapping cannot be projected: 40/401/30"},
      {"member that is no document",
       [](ApplicationModel& m) { m.journals[0].member_document_ids.push_back(u"11"); },
       u"md_journal_projection_incomplete", u"Journal member cannot be projected: 40/11"},
      {"identifier with two names", [](ApplicationModel& m) { m.constants[0].id = u"11"; },
       u"metadata_identity_conflict",
       u"Duplicate metadata ID 11;existing_class=catalog;existing_depth=1;incoming_class=constant;"
       u"incoming_depth=1"},
      {"name with two identifiers",
       [](ApplicationModel& m) { m.objects[2].attributes[1].name = u"Контрагент"; },
       u"metadata_identity_conflict",
       u"Duplicate metadata identity;existing_id=3001;incoming_id=3002"},
      {"padded id of the task", [](ApplicationModel& m) { m.constants[0].id = u"0000000001"; },
       u"metadata_identity_conflict",
       u"Duplicate metadata ID 0000000001;existing_class=task;existing_depth=0;"
       u"incoming_class=constant;incoming_depth=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ApplicationModel model = texts_model();
    c.damage(model);
    try {
      plan_metadata_texts(model, model.objects, texts_accounting());
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code, c.code);
      EXPECT_EQ(failure.message, c.message);
    }
  }
}

TEST(MetadataIdentities, IdentifierTexts) {
  struct Case {
    const char16_t* text;
    const char16_t* message;  // null: accepted
    uint32_t value;
  };
  const Case cases[] = {
      {u"4294967295", nullptr, 4294967295u},
      {u"0000000001", nullptr, 1},
      {u"4294967296", u"Metadata ID is out of range: 4294967296", 0},
      {u"", u"Metadata ID is not decimal: ", 0},
      {u"12a", u"Metadata ID is not decimal: 12a", 0},
      {u"-1", u"Metadata ID is not decimal: -1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::u16string(c.text).size());
    if (c.message == nullptr) {
      EXPECT_EQ(parse_metadata_id(c.text), c.value);
      continue;
    }
    try {
      parse_metadata_id(c.text);
      ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code, u"metadata_identity_invalid");
      EXPECT_EQ(failure.message, c.message);
    }
  }
}

TEST(MetadataIdentities, SameIdentityTwiceWritesOneLine) {
  IdentityLedger ledger;
  ledger.record_identity(u"5", u"Бухгалтерия.Валюта");
  ledger.record_identity(u"5", u"Бухгалтерия.Валюта");
  EXPECT_EQ(ledger.list.size(), 1u);
  EXPECT_EQ(identity_class(u"Бухгалтерия.Валюта"), u"accounting-or-unknown");
  EXPECT_EQ(identity_class(u"ВидСубконто"), u"subconto");
}

TEST(MetadataIdentities, NumericMapSkipsIdentifiersThatAreNoNumbers) {
  ApplicationModel model = texts_model();
  model.objects[4].id = u"x60";
  const auto map = build_numeric_identity_map(model);
  EXPECT_EQ(map.at(1104), u"Справочник.Контрагенты.Form.ФормаСписка");
  EXPECT_EQ(map.at(100), u"Бухгалтерия.ПланСчетов.Основной");
  EXPECT_EQ(map.count(60), 0u);
  EXPECT_EQ(map.at(51), u"Перечисление.Статус.Действует");
}

}  // namespace
}  // namespace pelmora77::configuration_materializer
