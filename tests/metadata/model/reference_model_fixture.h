// A small model in which every kind of field and type reference has something to find: catalogs,
// documents, a journal, a report, a processing, common document attributes, a chart of accounts
// with account attributes, posting attributes, an enumeration and accounting identities.
#pragma once

#include <string>

#include "metadata/model/application_model.h"

namespace pelmora77::application::testing {

inline MetadataParameter make_attribute(std::u16string id, std::u16string name,
                                        std::u16string title = {}) {
  MetadataParameter attribute;
  attribute.id = std::move(id);
  attribute.name = name;
  attribute.alias = std::move(name);
  attribute.title = title;
  attribute.synonym = std::move(title);
  return attribute;
}

inline MetadataObject make_object(std::u16string kind, std::u16string id, std::u16string name,
                                  std::vector<MetadataParameter> attributes = {}) {
  MetadataObject object;
  object.kind = std::move(kind);
  object.id = std::move(id);
  object.name = std::move(name);
  object.attributes = std::move(attributes);
  return object;
}

inline ApplicationModel make_reference_model() {
  ApplicationModel model;
  model.objects = {
      // A catalog whose attribute with the id "106" is not the one named "ОсновнойРасчСчет".
      make_object(
          u"catalog", u"14", u"Контрагенты",
          {make_attribute(u"106", u"ОсновнойСчет"), make_attribute(u"107", u"ОсновнойРасчСчет")}),
      make_object(u"catalog", u"20", u"Товары",
                  {make_attribute(u"201", u"Цена", u"Цена продажи"), make_attribute(u"203", u"Вес"),
                   make_attribute(u"204", u"ВЕС")}),
      make_object(u"catalog", u"21", u"Склады", {make_attribute(u"210", u"Код")}),
      make_object(u"document", u"30", u"Накладная",
                  {make_attribute(u"301", u"Сумма"), make_attribute(u"302", u"Склад")}),
      make_object(u"journal", u"40", u"Общий", {make_attribute(u"401", u"Автор")}),
      make_object(u"report", u"50", u"Остатки"),
      make_object(u"processing", u"60", u"Загрузка"),
  };
  model.common_attributes = {make_attribute(u"900", u"Фирма")};
  ChartOfAccountsDefinition chart;
  chart.id = u"Основной";
  model.accounting.charts = {chart};
  model.accounting.account_attributes = {make_attribute(u"700", u"ВалютаСчета", u"Валюта счета")};
  model.accounting.posting_attributes = {make_attribute(u"800", u"НомерЖурнала")};
  EnumerationDefinition enumeration;
  enumeration.id = u"70";
  enumeration.name = u"Виды";
  model.enumerations = {enumeration};
  AccountingIdentity list_form;
  list_form.id = u"500";
  list_form.identity = u"Бухгалтерия.Операция.ФормаСписка";
  AccountingIdentity account;
  account.id = u"510";
  account.identity = u"Бухгалтерия.ПланСчетов.Основной.Счет.41.1";
  account.identity_class = 1;
  account.chart = u"Основной";
  account.code = u"41.1";
  model.accounting.identities = {list_form, account};
  return model;
}

}  // namespace pelmora77::application::testing
