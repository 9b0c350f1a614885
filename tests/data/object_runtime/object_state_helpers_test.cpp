// The object state helpers: identity codecs, checked references, provider cell conversion, field
// values and document lines, flags read from fields, the document position key and change sets.
#include "data/object_runtime/object_state_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/text.h"
#include "core/value/runtime/context_reference.h"

namespace pelmora77::object_runtime {
namespace state_helpers_test {

value::V7Value text_value(const std::u16string& text) {
  value::V7Value v;
  v.kind = value::kind::string;
  v.text = text;
  return v;
}

FieldValue standard(int32_t number, value::V7Value v) {
  FieldValue field;
  field.field = field::LogicalFieldRef::standard_field(number);
  field.value = std::move(v);
  return field;
}

TEST(ObjectStateHelpers, DbfIdentitiesAndBase36Numbers) {
  struct Case {
    std::u16string text;
    std::optional<std::string> bytes;
  };
  const std::vector<Case> cases = {
      {u"dbf-id:", std::nullopt},          {u"dbf-id:4", std::nullopt},
      {u"dbf-id:4g", std::nullopt},        {u"dbf-id:4A", std::string("\x4A")},
      {u"dbf-id:4a20", std::string("J ")}, {u"record:4A", std::nullopt},
  };
  for (const Case& test_case : cases) {
    EXPECT_EQ(decode_dbf_id(test_case.text), test_case.bytes) << utf16_to_utf8(test_case.text);
  }
  EXPECT_EQ(parse_base36("zz"), 1295u);
  EXPECT_EQ(parse_base36("A"), 10u);
  EXPECT_EQ(parse_base36("1234567"), std::nullopt);
  EXPECT_EQ(parse_base36(""), std::nullopt);
  EXPECT_EQ(parse_base36("1-"), std::nullopt);
  EXPECT_EQ(trim_blanks("  12 "), "12");
  EXPECT_EQ(pad_decimal(71, 9), u"000000071");
  EXPECT_EQ(pad_decimal(1234567890123u, 10), u"1234567890123");
}

TEST(ObjectStateHelpers, ContextReferencesAndIdentities) {
  const std::optional<value::Reference> empty_goods =
      make_context_reference(value::kind::catalog_reference, u"catalog", u"20", {}, {}, {});
  ASSERT_TRUE(empty_goods.has_value());
  EXPECT_TRUE(empty_goods->empty);
  EXPECT_EQ(empty_goods->identity_mode, value::identity_mode::none);
  EXPECT_FALSE(
      make_context_reference(value::kind::catalog_reference, u"document", u"20", {}, {}, {}));
  EXPECT_FALSE(make_context_reference(value::kind::document_reference, u"document", u"50",
                                      u"dbf-id:31", {}, {}));
  for (int32_t kind : {value::kind::accounting_totals, value::kind::accounting_operation}) {
    EXPECT_FALSE(make_context_reference(kind, u"catalog", u"20", u"dbf-id:31", {}, {})) << kind;
  }

  // A document identity without its own type takes the metadata identity as its type.
  const std::optional<value::Reference> document =
      reference_from_identity(data::ObjectKey{u"document", u"50", u"dbf-id:31", {}});
  ASSERT_TRUE(document.has_value());
  EXPECT_EQ(document->type_scope, u"50");
  const std::optional<value::Reference> line =
      reference_from_identity(data::ObjectKey{u"document-line", u"50", u"dbf-line:1:1", {}});
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->object_kind, u"document-line");
  EXPECT_FALSE(reference_from_identity(data::ObjectKey{u"catalog", u"", u"dbf-id:31", {}}));
  EXPECT_EQ(make_object_key(*document).qualifier, u"50");
}

TEST(ObjectStateHelpers, ConfirmedReferences) {
  const auto reference = [](int32_t mode, bool empty, std::u16string storage, int32_t number) {
    value::Reference r;
    r.object_kind = u"catalog";
    r.metadata = u"20";
    r.identity_mode = mode;
    r.empty = empty;
    r.storage = std::move(storage);
    r.numeric_id = number;
    return r;
  };
  struct Case {
    const char* name;
    value::Reference reference;
    bool confirmed;
  };
  value::Reference logical = reference(value::identity_mode::storage, false, u"dbf-id:31", 0);
  logical.logical = u"Штука";
  value::Reference suffixed = reference(value::identity_mode::storage, false, u"dbf-id:31", 0);
  suffixed.id_suffix = {1, 0, 0};
  const std::vector<Case> cases = {
      {"empty of mode 0", reference(value::identity_mode::none, true, {}, 0), true},
      {"mode 0 not empty", reference(value::identity_mode::none, false, {}, 0), false},
      {"storage key", reference(value::identity_mode::storage, false, u"dbf-id:31", 0), true},
      {"storage key without text", reference(value::identity_mode::storage, false, {}, 0), false},
      {"storage key with sign", suffixed, false},
      {"native number", reference(value::identity_mode::numeric, false, {}, 7), true},
      {"native zero not empty", reference(value::identity_mode::numeric, false, {}, 0), false},
      {"native zero empty", reference(value::identity_mode::numeric, true, {}, 0), true},
      {"unknown mode", reference(5, false, u"dbf-id:31", 0), false},
      {"logical value", logical, false},
  };
  for (const Case& test_case : cases) {
    EXPECT_EQ(is_confirmed_reference(test_case.reference), test_case.confirmed) << test_case.name;
  }
  EXPECT_TRUE(is_confirmed_reference(logical, true));
}

TEST(ObjectStateHelpers, ProviderCellsBecomeFieldValues) {
  data::FieldValue untyped;
  untyped.display = u"Гвозди";
  untyped.stored = u"ГВОЗДИ";
  data::FieldValue reference;
  reference.value.kind = value::kind::catalog_reference;
  reference.value.has_reference = true;
  reference.value.reference = *make_context_reference(value::kind::catalog_reference, u"catalog",
                                                      u"20", u"dbf-id:31", {}, {});
  data::FieldValue broken = reference;
  broken.value.reference.metadata.clear();
  data::FieldValue stray;
  stray.value = text_value(u"x");
  stray.value.reference.storage = u"dbf-id:31";

  const std::optional<value::V7Value> text = convert_provider_value(untyped);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->kind, value::kind::scalar);
  EXPECT_EQ(text->text, u"Гвозди");
  EXPECT_EQ(text->presentation.primary, u"ГВОЗДИ");
  EXPECT_TRUE(convert_provider_value(reference).has_value());
  EXPECT_FALSE(convert_provider_value(broken).has_value());
  EXPECT_FALSE(convert_provider_value(stray).has_value());

  // Three columns and two cells make two fields; one bad cell makes none.
  const std::vector<data::RecordField> columns = {
      {field::LogicalFieldRef::standard_field(1), u"Код"},
      {field::LogicalFieldRef::standard_field(2), u"Наименование"},
      {field::LogicalFieldRef::standard_field(3), u"Родитель"}};
  const std::optional<std::vector<FieldValue>> two =
      make_field_values(columns, {untyped, reference});
  ASSERT_TRUE(two.has_value());
  ASSERT_EQ(two->size(), 2u);
  EXPECT_EQ((*two)[0].caption, u"Код");
  EXPECT_TRUE((*two)[0].has_stored_text);
  EXPECT_EQ((*two)[0].stored_text, u"ГВОЗДИ");
  EXPECT_FALSE(make_field_values(columns, {untyped, broken}).has_value());
}

TEST(ObjectStateHelpers, DocumentLinesTakeTheirKeyOrTheirPlace) {
  std::vector<data::DataRow> rows(3);
  rows[0].identity = u"dbf-line:a:1";
  rows[0].line_number = 5;
  rows[1].identity = u"dbf-line:a:2";
  rows[2].identity = u"dbf-line:a:3";
  rows[2].key = data::ObjectKey{u"document-line", u"50", u"dbf-line:a:3", {}};
  rows[2].line_number = -1;
  rows[2].deletion_mark = true;
  for (data::DataRow& row : rows) row.cells.resize(1);
  const std::vector<data::RecordField> columns = {
      {field::LogicalFieldRef::attribute_field(u"53"), {}}};
  const std::optional<std::vector<DocumentLineState>> lines =
      make_document_lines(u"50", columns, rows);
  ASSERT_TRUE(lines.has_value());
  ASSERT_EQ(lines->size(), 3u);
  EXPECT_EQ((*lines)[0].line_number, 5);
  EXPECT_EQ((*lines)[1].line_number, 2);
  EXPECT_EQ((*lines)[2].line_number, 3);
  EXPECT_EQ((*lines)[1].reference.object_kind, u"document-line");
  EXPECT_EQ((*lines)[1].reference.storage, u"dbf-line:a:2");
  EXPECT_EQ((*lines)[2].flags[0], 1);
  EXPECT_EQ((*lines)[0].fields.size(), 1u);
  rows[1].identity.clear();
  rows[1].key = data::ObjectKey{u"document-line", u"", u"x", {}};
  EXPECT_FALSE(make_document_lines(u"50", columns, rows).has_value());
}

TEST(ObjectStateHelpers, FlagsReadFromFields) {
  value::V7Value boolean;
  boolean.kind = value::kind::boolean;
  boolean.boolean = true;
  value::V7Value number;
  number.kind = value::kind::number;
  number.number = u"1";
  value::V7Value empty_reference;
  empty_reference.kind = value::kind::catalog_reference;
  empty_reference.has_reference = true;
  empty_reference.reference.empty = true;
  struct Case {
    const char* name;
    value::V7Value value;
    bool flag;
  };
  const std::vector<Case> cases = {
      {"star", text_value(u"*"), true},  {"yes", text_value(u"yes"), false},
      {"T", text_value(u"T"), true},     {"true", text_value(u"true"), true},
      {"two", text_value(u"2"), false},  {"boolean", boolean, true},
      {"number one", number, true},      {"empty reference", empty_reference, false},
      {"blank", text_value(u""), false},
  };
  const field::LogicalFieldRef marked = field::LogicalFieldRef::standard_field(6);
  for (const Case& test_case : cases) {
    EXPECT_EQ(read_boolean_field({standard(6, test_case.value)}, marked), test_case.flag)
        << test_case.name;
  }
  EXPECT_FALSE(read_boolean_field({}, marked));
  // A stored text counts only while the value still matches it.
  FieldValue stored = standard(6, value::V7Value{});
  stored.stored_text = u"*";
  stored.has_stored_text = true;
  EXPECT_TRUE(read_boolean_field({stored}, marked));
  stored.stored_basis = u"edited";
  EXPECT_FALSE(read_boolean_field({stored}, marked));

  const ObjectFlags flags =
      read_state_flags({standard(6, text_value(u"*")), standard(11, text_value(u"1"))});
  EXPECT_EQ(flags, (ObjectFlags{0, 1, 0, 1, 1, 0, 0}));
}

TEST(ObjectStateHelpers, DocumentPositionKeys) {
  // Identity bytes: five spaces and "1", then the sign "ABC".
  const std::u16string identity = u"dbf-id:202020202031414243";
  const auto key = [&](const std::u16string& date, const std::u16string& time,
                       const std::u16string& storage) {
    return make_document_position_key(
        {standard(8, text_value(date)), standard(9, text_value(time))}, storage);
  };
  EXPECT_EQ(key(u"2001-02-03", u"1Z", identity),
            u"0"
            u"20010203"
            u"000000071"
            u"0000000001"
            u"ABC");
  value::V7Value date;
  date.kind = value::kind::date;
  date.date = u"2001-02-03 00:00:00";
  EXPECT_EQ(
      make_document_position_key({standard(8, date), standard(9, text_value(u" 1z "))}, identity),
      u"0200102030000000710000000001ABC");
  EXPECT_EQ(key(u"2001-02-3", u"1Z", identity), u"");
  EXPECT_EQ(key(u"2001-02-03", u"1:Z", identity), u"");
  EXPECT_EQ(key(u"2001-02-03", u"1234567", identity), u"");
  EXPECT_EQ(key(u"2001-02-03", u"1Z", u"dbf-id:2020202020314142"), u"");
  EXPECT_EQ(make_document_position_key({standard(8, text_value(u"2001-02-03"))}, identity), u"");
}

TEST(ObjectStateHelpers, ChangeSetsTakeTheObjectsOwnWellFormedFields) {
  FieldValue attribute;
  attribute.field = field::LogicalFieldRef::attribute_field(u"21");
  attribute.value = text_value(u"a");
  FieldValue named_number = attribute;
  named_number.field.number = 3;
  FieldValue by_text;
  by_text.field = field::LogicalFieldRef::named_field(u"Товар.Цена");
  FieldValue table_part = standard(2, text_value(u"b"));
  table_part.field.presentation = u"ТЧ";
  const std::vector<data::FieldChange> changes = make_field_assignments(
      {attribute, named_number, by_text, table_part, standard(2, text_value(u"c"))});
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].field, attribute.field);
  EXPECT_EQ(changes[1].value.text, u"c");
  EXPECT_TRUE(changes[1].native_name.empty());

  std::vector<data::FieldChange> standard_changes = {
      {field::LogicalFieldRef::standard_field(6), u"true"},
      {field::LogicalFieldRef::standard_field(1), u"1"},
      {field::LogicalFieldRef::standard_field(13), u"x"},
      {field::LogicalFieldRef::attribute_field(u"6"), u"y"}};
  remove_standard_field_changes(standard_changes);
  ASSERT_EQ(standard_changes.size(), 2u);
  EXPECT_TRUE(has_standard_field_change(standard_changes, 1));
  EXPECT_FALSE(has_standard_field_change(standard_changes, 6));
  EXPECT_EQ(standard_changes[1].field.name, u"6");

  EXPECT_EQ(make_number_value(-12).number, u"-12");
  EXPECT_EQ(make_number_value(-12).kind, value::kind::number);
  FieldValue native = standard(3, value::V7Value{});
  native.value.has_reference = true;
  native.value.reference.identity_mode = value::identity_mode::numeric;
  EXPECT_TRUE(has_native_cobjid_value({attribute, native}));
  EXPECT_FALSE(has_native_cobjid_value({attribute}));
}

TEST(ObjectStateHelpers, PlainRecordsStartEmptyAndCopyDeep) {
  const PeriodicEntry entry;
  EXPECT_EQ(entry.value.kind, value::kind::none);
  EXPECT_EQ(entry.reference.identity_mode, value::identity_mode::none);
  EXPECT_TRUE(entry.reference.is_default());

  navigation::ContextReference source;
  source.object_kind = u"catalog";
  navigation::ContextReference copy = source;
  copy.object_kind = u"document";
  EXPECT_EQ(source.object_kind, u"catalog");
  EXPECT_FALSE(copy.empty);
  EXPECT_EQ(copy.first_number, 0);

  RuntimeReadView view;
  EXPECT_FALSE(is_read_view_usable(view));
  view.lease_number = 1;
  view.session_token = u"t";
  EXPECT_FALSE(is_read_view_usable(view));
}

}  // namespace state_helpers_test
}  // namespace pelmora77::object_runtime
