// A catalog "Товары" (identifier 33, two levels) for the tests of the catalog field writers: its
// table SC33.DBF with the standard columns and one column per kind of attribute, the model that
// declares the attributes and the bindings that place them. Two rows exist: the group "    1   "
// and the element "    2   " (code "A-01" in group 1).
//
// Attributes: 45 price N10.2 (SP45), 46 date D8 (SP46), 47 supplier, catalog 33, C9 (SP47,
// typed), 48 basis C13 (SP48, untyped), 49 unit, enumeration, C9 (SP49, untyped), 50 any C23 with
// TSP50, 51 note C20 (SP51), 52 unconfirmed (no column), 53 long text (1SBLOB, confirmed),
// 54 long text (1SBLOB, unconfirmed), 55 warehouse, catalog 33, C9 (SP55, typed).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/value/applied/logical_field_ref.h"
#include "core/value/applied/v7_value.h"
#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/values/dbf_identity.h"
#include "metadata/model/application_model.h"
#include "storage/images/dbf_storage_image.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::test::catalog_writes {

inline application::MetadataParameter goods_model_attribute(
    const std::u16string& id, const std::u16string& type_code,
    const std::u16string& reference_kind = {}, const std::u16string& target = {}) {
  application::MetadataParameter attribute;
  attribute.id = id;
  attribute.name = u"Реквизит" + id;
  attribute.type_code = type_code;
  attribute.reference_kind = reference_kind;
  attribute.reference_target = target;
  return attribute;
}

inline application::ApplicationModel goods_catalog_model() {
  application::MetadataObject goods;
  goods.id = u"33";
  goods.kind = u"catalog";
  goods.name = u"Товары";
  goods.level_count = 2;
  goods.attributes = {goods_model_attribute(u"45", u"N"),
                      goods_model_attribute(u"46", u"D"),
                      goods_model_attribute(u"47", u"B", u"catalog", u"33"),
                      goods_model_attribute(u"48", u"U"),
                      goods_model_attribute(u"49", u"U"),
                      goods_model_attribute(u"50", u"U"),
                      goods_model_attribute(u"51", u"S"),
                      goods_model_attribute(u"52", u"S"),
                      goods_model_attribute(u"53", u"S"),
                      goods_model_attribute(u"54", u"S"),
                      goods_model_attribute(u"55", u"B", u"catalog", u"33")};
  application::EnumerationDefinition units;
  units.id = u"60";
  units.name = u"Единицы";
  application::EnumerationValue piece;
  piece.id = u"61";
  piece.name = u"Штука";
  units.values = {piece};
  application::ApplicationModel model;
  model.objects = {goods};
  model.enumerations = {units};
  return model;
}

inline data::BindingEntry goods_column_binding(const std::u16string& id, const std::u16string& type,
                                               const std::u16string& reference_kind = {},
                                               const std::u16string& reference_target = {}) {
  data::BindingEntry entry;
  entry.identity = u"33";
  entry.field = field::LogicalFieldRef::attribute_field(id);
  entry.storage_kind = data::storage_kind::attribute_column;
  entry.column = u"SP" + id;
  entry.type_text = type;
  entry.type_detail_1 = reference_kind;
  entry.type_detail_2 = reference_target;
  entry.confirmed = true;
  return entry;
}

inline std::shared_ptr<data::BindingRegistry> goods_catalog_bindings() {
  auto registry = std::make_shared<data::BindingRegistry>();
  for (const char16_t* id : {u"45", u"46", u"48", u"49", u"50", u"51"}) {
    registry->add(goods_column_binding(id, u""));
  }
  registry->add(goods_column_binding(u"47", u"B", u"catalog"));
  registry->add(goods_column_binding(u"55", u"B", u"catalog", u"33"));
  data::BindingEntry unconfirmed = goods_column_binding(u"52", u"S");
  unconfirmed.confirmed = false;
  unconfirmed.route_label = u"dd-field-unconfirmed";
  registry->add(unconfirmed);
  for (const char16_t* id : {u"53", u"54"}) {
    data::BindingEntry outside = goods_column_binding(id, u"S");
    outside.storage_kind = data::storage_kind::outside_row;
    outside.column.clear();
    outside.confirmed = id == std::u16string(u"53");
    registry->add(outside);
  }
  return registry;
}

inline std::string goods_right_aligned(const std::string& text, size_t width) {
  return std::string(width - text.size(), ' ') + text;
}

// SC33.DBF in the folder: a group and an element.
inline std::unique_ptr<data::own_document_storage::Image> write_goods_table(
    const std::filesystem::path& folder) {
  DbfSpec spec;
  spec.fields = {
      {"ID", 'C', 9},       {"CODE", 'C', 8},   {"DESCR", 'C', 25},   {"PARENTID", 'C', 9},
      {"ISFOLDER", 'N', 1}, {"ISMARK", 'C', 1}, {"VERSTAMP", 'N', 6}, {"SP45", 'N', 10, 2},
      {"SP46", 'D', 8},     {"SP47", 'C', 9},   {"SP48", 'C', 13},    {"SP49", 'C', 9},
      {"SP50", 'C', 23},    {"TSP50", 'C', 3},  {"SP51", 'C', 20},    {"SP55", 'C', 9}};
  const auto row = [](const std::string& id, const std::string& code, const std::string& parent,
                      const std::string& folder_flag) {
    return DbfRowSpec{false,
                      {goods_right_aligned(id, 6) + "   ", goods_right_aligned(code, 8), "Name",
                       parent, folder_flag, " ", "1", "0.00", "        ", "     1   ",
                       "   0     0   ", "         ", "", "", "", "     0   "}};
  };
  spec.rows = {row("1", "G-01", "     0   ", "1"), row("2", "A-01", "     1   ", "2")};
  write_dbf(folder / "SC33.DBF", spec);
  return data::own_document_storage::parse_dbf_record_layout(wide(folder / "SC33.DBF"));
}

inline value::V7Value catalog_text(const std::u16string& text) {
  value::V7Value value;
  value.kind = value::kind::string;
  value.text = text;
  return value;
}

inline value::V7Value catalog_number(const std::u16string& digits) {
  value::V7Value value;
  value.kind = value::kind::number;
  value.number = digits;
  return value;
}

inline value::V7Value catalog_boolean(bool flag) {
  value::V7Value value;
  value.kind = value::kind::boolean;
  value.boolean = flag;
  return value;
}

inline value::V7Value catalog_date(const std::u16string& date) {
  value::V7Value value;
  value.kind = value::kind::date;
  value.date = date;
  return value;
}

// A catalog reference to the row of catalog 33 whose ID holds the bytes (empty: the empty one).
inline value::V7Value goods_catalog_reference(const std::string& identity_bytes) {
  value::V7Value value;
  value.kind = value::kind::catalog_reference;
  value.has_reference = true;
  value.reference.object_kind = u"catalog";
  value.reference.metadata = u"33";
  if (identity_bytes.empty()) {
    value.reference.empty = true;
  } else {
    value.reference.storage = data::make_dbf_identity(identity_bytes);
    value.reference.identity_mode = value::identity_mode::storage;
  }
  return value;
}

inline value::V7Value catalog_unit(const std::u16string& logical) {
  value::V7Value value;
  value.kind = value::kind::enumeration;
  value.has_reference = true;
  value.reference.object_kind = u"enumeration";
  value.reference.metadata = u"Единицы";
  value.reference.logical = logical;
  value.reference.empty = logical.empty();
  return value;
}

inline field::LogicalFieldRef goods_attribute(const std::u16string& id) {
  return field::LogicalFieldRef::attribute_field(id);
}

inline field::LogicalFieldRef standard_field_ref(int32_t number) {
  return field::LogicalFieldRef::standard_field(number);
}

}  // namespace pelmora77::test::catalog_writes
