#include "data/dbf/bindings/line_schema_members.h"

#include <gtest/gtest.h>

#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/bindings/name_keys.h"

namespace pelmora77::data {
namespace {

BindingEntry line_binding(const char16_t* id, const char16_t* name) {
  BindingEntry entry;
  entry.object_kind_code = object_kind::document_lines;
  entry.owner_code = object_kind::document_lines;
  entry.identity = u"50";
  entry.field = field::LogicalFieldRef::attribute_field(id);
  entry.storage_kind = storage_kind::attribute_column;
  entry.column = std::u16string(u"SP") + id;
  entry.type_text = u"N";
  entry.length = 12;
  entry.precision = 3;
  entry.name = name;
  entry.confirmed = true;
  return entry;
}

TEST(LineSchemaMembers, LoadableEntriesOnceEach) {
  struct Case {
    const char* name;
    BindingEntry entry;
    bool added;
  };
  BindingEntry unconfirmed = line_binding(u"53", u"Вес");
  unconfirmed.confirmed = false;
  BindingEntry outside = line_binding(u"54", u"Комментарий");
  outside.storage_kind = storage_kind::outside_row;
  BindingEntry header = line_binding(u"55", u"Склад");
  header.object_kind_code = object_kind::document_header;
  header.owner_code = object_kind::document_header;
  BindingEntry nameless = line_binding(u"56", u"");
  BindingEntry inconsistent = line_binding(u"57", u"Цена");
  inconsistent.field.number = 4;
  BindingEntry line_number = line_binding(u"", u"НомерСтроки");
  line_number.field = field::LogicalFieldRef::standard_field(12);
  line_number.storage_kind = storage_kind::standard_column;
  BindingEntry kind_6 = line_binding(u"58", u"Сумма");
  kind_6.storage_kind = 6;
  const Case cases[] = {
      {"quantity", line_binding(u"51", u"Количество"), true},
      {"same name again", line_binding(u"52", u"Количество"), false},
      {"same field again", line_binding(u"51", u"Число"), false},
      {"unconfirmed", unconfirmed, false},
      {"outside the row", outside, false},
      {"header attribute", header, false},
      {"no name", nameless, false},
      {"inconsistent field", inconsistent, false},
      {"standard column", line_number, true},
      {"storage kind 6", kind_6, true},
  };
  std::vector<LineSchemaMember> members;
  for (const Case& c : cases) {
    EXPECT_EQ(add_line_member_from_binding(members, c.entry), c.added) << c.name;
  }
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].name, u"Количество");
  EXPECT_EQ(members[0].storage_code, line_storage::attribute_column);
  EXPECT_EQ(members[0].length, 12);
  EXPECT_EQ(members[0].precision, 3);
  EXPECT_EQ(members[0].type_text, u"N");
  EXPECT_EQ(members[1].storage_code, line_storage::standard_column);
  EXPECT_EQ(members[2].storage_code, line_storage::storage_kind_6);
}

}  // namespace
}  // namespace pelmora77::data
