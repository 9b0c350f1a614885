// Reference, account and universal column texts of catalog and document writes.
#include "data/dbf/writes/encoding/reference_field_encoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/value/applied/v7_value.h"
#include "core/value/runtime/context_reference.h"
#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/dbf/writes/encoding/account_reference_encoding.h"
#include "data/dbf/writes/encoding/field_encoding_context.h"
#include "metadata/model/application_model.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using test::error_of;

value::V7Value ref_enc_reference_value(int32_t kind, const char16_t* object_kind,
                                       const char16_t* metadata, const std::string& identity) {
  value::V7Value value;
  value.kind = kind;
  value.has_reference = true;
  const std::u16string storage = identity.empty() ? u"" : make_dbf_identity(identity);
  const std::u16string scope = kind == value::kind::document_reference ? u"document" : u"";
  value.reference = *make_context_reference(kind, object_kind, metadata, storage, scope, {});
  return value;
}

value::V7Value ref_enc_catalog_ref(const std::string& identity, const char16_t* metadata = u"20") {
  return ref_enc_reference_value(value::kind::catalog_reference, u"catalog", metadata, identity);
}
value::V7Value ref_enc_document_ref(const std::string& identity,
                                    const char16_t* metadata = u"123") {
  return ref_enc_reference_value(value::kind::document_reference, u"document", metadata, identity);
}
value::V7Value ref_enc_account_ref(const std::string& identity) {
  return ref_enc_reference_value(value::kind::account_reference, u"account", u"Основной", identity);
}

value::V7Value ref_enc_of_kind(int32_t kind) {
  value::V7Value value;
  value.kind = kind;
  return value;
}
value::V7Value ref_enc_string_value(const std::u16string& text) {
  value::V7Value value = ref_enc_of_kind(value::kind::string);
  value.text = text;
  return value;
}
value::V7Value ref_enc_number_value(const std::u16string& digits) {
  value::V7Value value = ref_enc_of_kind(value::kind::number);
  value.number = digits;
  return value;
}
value::V7Value ref_enc_enumeration_ref(const char16_t* value_id) {
  value::V7Value value = ref_enc_of_kind(value::kind::enumeration);
  value.has_reference = true;
  value.reference.object_kind = u"enumeration";
  value.reference.metadata = u"70";
  value.reference.logical = value_id;
  return value;
}

BindingEntry ref_enc_column(const char16_t* type, const char16_t* reference_kind = u"",
                            const char16_t* reference_id = u"") {
  BindingEntry binding;
  binding.type_text = type;
  binding.type_detail_1 = reference_kind;
  binding.type_detail_2 = reference_id;
  binding.name = u"Contractor";
  return binding;
}

struct ReferenceFieldEncodingModel {
  application::ApplicationModel model;
  FieldEncodingContext context;
  ReferenceFieldEncodingModel() {
    application::EnumerationDefinition kinds;
    kinds.id = u"70";
    kinds.name = u"Kinds";
    application::EnumerationValue goods;
    goods.id = u"71";
    goods.name = u"Goods";
    goods.presentation = u"Товар";
    kinds.values.push_back(goods);
    model.enumerations.push_back(kinds);
    context.model = &model;
    context.resolve_account =
        [](const value::V7Value& value) -> std::optional<ResolvedAccountIdentity> {
      if (value.reference.storage != make_dbf_identity("A1")) return std::nullopt;
      return ResolvedAccountIdentity{"   1", "    A1   "};
    };
  }
};

TEST(ReferenceFieldEncoding, ColumnTextsByColumnClassAndValue) {
  const ReferenceFieldEncodingModel fixture;
  struct Case {
    const char* name;
    value::V7Value value;
    BindingEntry binding;
    size_t width;
    std::string expected;
  };
  const Case cases[] = {
      {"generic catalog, undefined", ref_enc_of_kind(value::kind::undefined), ref_enc_column(u"B"),
       9, "     0   "},
      {"generic catalog, element", ref_enc_catalog_ref("    1A   "), ref_enc_column(u"Справочник"),
       9, "    1A   "},
      {"generic catalog, empty reference", ref_enc_catalog_ref(""), ref_enc_column(u"catalog"), 9,
       "     0   "},
      {"generic document 13, empty value", ref_enc_of_kind(value::kind::empty),
       ref_enc_column(u"O"), 13, "   0     0   "},
      {"generic document 13, document of kind 123", ref_enc_document_ref("     7   "),
       ref_enc_column(u"O"), 13, "  3F     7   "},
      {"generic document 9, document", ref_enc_document_ref("     7   "),
       ref_enc_column(u"Документ"), 9, "     7   "},
      // The model readers keep the kind word of "any catalog" and "any document" as the first
      // detail and name no object.
      {"any catalog as the model gives it", ref_enc_catalog_ref("    1A   "),
       ref_enc_column(u"Справочник", u"catalog"), 9, "    1A   "},
      {"any document 13 as the model gives it", ref_enc_document_ref("     7   "),
       ref_enc_column(u"Документ", u"document"), 13, "  3F     7   "},
      {"generic document 13, empty reference without kind", ref_enc_document_ref("", u"*"),
       ref_enc_column(u"document"), 13, "   0     0   "},
      {"typed reference, undefined", ref_enc_of_kind(value::kind::undefined),
       ref_enc_column(u"Справочник"), 13, std::string(13, ' ')},
      {"typed reference, catalog element", ref_enc_catalog_ref("     5   "),
       ref_enc_column(u"catalog"), 13, "   K     5   "},
      {"typed reference, empty document of kind 123", ref_enc_document_ref(""),
       ref_enc_column(u"Документ"), 13, "  3F     0   "},
      {"named catalog, text U is empty", ref_enc_string_value(u" U "),
       ref_enc_column(u"Справочник", u"catalog", u"20"), 9, "     0   "},
      {"named catalog, element", ref_enc_catalog_ref("     9   "),
       ref_enc_column(u"B", u"catalog", u"20"), 9, "     9   "},
      {"enumeration value by reference", ref_enc_enumeration_ref(u"71"),
       ref_enc_column(u"E", u"enumeration", u"70"), 9, "    1Z   "},
      {"enumeration value by its presentation", ref_enc_string_value(u"Товар"),
       ref_enc_column(u"E", u"enumeration", u"70"), 9, "    1Z   "},
      {"account 13, resolved", ref_enc_account_ref("A1"), ref_enc_column(u"Счет"), 13,
       "   1    A1   "},
      {"account 9, resolved", ref_enc_account_ref("A1"), ref_enc_column(u"account"), 9,
       "    A1   "},
      {"account, undefined", ref_enc_of_kind(value::kind::undefined), ref_enc_column(u"Счет"), 9,
       std::string(9, ' ')},
      {"account, empty reference", ref_enc_account_ref(""), ref_enc_column(u"Счет"), 13,
       "   0     0   "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encode_reference_field(c.value, c.binding, fixture.context, c.width), c.expected)
        << c.name;
  }
}

TEST(ReferenceFieldEncoding, ValuesOfTheWrongFormAreRefused) {
  const ReferenceFieldEncodingModel fixture;
  struct Case {
    const char* name;
    value::V7Value value;
    BindingEntry binding;
    size_t width;
    std::string error;
  };
  const Case cases[] = {
      {"generic catalog, text U", ref_enc_string_value(u"U"), ref_enc_column(u"B"), 9,
       "generic catalog C9 requires a typed catalog reference"},
      {"generic catalog, document", ref_enc_document_ref("     1   "), ref_enc_column(u"B"), 9,
       "generic catalog C9 requires a typed catalog reference"},
      {"any catalog as the model gives it, document", ref_enc_document_ref("     1   "),
       ref_enc_column(u"Справочник", u"catalog"), 9,
       "generic catalog C9 requires a typed catalog reference"},
      {"generic document, number", ref_enc_number_value(u"5"), ref_enc_column(u"O"), 13,
       "generic document field requires a typed document value"},
      {"generic document, catalog", ref_enc_catalog_ref("     1   "), ref_enc_column(u"O"), 13,
       "generic document field requires a typed document reference"},
      {"generic document, non-empty without kind", ref_enc_document_ref("     1   ", u"*"),
       ref_enc_column(u"O"), 13, "generic document field requires a typed document reference"},
      {"enumeration column, catalog reference", ref_enc_catalog_ref("     1   "),
       ref_enc_column(u"E"), 9, "generic enumeration field requires a typed enumeration value"},
      {"enumeration value that does not exist", ref_enc_string_value(u"Services"),
       ref_enc_column(u"E", u"enumeration", u"70"), 9,
       "reference field needs a selected value;kind=4;ref=0;scalar=Services;meta=;storage=;"
       "declared=E;reference-kind=enumeration;reference-id=70"},
      {"catalog of another kind", ref_enc_catalog_ref("     1   ", u"21"),
       ref_enc_column(u"B", u"catalog", u"20"), 9, "reference metadata does not match field"},
      {"dynamic column of width 23", ref_enc_catalog_ref("     1   "), ref_enc_column(u"U"), 23,
       "dynamic reference storage not implemented"},
      {"account column, number", ref_enc_number_value(u"5"), ref_enc_column(u"Счет"), 9,
       "account field requires a typed account reference;kind=6;ref=0;meta=;storage=;"
       "logical=Contractor;declared=;reference-kind=;reference-id="},
      {"account that no chart holds", ref_enc_account_ref("B2"), ref_enc_column(u"Счет"), 9,
       "account reference is unresolved"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        error_of([&] { encode_reference_field(c.value, c.binding, fixture.context, c.width); }),
        c.error)
        << c.name;
  }
}

TEST(AccountReferenceEncoding, WidthsAndResolverAnswers) {
  FieldEncodingContext context;
  EXPECT_EQ(encode_account_reference_field(context, ref_enc_account_ref(""), 13), "   0     0   ");
  EXPECT_EQ(encode_account_reference_field(context, ref_enc_account_ref(""), 9), "     0   ");
  EXPECT_EQ(error_of([&] { encode_account_reference_field(context, ref_enc_account_ref(""), 10); }),
            "account reference storage width is unsupported");
  EXPECT_EQ(
      error_of([&] { encode_account_reference_field(context, ref_enc_number_value(u"7"), 9); }),
      "account field requires a typed account reference;kind=6;ref=0;meta=;storage=");
  EXPECT_EQ(
      error_of([&] { encode_account_reference_field(context, ref_enc_account_ref("A1"), 9); }),
      "account reference is unresolved");
  context.resolve_account = [](const value::V7Value&) {
    return std::optional<ResolvedAccountIdentity>(ResolvedAccountIdentity{"1", "    A1   "});
  };
  EXPECT_EQ(
      error_of([&] { encode_account_reference_field(context, ref_enc_account_ref("A1"), 13); }),
      "resolved account raw identity has invalid width");
  EXPECT_TRUE(is_account_type(u" Счет "));
  EXPECT_TRUE(is_account_type(u"Account"));
  EXPECT_FALSE(is_account_type(u"Справочник"));
}

TEST(UniversalFieldEncoding, TwentyThreeCharactersByValueKind) {
  const FieldEncodingContext context;
  value::V7Value yes = ref_enc_of_kind(value::kind::boolean);
  yes.boolean = true;
  value::V7Value date = ref_enc_of_kind(value::kind::date);
  date.date = u"2024-03-15 00:00:00";
  const auto padded = [](std::string text) {
    text.resize(23, ' ');
    return text;
  };
  struct Case {
    const char* name;
    value::V7Value value;
    std::string expected;
  };
  const Case cases[] = {
      {"boolean true", yes, padded("N1")},
      {"number", ref_enc_number_value(u"-12.50"), padded("N-12.50")},
      {"date", date, padded("D20240315")},
      {"string in Windows-1251", ref_enc_string_value(u"Ёж"), padded("S\xA8\xE6")},
      {"empty catalog reference without kind", ref_enc_catalog_ref("", u"*"),
       padded("B1   0     0   ")},
      {"document of kind 123", ref_enc_document_ref("     7   "), padded("O1  3F     7   ")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encode_universal_field(c.value, context), c.expected) << c.name;
  }
  EXPECT_EQ(error_of([&] {
              encode_universal_field(ref_enc_string_value(std::u16string(30, u'x')), context);
            }),
            "universal field value does not fit C23 storage");
  EXPECT_EQ(
      error_of([&] { encode_universal_field(ref_enc_of_kind(value::kind::undefined), context); }),
      "universal field storage type not implemented;kind=1");
  EXPECT_EQ(
      error_of([&] { encode_universal_field(ref_enc_document_ref("     7   ", u"*"), context); }),
      "non-empty universal reference requires concrete metadata");
  EXPECT_EQ(error_of([&] {
              encode_universal_field(ref_enc_of_kind(value::kind::catalog_reference), context);
            }),
            "universal field requires a typed reference");
  // A date without its digits would read back as no value.
  value::V7Value blank_date = ref_enc_of_kind(value::kind::date);
  EXPECT_EQ(error_of([&] { encode_universal_field(blank_date, context); }),
            "universal field date is invalid");
}

}  // namespace
}  // namespace pelmora77::data
