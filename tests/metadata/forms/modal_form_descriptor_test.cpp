// Forms opened by descriptor text or by reference, resolved against a small model.
#include "metadata/forms/modal_form_descriptor.h"

#include "core/value/applied/value_utf8.h"
#include "metadata/model/application_model.h"

#include <gtest/gtest.h>

namespace pelmora77::form {
namespace {

using application::ApplicationModel;
using application::MetadataObject;
using application::MetadataParameter;

MetadataObject model_object(std::u16string id, std::u16string kind, std::u16string name) {
  MetadataObject object;
  object.id = std::move(id);
  object.kind = std::move(kind);
  object.name = std::move(name);
  return object;
}

MetadataParameter model_attribute(std::u16string id, std::u16string name, bool periodic) {
  MetadataParameter attribute;
  attribute.id = std::move(id);
  attribute.name = std::move(name);
  attribute.periodic = periodic;
  return attribute;
}

// Catalogs with periodic attributes, documents with and without a journal, a report, a
// processing, constants, two charts without a main one and an operation journal.
ApplicationModel descriptor_model() {
  ApplicationModel model;
  MetadataObject goods = model_object(u"101", u"catalog", u"Товары");
  goods.attributes = {model_attribute(u"201", u"Цена", true),
                      model_attribute(u"202", u"Вес", false)};
  MetadataObject clients = model_object(u"102", u"catalog", u"Клиенты");
  clients.attributes = {model_attribute(u"301", u"Адрес", true),
                        model_attribute(u"302", u"АДРЕС", true)};
  MetadataObject invoice = model_object(u"501", u"document", u"Счет");
  invoice.journal_resolved = true;
  MetadataObject waybill = model_object(u"502", u"document", u"Накладная");
  waybill.journal_resolved = true;
  waybill.journal_reference = u"602";
  MetadataObject other = model_object(u"503", u"document", u"Прочий");
  model.objects = {goods,
                   clients,
                   invoice,
                   waybill,
                   other,
                   model_object(u"701", u"report", u"Остатки"),
                   model_object(u"801", u"processing", u"Загрузка"),
                   model_object(u"J1", u"accounting_operation_journal", u"Операции")};
  application::JournalDefinition documents;
  documents.id = u"601";
  documents.name = u"Документы";
  documents.membership_resolved = true;
  documents.member_document_ids = {u"501"};
  application::JournalDefinition store;
  store.id = u"602";
  store.name = u"Склад";
  store.display_name = u"Складские";
  model.journals = {documents, store};
  application::ConstantDefinition rate;
  rate.id = u"901";
  rate.name = u"Курс";
  rate.periodic = true;
  application::ConstantDefinition firm;
  firm.id = u"902";
  firm.name = u"Фирма";
  model.constants = {rate, firm};
  application::ChartOfAccountsDefinition main_chart;
  main_chart.id = u"Основной";
  application::ChartOfAccountsDefinition tax_chart;
  tax_chart.id = u"Налоговый";
  model.accounting.charts = {main_chart, tax_chart};
  return model;
}

module::RuntimeValue text_argument(std::u16string_view text) {
  return module::RuntimeValue::from_text(value::wide_to_utf8(text));
}

struct Case {
  const char* label;
  std::vector<module::RuntimeValue> arguments;
  bool through_journal;
  std::string code;
  std::u16string kind = {};
  std::u16string object_name = {};
  std::u16string form_name = {};
  int32_t mode = 0;
};

std::vector<module::RuntimeValue> call(std::u16string_view descriptor, size_t extra = 0) {
  std::vector<module::RuntimeValue> arguments{text_argument(descriptor)};
  for (size_t i = 0; i < extra; ++i) arguments.push_back(module::RuntimeValue::from_integer(i + 2));
  return arguments;
}

TEST(ModalFormDescriptor, DescriptorTextsResolveOrGiveTheirCodes) {
  const ApplicationModel model = descriptor_model();
  const Case cases[] = {
      {"six arguments",
       {module::RuntimeValue(), {}, {}, {}, {}, {}},
       false,
       "modal-form-arity-invalid"},
      {"no argument", {}, false, "modal-form-arity-invalid"},
      {"not a text",
       {module::RuntimeValue::from_integer(5)},
       false,
       "modal-form-descriptor-required"},
      {"empty text", call(u""), false, "modal-form-descriptor-required"},
      {"spaces only", call(u"   "), false, "modal-form-descriptor-invalid-utf8"},
      {"bad utf-8",
       {module::RuntimeValue::from_text("\xC3\x28")},
       false,
       "modal-form-descriptor-invalid-utf8"},
      {"hash first", call(u"#Справочник.Товары"), false, "modal-form-descriptor-invalid"},
      {"empty first part", call(u".Товары"), false, "modal-form-descriptor-invalid"},
      {"five parts", call(u"История.Справочник.Товары.Цена.Х"), false,
       "modal-form-descriptor-invalid"},
      {"four parts", call(u"Справочник.Товары.Форма.Х"), false, "modal-form-descriptor-invalid"},
      {"catalog", call(u" справочник . товары "), false, "ok", u"catalog", u"101", u"", 0},
      {"hash cuts the rest", call(u"Справочник.Товары#.Форма"), false, "ok", u"catalog", u"101",
       u"", 0},
      {"catalog form", call(u"Справочник.Товары.ФормаВыбора"), false, "ok", u"catalog", u"101",
       u"ФормаВыбора", 0},
      {"element", call(u"Элемент.Товары"), false, "ok", u"catalog", u"101", u"", 1},
      {"document", call(u"Документ.Счет"), false, "ok", u"document", u"501", u"", 1},
      {"kind alone", call(u"Документ"), false, "ok", u"document", u"", u"", 3},
      {"report alone", call(u"Отчет"), false, "modal-form-object-name-required"},
      {"empty object part", call(u"Справочник..Форма"), false, "modal-form-object-name-required"},
      {"empty form part", call(u"Справочник.Товары. "), false, "modal-form-id-invalid"},
      {"report", call(u"Отчет.Остатки"), false, "ok", u"report", u"701", u"", 3},
      {"processing under the report word", call(u"Отчет.Загрузка"), false, "ok", u"processing",
       u"801", u"", 3},
      {"unknown object", call(u"Справочник.Нет"), false, "modal-form-metadata-unresolved"},
      {"unknown kind", call(u"Регистр.Остатки"), false, "modal-form-kind-unsupported"},
      {"journal by display name", call(u"Журнал.складские"), false, "ok", u"journal", u"602", u"",
       0},
      {"unknown journal", call(u"Журнал.Нет"), false, "modal-form-journal-unresolved"},
      {"chart alone among two", call(u"ПланСчетов"), false, "choice-form-account-chart-ambiguous"},
      {"named chart", call(u"ChartOfAccounts.Налоговый"), false, "ok", u"account", u"Налоговый",
       u"", 0},
      {"unknown chart", call(u"ПланСчетов.Нет"), false, "choice-form-account-chart-unresolved"},
      {"operation journal", call(u"ЖурналОпераций.Форма"), false, "ok",
       u"accounting_operation_journal", u"J1", u"Форма", 0},
      {"posting journal without owner", call(u"ЖурналПроводок"), false, "form-owner-unresolved"},
      {"operation journal of three parts", call(u"ЖурналОпераций.А.Б"), false,
       "modal-form-descriptor-invalid"},
      {"constant history", call(u"История.Константа.курс"), false, "ok", u"constant", u"901", u"",
       4},
      {"constant history of two parts", call(u"История.Константа"), false,
       "modal-form-constant-history-descriptor-invalid"},
      {"unknown constant", call(u"История.Константа.Нет"), false,
       "modal-form-constant-history-unresolved"},
      {"constant not periodic", call(u"History.Constant.Фирма"), false,
       "modal-form-constant-history-not-periodic"},
      {"catalog history", call(u"История.Справочник.Товары.цена", 3), false, "ok", u"catalog",
       u"101", u"", 5},
      {"catalog history of three parts", call(u"История.Справочник.Товары"), false,
       "modal-form-catalog-history-descriptor-invalid"},
      {"history of another subject", call(u"История.Документ.Счет.Сумма"), false,
       "modal-form-catalog-history-descriptor-invalid"},
      {"ambiguous attribute", call(u"История.Справочник.Клиенты.Адрес"), false,
       "modal-form-catalog-history-unresolved"},
      {"attribute not periodic", call(u"История.Справочник.Товары.Вес"), false,
       "modal-form-catalog-history-not-periodic"},
      {"unknown catalog", call(u"История.Справочник.Нет.Цена"), false,
       "modal-form-catalog-history-unresolved"},
      {"document through its member journal", call(u"Документ.Счет"), true, "ok", u"journal",
       u"601", u"", 0},
      {"document through its referenced journal", call(u"Документ.Накладная"), true, "ok",
       u"journal", u"602", u"", 0},
      {"kind alone is not opened through a journal", call(u"Документ"), true, "ok", u"document",
       u"", u"", 3},
      {"document without a resolved journal", call(u"Документ.Прочий"), true,
       "form-owner-unresolved"},
  };
  for (const Case& c : cases) {
    module::RuntimeRequest request;
    request.arguments = c.arguments;
    const ModalFormResolution resolution =
        resolve_modal_form_descriptor(model, request, c.through_journal);
    EXPECT_EQ(resolution.code, c.code) << c.label;
    EXPECT_EQ(resolution.ok, c.code == "ok") << c.label;
    EXPECT_EQ(resolution.descriptor.kind, c.kind) << c.label;
    EXPECT_EQ(resolution.descriptor.object_name, c.object_name) << c.label;
    EXPECT_EQ(resolution.descriptor.form_name, c.form_name) << c.label;
    EXPECT_EQ(resolution.descriptor.mode, c.mode) << c.label;
  }
}

TEST(ModalFormDescriptor, ArgumentsFillParametersAndHistoryValues) {
  const ApplicationModel model = descriptor_model();
  module::RuntimeRequest request;
  request.arguments = call(u"История.Справочник.Товары.Цена", 3);
  const ModalFormResolution resolution = resolve_modal_form_descriptor(model, request, false);
  ASSERT_TRUE(resolution.ok);
  const ModalFormDescriptor& descriptor = resolution.descriptor;
  EXPECT_EQ(descriptor.descriptor_text, u"История.Справочник.Товары.Цена");
  EXPECT_EQ(descriptor.attribute_name, u"201");
  const int64_t expected[] = {2, 3, 3, 4};
  for (size_t slot = 0; slot < 4; ++slot) {
    ASSERT_TRUE(descriptor.parameters[slot].has_value()) << slot;
    EXPECT_EQ(descriptor.parameters[slot]->integer(), expected[slot]) << slot;
  }
  EXPECT_FALSE(descriptor.parameters[4].has_value());
  ASSERT_TRUE(descriptor.history_values[0] && descriptor.history_values[1]);
  EXPECT_EQ(descriptor.history_values[0]->integer(), 3);
  EXPECT_EQ(descriptor.history_values[1]->integer(), 4);
}

module::RuntimeValue reference_argument(std::u16string kind, std::u16string metadata,
                                        std::u16string storage, bool empty = false) {
  value::V7Value typed;
  typed.kind = value::kind::composite_reference;
  typed.has_reference = true;
  typed.reference.object_kind = std::move(kind);
  typed.reference.metadata = std::move(metadata);
  typed.reference.storage = std::move(storage);
  typed.reference.type_scope = u"scope";
  typed.reference.empty = empty;
  module::RuntimeValue argument;
  argument.set_typed(value::make_shared_v7_value(typed));
  return argument;
}

TEST(ModalFormDescriptor, ReferenceCalls) {
  const ApplicationModel model = descriptor_model();
  const Case cases[] = {
      {"catalog element",
       {reference_argument(u"Справочник", u"101", u"  7")},
       false,
       "ok",
       u"catalog",
       u"101",
       u"",
       2},
      {"empty reference",
       {reference_argument(u"catalog", u"101", u"  7", true)},
       false,
       "modal-form-reference-empty"},
      {"no storage identity",
       {reference_argument(u"catalog", u"101", u"")},
       false,
       "modal-form-reference-empty"},
      {"enumeration",
       {reference_argument(u"enumeration", u"Виды", u"1")},
       false,
       "modal-form-reference-kind-unsupported"},
      {"unknown object",
       {reference_argument(u"document", u"999", u"1")},
       false,
       "modal-form-reference-metadata-unresolved"},
  };
  for (const Case& c : cases) {
    module::RuntimeRequest request;
    request.arguments = c.arguments;
    const ModalFormResolution resolution = resolve_modal_form_descriptor(model, request, false);
    EXPECT_EQ(resolution.code, c.code) << c.label;
    EXPECT_EQ(resolution.descriptor.kind, c.kind) << c.label;
    EXPECT_EQ(resolution.descriptor.object_name, c.object_name) << c.label;
    EXPECT_EQ(resolution.descriptor.mode, c.mode) << c.label;
  }
  module::RuntimeRequest request;
  request.arguments = {reference_argument(u"catalog", u"101", u"  7")};
  const ModalFormDescriptor descriptor =
      resolve_modal_form_descriptor(model, request, false).descriptor;
  EXPECT_EQ(descriptor.reference_kind, u"catalog");
  EXPECT_EQ(descriptor.reference_object, u"101");
  EXPECT_EQ(descriptor.reference_storage_id, u"  7");
  EXPECT_EQ(descriptor.reference_text_6, u"scope");
}

TEST(ModalFormDescriptor, TextHelpers) {
  EXPECT_EQ(split_descriptor(u" А . .Б "), (std::vector<std::u16string>{u"А", u"", u"Б"}));
  EXPECT_EQ(fold_descriptor_word(u" ЁЖ Ab\t"), u"ёж ab");
  EXPECT_EQ(decode_utf8_strict("\xF0\x9F\x98\x80"), u"\U0001F600");
  EXPECT_TRUE(decode_utf8_strict("\xC0\x80").empty());          // overlong
  EXPECT_TRUE(decode_utf8_strict("\xED\xA0\x80").empty());      // surrogate
  EXPECT_TRUE(decode_utf8_strict("\xF4\x90\x80\x80").empty());  // above U+10FFFF
  EXPECT_TRUE(decode_utf8_strict("\xE2\x82").empty());          // cut short
  const ApplicationModel model = descriptor_model();
  EXPECT_EQ(find_journal_folded(model, u"602")->id, u"602");
  EXPECT_EQ(find_journal_folded(model, u"ДОКУМЕНТЫ")->id, u"601");
  EXPECT_EQ(find_journal_folded(model, u" Документы"), nullptr);  // not trimmed
  EXPECT_EQ(find_constant_folded(model, u" 902 ")->name, u"Фирма");
}

}  // namespace
}  // namespace pelmora77::form
