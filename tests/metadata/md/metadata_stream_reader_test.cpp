// The fixture configuration read from its main metadata text into the model, field by field,
// plus the guards and malformed-line rules of the reader.
#include "metadata/md/metadata_stream_reader.h"

#include <gtest/gtest.h>

#include "metadata/model/accounting_settings.h"
#include "metadata/model/metadata_universe.h"
#include "tests/metadata/md/metadata_fixture.h"

namespace pelmora77::application {
namespace {

using test::kFixtureStream;
using test::metadata_fixture_text;

MetadataStreamText fixture_source(std::u16string text = metadata_fixture_text()) {
  MetadataStreamText source;
  source.name = kFixtureStream;
  source.text = std::move(text);
  return source;
}

ApplicationModel load_fixture() {
  const MetadataStreamText source = fixture_source();
  ApplicationModel model = parse_main_metadata_stream(source);
  read_accounting_settings(model, source);
  return model;
}

int32_t offset_of(const std::u16string& needle) {
  const size_t found = metadata_fixture_text().find(needle);
  EXPECT_NE(found, std::u16string::npos);
  return static_cast<int32_t>(found);
}

std::string codes(const ApplicationModel& model) {
  std::string all;
  for (const ModelDiagnostic& d : model.diagnostics) {
    for (char16_t c : d.code) all.push_back(static_cast<char>(c));
    all += ' ';
  }
  return all;
}

TEST(MetadataStreamReader, FixtureLoadsWithoutDiagnostics) {
  const ApplicationModel model = load_fixture();
  EXPECT_EQ(codes(model), "");
  EXPECT_TRUE(model.indexable);
  EXPECT_TRUE(model.status_text.empty());
  EXPECT_TRUE(model.constants_loaded);
  EXPECT_TRUE(model.journals_recognised);
  EXPECT_TRUE(model.links_read);
  EXPECT_TRUE(model.numberers_read);
  ASSERT_EQ(model.objects.size(), 7u);
  const char16_t* ids[] = {u"11", u"12", u"30", u"31", u"40", u"60", u"70"};
  const char16_t* kinds[] = {u"catalog", u"catalog", u"document",  u"document",
                             u"journal", u"report",  u"processing"};
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(model.objects[i].id, ids[i]);
    EXPECT_EQ(model.objects[i].kind, kinds[i]);
  }
}

TEST(MetadataStreamReader, CatalogWithAttributesAndForms) {
  const ApplicationModel model = load_fixture();
  const std::u16string stream = kFixtureStream;
  MetadataObject expected;
  expected.id = u"11";
  expected.kind = u"catalog";
  expected.name = u"Контрагенты";
  expected.presentation = u"Контрагенты";
  expected.synonym = u"Контрагенты";
  expected.level_count = 1;
  expected.presentation_field = u"DESCR";
  expected.main_presentation_text = u"В виде наименования";
  expected.code_length = 5;
  expected.description_length = 50;
  expected.code_is_text = true;
  expected.edit_mode = 2;
  expected.unique_codes = true;
  expected.groups_on_top = true;
  expected.main_form_id = u"1101";
  expected.main_form_name = u"1101";
  expected.main_form_identity = u"ФормаЭлемента";
  expected.choice_form_name = u"1103";
  expected.choice_form_identity = u"ФормаСписка";
  expected.location = {stream, offset_of(u"{\"11\",\"Контрагенты\"")};
  FormDesignationSet& set = expected.form_designations;
  set.kind = u"catalog";
  set.object_name = u"11";
  set.authority = u"MD";
  set.designation_key = model.objects[0].form_designations.designation_key;
  set.forms = {
      {u"1101", u"ФормаЭлемента", u"1101", {stream, offset_of(u"{\"1101\",\"ФормаЭлемента\"")}},
      {u"1103", u"ФормаСписка", u"1103", {stream, offset_of(u"{\"1103\",\"ФормаСписка\"")}}};
  set.main_form = {
      FormDesignationState::bound, u"1101", u"1101", {stream, offset_of(u"\"1101\",\"0\",\"1\"")}};
  set.choice_form = {
      FormDesignationState::bound, u"1103", u"1103", {stream, offset_of(u"\"1103\",\"1101\"")}};
  MetadataParameter inn;
  inn.id = u"1102";
  inn.name = inn.alias = u"ИНН";
  inn.title = inn.synonym = u"ИНН";
  inn.type_code = u"S";
  inn.length = 12;
  inn.for_item = true;
  inn.sorting = true;
  inn.selection = true;
  inn.location = {stream, offset_of(u"{\"1102\"")};
  expected.attributes = {inn};
  EXPECT_EQ(set.designation_key.rfind(u"MD:" + stream + u":", 0), 0u);
  EXPECT_TRUE(model.objects[0] == expected);
  EXPECT_EQ(model.objects[0].attributes.front(), inn);
  EXPECT_EQ(model.objects[0].form_designations.main_form, set.main_form);
  EXPECT_EQ(model.objects[0].form_designations.choice_form, set.choice_form);
  EXPECT_EQ(model.objects[0].location, expected.location);
}

TEST(MetadataStreamReader, SubordinateCatalogAndEnumerationAttribute) {
  const ApplicationModel model = load_fixture();
  const MetadataObject& contracts = model.objects[1];
  EXPECT_EQ(contracts.owner_id, u"11");
  EXPECT_EQ(contracts.owner_kind, u"catalog");
  EXPECT_EQ(contracts.owner_name, u"Контрагенты");
  EXPECT_EQ(contracts.level_count, 2);
  EXPECT_TRUE(contracts.hierarchical);
  EXPECT_EQ(contracts.presentation, u"Договоры контрагентов");
  EXPECT_EQ(contracts.presentation_field, u"CODE");
  EXPECT_EQ(contracts.main_presentation_text, u"В виде кода");
  EXPECT_FALSE(contracts.groups_on_top);
  EXPECT_EQ(contracts.edit_mode, 1);
  EXPECT_EQ(contracts.main_form_id, u"12");  // no form entry: its own id
  EXPECT_EQ(contracts.form_designations.main_form.state, FormDesignationState::unassigned);
  ASSERT_EQ(contracts.attributes.size(), 1u);
  const MetadataParameter& status = contracts.attributes[0];
  EXPECT_EQ(status.reference_kind, u"enumeration");
  EXPECT_EQ(status.reference_target, u"50");
  EXPECT_TRUE(status.reference_resolved);
  EXPECT_TRUE(status.periodic);
  EXPECT_FALSE(status.column_total);
}

TEST(MetadataStreamReader, DocumentsWithHeaderTableAndTraits) {
  const ApplicationModel model = load_fixture();
  const MetadataObject& receipt = model.objects[2];
  EXPECT_EQ(receipt.name, u"ПриходнаяНакладная");
  EXPECT_EQ(receipt.presentation, u"Приходная накладная");
  EXPECT_EQ(receipt.main_form_id, u"3003");
  ASSERT_EQ(receipt.attributes.size(), 2u);
  EXPECT_FALSE(receipt.attributes[0].table_part);
  EXPECT_TRUE(receipt.attributes[0].reference_resolved);
  EXPECT_TRUE(receipt.attributes[1].table_part);
  EXPECT_TRUE(receipt.attributes[1].column_total);
  EXPECT_FALSE(receipt.attributes[1].periodic);
  EXPECT_EQ(receipt.attributes[1].length, 15);
  EXPECT_EQ(receipt.attributes[1].precision, 2);
  EXPECT_TRUE(receipt.traits_read);
  EXPECT_EQ(receipt.number_length, 10);
  EXPECT_EQ(receipt.number_periodicity, 3);
  EXPECT_TRUE(receipt.number_is_text);
  EXPECT_TRUE(receipt.auto_numbering);
  EXPECT_EQ(receipt.journal_reference, u"40");
  EXPECT_TRUE(receipt.journal_resolved);
  EXPECT_TRUE(receipt.unique_number_control);
  EXPECT_TRUE(receipt.numberer_declared);
  EXPECT_EQ(receipt.numberer_id, u"960");
  EXPECT_EQ(receipt.numberer_name, u"ОсновнойНумератор");
  EXPECT_TRUE(receipt.numberer_resolved);
  EXPECT_TRUE(receipt.operational_accounting);
  EXPECT_FALSE(receipt.calculation);
  EXPECT_TRUE(receipt.bookkeeping);
  EXPECT_TRUE(receipt.basis_list_complete);
  EXPECT_TRUE(receipt.basis_links.empty());
  EXPECT_EQ(receipt.operation_creation_mode, 1);
  EXPECT_TRUE(receipt.auto_line_numbering);
  EXPECT_TRUE(receipt.auto_delete_movements);
  EXPECT_TRUE(receipt.posting_allowed);

  const MetadataObject& sale = model.objects[3];
  EXPECT_EQ(sale.presentation, u"РасходнаяНакладная");
  EXPECT_FALSE(sale.auto_numbering);
  EXPECT_FALSE(sale.number_is_text);
  EXPECT_TRUE(sale.journal_reference.empty());
  EXPECT_TRUE(sale.journal_resolved);
  EXPECT_TRUE(sale.basis_for_any);
  EXPECT_EQ(sale.operation_creation_mode, 3);
  ASSERT_EQ(sale.basis_links.size(), 1u);
  EXPECT_EQ(sale.basis_links[0].link_text, u"Документ.ПриходнаяНакладная");
  EXPECT_EQ(sale.basis_links[0].target_identity, u"30");
  EXPECT_TRUE(sale.numberer_id.empty());
}

TEST(MetadataStreamReader, JournalWithColumnsMembersAndForms) {
  const ApplicationModel model = load_fixture();
  const MetadataObject& journal_object = model.objects[4];
  EXPECT_EQ(journal_object.main_form_name, u"4001");
  EXPECT_EQ(journal_object.choice_form_name, u"4002");
  ASSERT_EQ(journal_object.attributes.size(), 1u);
  EXPECT_EQ(journal_object.attributes[0].id, u"401");
  EXPECT_EQ(journal_object.attributes[0].type_code, u"U");

  ASSERT_EQ(model.journals.size(), 1u);
  const JournalDefinition& journal = model.journals[0];
  EXPECT_EQ(journal.id, u"40");
  EXPECT_EQ(journal.display_name, u"Журнал накладных");
  EXPECT_EQ(journal.form_name, u"4001");
  EXPECT_FALSE(journal.is_common);
  EXPECT_TRUE(journal.membership_resolved);
  EXPECT_TRUE(journal.columns_resolved);
  EXPECT_EQ(journal.member_document_ids, (std::vector<std::u16string>{u"30", u"31"}));
  ASSERT_EQ(journal.columns.size(), 1u);
  const JournalColumnDefinition& column = journal.columns[0];
  ASSERT_EQ(column.sources.size(), 2u);
  EXPECT_EQ(column.sources[0].document_id, u"30");
  EXPECT_EQ(column.sources[1].field_name, u"Покупатель");
  EXPECT_EQ(column.sources[1].field_ref, field::LogicalFieldRef::attribute_field(u"3101"));
  ASSERT_EQ(journal.general_fields.size(), 1u);
  EXPECT_EQ(journal.general_fields[0].name, u"Фирма");
  EXPECT_EQ(journal.find_column(u"Фир_ма"), &journal.general_fields[0]);
  EXPECT_EQ(journal.find_column(u"КОНТР_АГЕНТ"), nullptr);  // Cyrillic case is not folded
  EXPECT_EQ(journal.find_column(u" 40-1 "), &column);
}

TEST(MetadataStreamReader, ConstantsEnumerationsNumberersCriteria) {
  const ApplicationModel model = load_fixture();
  ASSERT_EQ(model.constants.size(), 2u);
  EXPECT_EQ(model.constants[0].reference_kind, u"catalog");
  EXPECT_TRUE(model.constants[0].reference_resolved);
  EXPECT_EQ(model.constants[0].aggregate_type, u"11");
  EXPECT_EQ(model.constants[0].distribution_area, u"Место создания и центр");
  EXPECT_EQ(model.constants[1].presentation, u"СтавкаНДС");
  EXPECT_TRUE(model.constants[1].periodic);
  EXPECT_TRUE(model.constants[1].non_negative);
  EXPECT_EQ(model.constants[1].precision, 2);

  ASSERT_EQ(model.enumerations.size(), 1u);
  const EnumerationDefinition& status = model.enumerations[0];
  EXPECT_EQ(status.presentation, u"Статус договора");
  ASSERT_EQ(status.values.size(), 2u);
  EXPECT_EQ(status.values[1].presentation, u"Закрытый");
  EXPECT_EQ(model.enumeration_value_text(u"СтатусДоговора", u"1"), u"Закрытый");

  ASSERT_EQ(model.common_attributes.size(), 1u);
  EXPECT_TRUE(model.common_attributes[0].selection);
  EXPECT_TRUE(model.common_attributes[0].reference_resolved);

  ASSERT_EQ(model.numberers.size(), 1u);
  EXPECT_EQ(model.numberers[0].periodicity, u"В пределах квартала");
  EXPECT_EQ(model.numberers[0].number_length, 8);
  EXPECT_TRUE(model.numberers[0].is_text_number);
  EXPECT_TRUE(model.numberers[0].auto_numbering);
  EXPECT_TRUE(model.numberers[0].unique_check);

  ASSERT_EQ(model.selection_criteria.size(), 1u);
  const SelectionCriterionDefinition& criterion = model.selection_criteria[0];
  EXPECT_TRUE(criterion.filter_empty_values);
  EXPECT_EQ(criterion.aggregate_type, u"11");
  ASSERT_EQ(criterion.references.size(), 2u);
  EXPECT_EQ(criterion.references[0].target, u"Справочник.Контрагенты");
  EXPECT_EQ(criterion.references[1].target, u"Документ.РасходнаяНакладная.Покупатель");
}

TEST(MetadataStreamReader, AccountingPart) {
  const ApplicationModel model = load_fixture();
  const AccountingDefinition& accounting = model.accounting;
  const auto parameter = [&](const std::u16string& name) -> const AccountingParameter* {
    for (const AccountingParameter& p : accounting.parameters) {
      if (p.name == name) return &p;
    }
    return nullptr;
  };
  ASSERT_NE(parameter(u"Длина кода счета"), nullptr);
  EXPECT_EQ(parameter(u"Длина кода счета")->int_value, 10);
  EXPECT_EQ(parameter(u"Редактировать")->value, u"Обоими способами");
  EXPECT_EQ(parameter(u"Расчет суммы операции")->value, u"По всем проводкам");
  EXPECT_TRUE(parameter(u"Отбор по сумме операции")->flag_value);
  EXPECT_EQ(parameter(u"Param26")->int_value, 7);
  EXPECT_EQ(parameter(u"Param49")->kind, AccountingParameterKind::text);
  EXPECT_EQ(parameter(u"Param49")->value, u"x1");
  EXPECT_EQ(parameter(u"Основной план счетов")->display_value, u"Основной");
  EXPECT_EQ(parameter(u"Основной план счетов")->reference_kind, u"field");
  EXPECT_EQ(parameter(u"Справочник валют"), nullptr);
  ASSERT_NE(parameter(u"Количичественный учет только по аналитике"), nullptr);
  EXPECT_EQ(parameter(u"Типовые операции..ID")->int_value, 86);
  EXPECT_EQ(parameter(u"Журнал операций.Операции.Основная форма")->display_value, u"8501");
  EXPECT_NE(parameter(u"Журнал операций.Операции.Формы списка.ФормаСписка"), nullptr);
  EXPECT_TRUE(parameter(u"Журнал операций.Операции.НЕ дополнительный")->flag_value);
  ASSERT_EQ(accounting.identities.size(), 1u);
  EXPECT_EQ(accounting.identities[0].identity, u"Бухгалтерия.Операция.ФормаСписка");
  EXPECT_EQ(accounting.identities[0].identity_class, 5);

  ASSERT_EQ(accounting.subconto_kinds.size(), 1u);
  const SubcontoKindDefinition& kind = accounting.subconto_kinds[0];
  EXPECT_TRUE(kind.reference_resolved);
  EXPECT_TRUE(kind.digit_grouping);
  EXPECT_TRUE(kind.quick_choice);
  EXPECT_FALSE(kind.empty_input_allowed);
  ASSERT_EQ(kind.field_bindings.size(), 1u);  // the "abc" binding is not well formed
  EXPECT_EQ(kind.field_bindings[0].field_ref, field::LogicalFieldRef::standard_field(2));
  EXPECT_EQ(kind.field_bindings[0].new_line, 1);

  // Reading the same text twice leaves one parameter per name.
  ApplicationModel again = model;
  read_accounting_settings(again, fixture_source());
  EXPECT_EQ(again.accounting.parameters.size(), accounting.parameters.size());
  EXPECT_EQ(again.accounting.identities.size(), 1u);
}

TEST(MetadataStreamReader, MainInterfaceListsEveryObject) {
  const ApplicationModel model = load_fixture();
  ASSERT_EQ(model.interfaces.size(), 1u);
  const InterfaceDefinition& main = model.interfaces[0];
  EXPECT_EQ(main.name, u"main");
  ASSERT_EQ(main.groups.size(), 5u);
  EXPECT_EQ(main.groups[0].name, u"catalogs");
  EXPECT_EQ(main.groups[0].commands.size(), 2u);
  EXPECT_EQ(main.groups[0].commands[0].id, u"catalog:11");
  EXPECT_EQ(main.groups[4].name, u"processings");
  EXPECT_EQ(main.groups[4].commands[0].caption, u"ЗагрузкаДанных");
}

TEST(MetadataStreamReader, UniverseAgreesWithModelQueries) {
  const ApplicationModel model = load_fixture();
  const metadata::MetadataUniverse universe(&model);
  for (const MetadataObject& object : model.objects) {
    EXPECT_EQ(universe.find_object(object.kind, object.id),
              model.find_object(object.kind, object.id));
    EXPECT_EQ(universe.find_object(object.kind, object.name),
              model.find_object_by_name(object.kind, object.name));
    EXPECT_EQ(universe.find_object(object.kind, object.name),
              model.find_object_folded(object.kind, object.name));
  }
  EXPECT_EQ(universe.find_catalog(u"Договоры"), &model.objects[1]);
  EXPECT_EQ(universe.find_document(u"31"), &model.objects[3]);
  EXPECT_EQ(universe.find_journal(u"Накладные"), &model.journals[0]);
  EXPECT_EQ(universe.find_enumeration(u"50"), model.find_enumeration(u"50"));
  EXPECT_EQ(universe.find_constant(u"СтавкаНДС"), &model.constants[1]);
  EXPECT_EQ(universe.definition_count(0), (std::pair<int32_t, size_t>{0, 2}));
  EXPECT_EQ(universe.definition_count(3), (std::pair<int32_t, size_t>{0, 2}));
  EXPECT_EQ(universe.definition_count(5).first, 1);  // accounting_present is not set
  EXPECT_NE(universe.accounting(), nullptr);         // but identities exist
  const metadata::UniverseFormEntry* main_form = universe.find_form(u"catalog", 7, u"11", 2, 0);
  ASSERT_NE(main_form, nullptr);
  EXPECT_EQ(main_form->form_name, u"1101");
}

struct GuardCase {
  const char* name;
  bool truncated;
  int64_t declared_delta;  // declared length = text length + delta; no declaration when -1000
  size_t pad_to;           // text padded with spaces to this length; 0 keeps it
  bool drop_signature;
  const char16_t* code;
};

TEST(MetadataStreamReader, GuardsStopWithOneDiagnostic) {
  const GuardCase cases[] = {
      {"truncated", true, -1000, 0, false, u"metadata-stream-truncated"},
      {"size mismatch", false, 1, 0, false, u"metadata-stream-size-mismatch"},
      {"over limit", false, -1000, 4194305, false, u"metadata-stream-limit"},
      {"no signature", false, -1000, 0, true, u"metadata-signature-missing"},
  };
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string text = metadata_fixture_text();
    if (c.drop_signature) text.replace(text.find(u"MainDataContDef"), 4, u"Mayn");
    if (c.pad_to != 0) text.resize(c.pad_to, u' ');
    MetadataStreamText source = fixture_source(text);
    source.truncated = c.truncated;
    if (c.declared_delta != -1000) source.declared_length = text.size() + c.declared_delta;
    const ApplicationModel model = parse_main_metadata_stream(source);
    ASSERT_EQ(model.diagnostics.size(), 1u);
    EXPECT_EQ(model.diagnostics[0].code, c.code);
    EXPECT_EQ(model.diagnostics[0].message, model.status_text);
    EXPECT_TRUE(model.objects.empty());
    EXPECT_FALSE(model.indexable);
    const metadata::MetadataUniverse universe(&model);
    EXPECT_EQ(universe.definition_count(0).first, 1);
  }
}

TEST(MetadataStreamReader, TextOfExactlyTheLimitIsRead) {
  std::u16string text = metadata_fixture_text();
  text.resize(4194304, u' ');
  MetadataStreamText source = fixture_source(text);
  source.declared_length = text.size();
  const ApplicationModel model = parse_main_metadata_stream(source);
  EXPECT_TRUE(model.indexable);
  EXPECT_EQ(model.objects.size(), 7u);
}

TEST(MetadataStreamReader, DuplicatesAndMalformedLines) {
  const std::u16string text =
      u"{{\"MainDataContDef\"},\n"
      u"{\"Consts\",\n"
      u"{\"1\",\"Курс\",\"\",\"\",\"N\",\"5\",\"2\",\"0\",\"0\",\"0\",\"0\"},\n"
      u"{\"2\",\" КУРС \",\"\",\"\",\"N\",\"5\",\"2\",\"0\",\"0\",\"0\",\"0\"},\n"
      u"{\"3\",\"Короткая\",\"\",\"\",\"N\"},\n"
      u"},\n"
      u"{\"SbCnts\",\n"
      u"{\"11\",\"Товары\",\"\",\"\",\"0\",\"5\",\"1\",\"1\",\"3\"},\r\n"
      u"{\"11\",\"Товары2\",\"\",\"\",\"0\",\"5\",\"1\",\"1\",\"2\"},\n"
      u"{\"Params\",\n"
      u"{\"111\",\"Цена\",\"\",\"\",\"N\",\"5\",\"2\",\"0\",\"0\",\"0\",\"0\"},\n"
      u"},\n"
      u"{\"12\",\"Сироты\",\"\",\"\",\"99\",\"5\",\"1\",\"1\",\"2\"},\n"
      u"},\n"
      u"{\"Documents\",\n"
      u"{\"11\",\"Заказ\",\"\",\"\",\"5\"},\n"
      u"},\n"
      u"{\"Journalisters\"}}\n";
  MetadataStreamText source;
  source.name = u"s";
  source.text = text;
  const ApplicationModel model = parse_main_metadata_stream(source);
  EXPECT_EQ(codes(model),
            "metadata-constant-duplicate catalog-auto-number-invalid metadata-object-duplicate "
            "metadata-catalog-owner-unresolved journal-document-record-invalid ");
  ASSERT_EQ(model.constants.size(), 1u);
  ASSERT_EQ(model.objects.size(), 3u);
  EXPECT_TRUE(model.objects[0].attributes.empty());  // attributes after a duplicate are orphaned
  EXPECT_FALSE(model.objects[0].catalog_auto_numbering);
  EXPECT_TRUE(model.objects[1].owner_id.empty());
  EXPECT_EQ(model.objects[2].kind, u"document");
  // Positions do not count carriage returns: the line after the CRLF line starts one unit early.
  EXPECT_EQ(model.diagnostics[2].location.position,
            static_cast<int32_t>(text.find(u"{\"11\",\"Товары2\"")) - 1);
}

TEST(MetadataStreamReader, NoObjectsStopsTheBuild) {
  MetadataStreamText source;
  source.name = u"s";
  source.text = u"{{\"MainDataContDef\"},{\"Consts\"}}";
  const ApplicationModel model = parse_main_metadata_stream(source);
  EXPECT_EQ(codes(model), "metadata-objects-missing ");
  EXPECT_FALSE(model.indexable);
}

TEST(MetadataStreamReader, DamagedTreeGivesSectionDiagnosticsNotACrash) {
  // The line pass still finds the catalog; every tree reader reports its own failure.
  std::u16string text = metadata_fixture_text();
  text.pop_back();
  text.pop_back();  // the root's closing brace
  MetadataStreamText source = fixture_source(text);
  ApplicationModel model = parse_main_metadata_stream(source);
  read_accounting_settings(model, source);
  EXPECT_TRUE(model.indexable);
  EXPECT_EQ(codes(model),
            "form-designations-incomplete document-lifecycle-traits-incomplete "
            "md-definition-traits-incomplete journal-metadata-structure-invalid "
            "subconto-traits-incomplete ");
  EXPECT_EQ(model.diagnostics[2].message,
            u"MD: структура связей и нумераторов не прочитана: unterminated metadata list");
}

}  // namespace
}  // namespace pelmora77::application
