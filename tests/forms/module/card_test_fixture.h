// A headless card over the demo receipt document "Приход" (header Контрагент and Склад, table
// part Товар, Количество, Цена, Сумма), with the model it reads built in code.
#pragma once

#include <memory>
#include <string>

#include "forms/module/card_context.h"
#include "metadata/model/application_model.h"
#include "metadata/model/metadata_universe.h"

namespace pelmora77::forms::testing {

inline application::MetadataParameter attribute(std::u16string id, std::u16string name,
                                                std::u16string type, bool table_part) {
  application::MetadataParameter parameter;
  parameter.id = std::move(id);
  parameter.name = std::move(name);
  parameter.type_code = std::move(type);
  parameter.table_part = table_part;
  return parameter;
}

struct DemoModel {
  DemoModel() {
    application::MetadataObject receipt;
    receipt.kind = u"document";
    receipt.id = u"Док.Приход";
    receipt.name = u"Приход";
    receipt.attributes = {attribute(u"П.Контрагент", u"Контрагент", u"S", false),
                          attribute(u"П.Склад", u"Склад", u"S", false),
                          attribute(u"П.Товар", u"Товар", u"S", true),
                          attribute(u"П.Количество", u"Количество", u"N", true),
                          attribute(u"П.Цена", u"Цена", u"N", true),
                          attribute(u"П.Сумма", u"Сумма", u"N", true)};
    application::MetadataObject goods;
    goods.kind = u"catalog";
    goods.id = u"Спр.Товары";
    goods.name = u"Товары";
    goods.attributes = {attribute(u"Т.Цена", u"Цена", u"N", false)};
    model->objects = {receipt, goods};
    model->indexable = true;
    universe = std::make_unique<metadata::MetadataUniverse>(model.get());
  }

  // A card of the model; the module text may be empty.
  std::unique_ptr<ApplicationCardContext> card(std::string kind, std::u16string name,
                                               std::string module_text, bool is_new = true) {
    auto made = std::make_unique<ApplicationCardContext>();
    made->kind_word = std::move(kind);
    made->metadata_name = std::move(name);
    made->object_is_new = is_new;
    made->object_identity = is_new ? "" : "     7   ";
    made->model = model;
    made->universe = universe.get();
    made->form_module_text = std::move(module_text);
    return made;
  }

  std::shared_ptr<application::ApplicationModel> model =
      std::make_shared<application::ApplicationModel>();
  std::unique_ptr<metadata::MetadataUniverse> universe;
};

}  // namespace pelmora77::forms::testing
