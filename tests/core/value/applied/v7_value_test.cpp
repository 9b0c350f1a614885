// Kinds, references, equality, ordering and text forms of applied values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/value/applied/logical_field_ref.h"
#include "core/value/applied/v7_value.h"
#include "core/value/applied/value_compare.h"
#include "core/value/applied/value_date_number.h"
#include "core/value/applied/value_literal.h"
#include "core/value/applied/value_reference.h"
#include "core/value/applied/value_utf8.h"
#include "core/value/numbers/numeric_attribute.h"
#include "core/value/runtime/context_reference.h"
#include "tests/core/value/value_fixtures.h"

namespace pelmora77::value {
namespace {

using test::account;
using test::boolean_of;
using test::catalog_item;
using test::document_ref;
using test::enumeration_value;
using test::object_of;
using test::scalar_of;
using test::storage_reference;

std::string utf8(const std::u16string& text) { return wide_to_utf8(text); }

TEST(ValueKind, NamesAndReferenceKinds) {
  const std::vector<std::string> tokens = {"undefined",
                                           "empty",
                                           "scalar",
                                           "string",
                                           "date",
                                           "number",
                                           "boolean",
                                           "catalog_reference",
                                           "catalog_object",
                                           "document_reference",
                                           "document_object",
                                           "enumeration",
                                           "account_reference",
                                           "subconto_kind",
                                           "accounting_totals",
                                           "value_list",
                                           "value_table",
                                           "query",
                                           "text",
                                           "table_document",
                                           "external_component",
                                           "composite_reference",
                                           "accounting_operation",
                                           "accounting_posting",
                                           "periodic_attribute",
                                           "table_section",
                                           "account_chart"};
  for (int32_t k = 1; k <= 27; ++k) EXPECT_EQ(value_kind_name(k), tokens[k - 1]) << k;
  for (int32_t k : {0, 28, -1, 1000}) EXPECT_STREQ(value_kind_name(k), "unsupported") << k;
  std::vector<int32_t> references;
  for (int32_t k = -1; k <= 29; ++k) {
    if (is_reference_kind(k)) references.push_back(k);
  }
  EXPECT_EQ(references, (std::vector<int32_t>{8, 9, 10, 11, 12, 13, 14, 22, 27}));
}

TEST(V7Value, ConstructorsAndTextForms) {
  const V7Value fresh;
  EXPECT_EQ(fresh.kind, 0);
  EXPECT_TRUE(fresh.reference.is_default());
  EXPECT_FALSE(fresh.presentation.resolved);
  EXPECT_EQ(make_undefined_v7_value().kind, kind::undefined);
  const V7Value empty = set_empty_v7_value();
  EXPECT_EQ(empty.kind, kind::empty);
  EXPECT_TRUE(empty.presentation.resolved);

  V7Value copy = catalog_item(u"Goods", u"dbf-id:01");
  SharedV7Value shared = make_shared_v7_value(copy);
  copy.reference.storage = u"changed";
  EXPECT_EQ(shared->reference.storage, u"dbf-id:01");

  struct Case {
    V7Value value;
    std::u16string scalar;
    std::u16string text;
  };
  V7Value empty_reference = catalog_item(u"Goods", u"");
  empty_reference.reference.empty = true;
  V7Value mixed = scalar_of(kind::string, u"t");
  mixed.number = u"5";
  const std::vector<Case> cases = {
      {scalar_of(kind::number, u"12.50"), u"12.50", u"12.50"},
      {scalar_of(kind::date, u"2024-01-05 00:00:00"), u"2024-01-05 00:00:00",
       u"2024-01-05 00:00:00"},
      {boolean_of(true), u"1", u"1"},
      {boolean_of(false), u"0", u"0"},
      {scalar_of(kind::string, u"abc"), u"abc", u"abc"},
      {mixed, u"5", u"t"},  // the scalar text prefers the number
      {catalog_item(u"Goods", u"dbf-id:01"), u"dbf-id:01", u""},
      {enumeration_value(u"Colors", u"Red"), u"Red", u""},
      {empty_reference, u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(value_kind_name(c.value.kind));
    EXPECT_EQ(c.value.scalar_text(), c.scalar);
    EXPECT_EQ(v7value_text(c.value), c.text);
  }

  V7Value shown;
  set_presentation_text(shown, u"Shown");
  EXPECT_EQ(shown.presentation, (Presentation{u"Shown", u"Shown", u"Shown", true}));
  Presentation fallback{u"", u"second", u"", false};
  EXPECT_EQ(fallback.display_text(), u"second");
}

TEST(Reference, WellFormedness) {
  struct Case {
    const char* name;
    int32_t kind;
    Reference reference;
    bool expected;
  };
  auto with = [](Reference r, auto change) {
    change(r);
    return r;
  };
  const Reference catalog = storage_reference(u"catalog", u"Goods", u"1");
  const Reference document = with(storage_reference(u"document", u"Invoice", u"1"),
                                  [](Reference& r) { r.type_scope = u"Invoice"; });
  const Reference enumeration = enumeration_value(u"Colors", u"Red").reference;
  const Reference numeric = with(catalog, [](Reference& r) {
    r.storage.clear();
    r.identity_mode = identity_mode::numeric;
    r.numeric_id = 7;
    r.id_suffix = {1, 2, 3};
  });
  const std::vector<Case> cases = {
      {"catalog by storage", 8, catalog, true},
      {"catalog object", 9, catalog, true},
      {"catalog word on a document kind", 10, catalog, false},
      {"document word on a catalog kind", 8, document, false},
      {"document", 10, document, true},
      {"document without type scope", 10,
       with(document, [](Reference& r) { r.type_scope.clear(); }), false},
      {"document word on a composite kind needs a type scope", 22,
       with(document, [](Reference& r) { r.type_scope.clear(); }), false},
      {"any word for composite", 22, storage_reference(u"whatever", u"X", u"1"), true},
      {"any word for subconto", 14, storage_reference(u"whatever", u"X", u"1"), true},
      {"chart", 27, storage_reference(u"chart", u"Main", u"1"), true},
      {"chart needs its word", 27, storage_reference(u"account", u"Main", u"1"), false},
      {"not a reference kind", 4, catalog, false},
      {"kind 0", 0, catalog, false},
      {"empty object kind", 8, with(catalog, [](Reference& r) { r.object_kind.clear(); }), false},
      {"empty metadata", 8, with(catalog, [](Reference& r) { r.metadata.clear(); }), false},
      {"enumeration value by name", 12, enumeration, true},
      {"enumeration with neither empty nor name", 12,
       with(enumeration, [](Reference& r) { r.logical.clear(); }), false},
      {"empty enumeration", 12, enumeration_value(u"Colors", u"").reference, true},
      {"empty with a logical name", 12, with(enumeration, [](Reference& r) { r.empty = true; }),
       false},
      {"logical on a catalog", 8, with(catalog, [](Reference& r) { r.logical = u"x"; }), false},
      {"logical on an account", 13,
       with(storage_reference(u"account", u"Main", u"41"), [](Reference& r) { r.logical = u"x"; }),
       true},
      {"mode 0 with storage", 8,
       with(catalog,
            [](Reference& r) {
              r.identity_mode = 0;
              r.empty = true;
            }),
       false},
      {"mode 0 empty", 8,
       with(catalog,
            [](Reference& r) {
              r.identity_mode = 0;
              r.empty = true;
              r.storage.clear();
            }),
       true},
      {"mode 1 empty", 8, with(catalog, [](Reference& r) { r.empty = true; }), false},
      {"mode 1 without storage", 8, with(catalog, [](Reference& r) { r.storage.clear(); }), false},
      {"mode 1 with numeric id", 8, with(catalog, [](Reference& r) { r.numeric_id = 1; }), false},
      {"mode 1 with suffix", 8, with(catalog, [](Reference& r) { r.id_suffix[2] = 1; }), false},
      {"mode 2 numeric", 8, numeric, true},
      {"mode 2 numeric marked empty", 8, with(numeric, [](Reference& r) { r.empty = true; }),
       false},
      {"mode 2 zero id empty", 8,
       with(numeric,
            [](Reference& r) {
              r.numeric_id = 0;
              r.empty = true;
            }),
       true},
      {"mode 2 zero id not empty", 8, with(numeric, [](Reference& r) { r.numeric_id = 0; }), false},
      {"mode 2 with storage", 8, with(numeric, [](Reference& r) { r.storage = u"1"; }), false},
      {"unknown mode", 8, with(catalog, [](Reference& r) { r.identity_mode = 3; }), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reference_is_well_formed(c.kind, c.reference), c.expected) << c.name;
  }
  V7Value typed = catalog_item(u"Goods", u"1");
  EXPECT_TRUE(typed.holds_well_formed_reference());
  typed.has_reference = false;
  EXPECT_FALSE(typed.holds_well_formed_reference());
}

TEST(Reference, AccountIdentityNormalisation) {
  struct Case {
    std::u16string storage;
    std::u16string normalised;
  };
  const std::vector<Case> cases = {
      {u"A 0 B", u"A B"},       {u"A B", u"A B"},
      {u"  A\tB", u"A B"},      {u"A X B", u"A X B"},
      {u"A 0", u"A 0"},         {u"A 0  ", u"A 0  "},
      {u"  A", u"A"},           {u"", u""},
      {u"A  0\t B", u"A B"},    {u" A 0 B C", u"A B C"},
      {u" A 00 B", u" A 00 B"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8(normalized_storage_identity(account(c.storage).reference)), utf8(c.normalised))
        << utf8(c.storage);
  }
  // Other object kinds keep their storage text as it is.
  EXPECT_EQ(normalized_storage_identity(catalog_item(u"G", u"A 0 B").reference), u"A 0 B");
}

TEST(Reference, SemanticAndMemberwiseEquality) {
  struct Case {
    const char* name;
    Reference a;
    Reference b;
    bool semantic;
    bool memberwise;
  };
  auto with = [](Reference r, auto change) {
    change(r);
    return r;
  };
  const Reference catalog = catalog_item(u"Goods", u"1").reference;
  const Reference red = enumeration_value(u"Colors", u"Red").reference;
  const std::vector<Case> cases = {
      {"accounts with a 0 middle token", account(u"A 0 B").reference, account(u"A B").reference,
       true, false},
      {"accounts with other blanks", account(u" A\tB").reference, account(u"A B").reference, true,
       false},
      {"different accounts", account(u"A X B").reference, account(u"A B").reference, false, false},
      {"type detail differs", catalog, with(catalog, [](Reference& r) { r.type_detail = u"x"; }),
       true, false},
      {"enumeration values differ", red, enumeration_value(u"Colors", u"Blue").reference, false,
       false},
      {"catalog logical differs", catalog, with(catalog, [](Reference& r) { r.logical = u"x"; }),
       true, false},
      {"type scope differs", catalog, with(catalog, [](Reference& r) { r.type_scope = u"x"; }),
       false, false},
      {"metadata differs", catalog, with(catalog, [](Reference& r) { r.metadata = u"Other"; }),
       false, false},
      {"storage differs", catalog, with(catalog, [](Reference& r) { r.storage = u"2"; }), false,
       false},
      {"suffix differs", catalog, with(catalog, [](Reference& r) { r.id_suffix[0] = 1; }), false,
       false},
      {"identical", catalog, catalog, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(references_equal(c.a, c.b), c.semantic) << c.name;
    EXPECT_EQ(references_equal(c.b, c.a), c.semantic) << c.name;
    EXPECT_EQ(c.a == c.b, c.memberwise) << c.name;
  }
}

TEST(Reference, EnumerationAndContextReferences) {
  std::optional<Reference> red = make_enumeration_reference(u"Colors", u"Red");
  ASSERT_TRUE(red);
  EXPECT_EQ(red->object_kind, u"enumeration");
  EXPECT_FALSE(red->empty);
  EXPECT_TRUE(reference_is_well_formed(kind::enumeration, *red));
  std::optional<Reference> none = make_enumeration_reference(u"Colors", u"");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty);
  EXPECT_TRUE(reference_is_well_formed(kind::enumeration, *none));
  EXPECT_FALSE(make_enumeration_reference(u"", u"Red"));

  std::optional<Reference> item = make_context_reference(8, u"catalog", u"Goods", u"1", u"", u"d");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->identity_mode, identity_mode::storage);
  EXPECT_FALSE(item->empty);
  EXPECT_EQ(item->type_detail, u"d");
  std::optional<Reference> blank =
      make_context_reference(10, u"document", u"Inv", u"", u"Inv", u"");
  ASSERT_TRUE(blank);
  EXPECT_TRUE(blank->empty);
  EXPECT_EQ(blank->identity_mode, identity_mode::none);
  EXPECT_FALSE(make_context_reference(8, u"document", u"Inv", u"1", u"Inv", u""));
  EXPECT_FALSE(make_context_reference(10, u"document", u"Inv", u"1", u"", u""));
}

TEST(Reference, AdoptEmptyReferenceType) {
  V7Value typed = document_ref(u"7");
  typed.reference.type_detail = u"detail";
  for (V7Value target : {make_undefined_v7_value(), set_empty_v7_value(),
                         scalar_of(kind::string, u""), scalar_of(kind::text, u"")}) {
    SCOPED_TRACE(value_kind_name(target.kind));
    ASSERT_TRUE(adopt_empty_reference_type(typed, target));
    EXPECT_EQ(target.kind, kind::document_reference);
    EXPECT_TRUE(target.has_reference);
    EXPECT_TRUE(target.reference.empty);
    EXPECT_TRUE(target.reference.storage.empty());
    EXPECT_EQ(target.reference.type_scope, u"Invoice");
    EXPECT_EQ(target.reference.type_detail, u"detail");
    EXPECT_TRUE(target.presentation.resolved);
  }
  V7Value text = scalar_of(kind::string, u"x");
  EXPECT_FALSE(adopt_empty_reference_type(typed, text));
  EXPECT_EQ(text.text, u"x");
  V7Value number = scalar_of(kind::number, u"");
  EXPECT_FALSE(adopt_empty_reference_type(typed, number));
  V7Value already = catalog_item(u"Goods", u"1");
  already.kind = kind::undefined;
  EXPECT_FALSE(adopt_empty_reference_type(typed, already));
  V7Value untyped = scalar_of(kind::string, u"1");
  V7Value target = make_undefined_v7_value();
  EXPECT_FALSE(adopt_empty_reference_type(untyped, target));
  EXPECT_EQ(target.kind, kind::undefined);
}

TEST(V7Value, Equality) {
  struct Case {
    const char* name;
    V7Value a;
    V7Value b;
    bool equal;
  };
  V7Value presented = scalar_of(kind::number, u"5");
  set_presentation_text(presented, u"five");
  V7Value detailed = catalog_item(u"Goods", u"1");
  detailed.reference.type_detail = u"x";
  V7Value flagged = scalar_of(kind::string, u"1");
  flagged.has_reference = true;
  const std::vector<Case> cases = {
      {"string and number 5", scalar_of(kind::string, u"5"), scalar_of(kind::number, u"5"), false},
      {"two numbers 5", scalar_of(kind::number, u"5"), presented, true},
      {"numbers by text, not value", scalar_of(kind::number, u"5.0"), scalar_of(kind::number, u"5"),
       false},
      {"objects without text", object_of(kind::value_list, u"a"), object_of(kind::value_list, u"b"),
       true},
      {"booleans", boolean_of(true), boolean_of(false), false},
      {"same reference", catalog_item(u"Goods", u"1"), catalog_item(u"Goods", u"1"), true},
      {"references compare memberwise", catalog_item(u"Goods", u"1"), detailed, false},
      {"accounts compare raw storage", account(u"A 0 B"), account(u"A B"), false},
      {"reference-like and plain", flagged, scalar_of(kind::string, u"1"), false},
      {"undefined and empty", make_undefined_v7_value(), set_empty_v7_value(), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(v7_values_equal(c.a, c.b), c.equal) << c.name;
    EXPECT_EQ(v7_values_equal(c.b, c.a), c.equal) << c.name;
  }
}

TEST(V7Value, Ordering) {
  struct Case {
    const char* name;
    V7Value a;
    V7Value b;
    bool comparable;
    int32_t order;
    bool with_presentation;
    int32_t presentation_order;
  };
  const V7Value undefined = make_undefined_v7_value();
  const std::vector<Case> cases = {
      {"string and scalar by text", scalar_of(kind::string, u"ab"), scalar_of(kind::scalar, u"b"),
       true, -1, true, -1},
      {"prefix is smaller", scalar_of(kind::string, u"ab"), scalar_of(kind::string, u"a"), true, 1,
       true, 1},
      {"code unit order", scalar_of(kind::string, u"Я"), scalar_of(kind::string, u"a"), true, 1,
       true, 1},
      {"two undefined", undefined, undefined, true, 0, true, 0},
      {"dates", scalar_of(kind::date, u"2024-01-05 10:00:00"),
       scalar_of(kind::date, u"2024-01-05 09:59:59"), true, 1, true, 1},
      {"unreadable date", scalar_of(kind::date, u"2024-02-30 00:00:00"),
       scalar_of(kind::date, u"2024-01-05 09:59:59"), false, 0, false, 0},
      {"numbers by value", scalar_of(kind::number, u"10"), scalar_of(kind::number, u"9.99"), true,
       1, true, 1},
      {"negative numbers", scalar_of(kind::number, u"-2"), scalar_of(kind::number, u"-1.5"), true,
       -1, true, -1},
      {"1.10 and 1.1", scalar_of(kind::number, u"1.10"), scalar_of(kind::number, u"1.1"), true, 0,
       true, 0},
      {"booleans", boolean_of(false), boolean_of(true), true, -1, true, -1},
      {"number 1.50 and string 1.5", scalar_of(kind::number, u"1.50"),
       scalar_of(kind::string, u"1.5"), false, 0, true, 0},
      {"number 10.00 and string 10", scalar_of(kind::number, u"10.00"),
       scalar_of(kind::string, u"10"), false, 0, true, 0},
      {"number and undefined", scalar_of(kind::number, u"1"), undefined, false, 0, true, 1},
      {"two text values", scalar_of(kind::text, u"a"), scalar_of(kind::text, u"b"), false, 0, true,
       -1},
      {"date and string through the day-first text", scalar_of(kind::date, u"2024-01-05 00:00:00"),
       scalar_of(kind::string, u"05.01.2024"), false, 0, true, 0},
      {"references never", catalog_item(u"G", u"1"), catalog_item(u"G", u"2"), false, 0, false, 0},
      {"objects never", object_of(kind::value_list, u"a"), object_of(kind::value_list, u"b"), false,
       0, false, 0},
  };
  for (const Case& c : cases) {
    int32_t order = 7;
    EXPECT_EQ(compare_v7_values(c.a, c.b, order), c.comparable) << c.name;
    EXPECT_EQ(order, c.order) << c.name;
    order = 7;
    EXPECT_EQ(compare_v7_values_or_presentation(c.a, c.b, order), c.with_presentation) << c.name;
    if (c.with_presentation) {
      EXPECT_EQ(order, c.presentation_order) << c.name;
    }
  }
}

TEST(V7Value, ComparisonText) {
  struct Case {
    V7Value value;
    bool ok;
    std::u16string text;
  };
  const std::vector<Case> cases = {
      {make_undefined_v7_value(), true, u""},
      {set_empty_v7_value(), true, u""},
      {scalar_of(kind::text, u"t"), true, u"t"},
      {scalar_of(kind::date, u"2024-01-05 13:00:00"), true, u"05.01.2024"},
      {scalar_of(kind::date, u"0001-01-01 00:00:00"), true, u""},
      {scalar_of(kind::date, u"junk"), false, u""},
      {scalar_of(kind::number, u"12.50"), true, u"12.5"},
      {scalar_of(kind::number, u"10.00"), true, u"10"},
      {scalar_of(kind::number, u"100"), true, u"100"},
      {scalar_of(kind::number, u"-0.0"), true, u"0"},
      {scalar_of(kind::number, u"x"), false, u""},
      {scalar_of(kind::number, u"100.000"), true, u"100"},
      {scalar_of(kind::number, u"-1.50"), true, u"-1.5"},
      {scalar_of(kind::number, u"0.000"), true, u"0"},
      {boolean_of(true), true, u"1"},
      {boolean_of(false), true, u"0"},
      {catalog_item(u"G", u"1"), false, u""},
  };
  for (const Case& c : cases) {
    std::u16string text = u"unchanged";
    EXPECT_EQ(comparison_text(c.value, text), c.ok) << utf8(c.value.scalar_text());
    if (c.ok) {
      EXPECT_EQ(utf8(text), utf8(c.text));
    } else {
      // A value that cannot be shown leaves the caller's text as it was.
      EXPECT_EQ(utf8(text), "unchanged");
    }
  }
}

TEST(V7Value, DateAndNumberAccessors) {
  V7Date date;
  date.year = 2024;
  date.month = 2;
  date.day = 29;
  date.hour = 23;
  const V7Value dated = make_date_value(date);
  EXPECT_EQ(dated.kind, kind::date);
  EXPECT_EQ(dated.date, u"2024-02-29 23:00:00");
  V7Date back;
  ASSERT_TRUE(read_date_value(dated, back));
  EXPECT_EQ(compare_dates(back, date), 0);
  date.year = 2023;
  EXPECT_EQ(make_date_value(date).kind, kind::none);
  EXPECT_FALSE(read_date_value(scalar_of(kind::date, u""), back));
  EXPECT_FALSE(read_date_value(scalar_of(kind::date, u"2024-01-05 00:00:0\u0660"), back));
  EXPECT_FALSE(read_date_value(scalar_of(kind::string, u"2024-01-05 00:00:00"), back));

  Decimal number;
  ASSERT_TRUE(parse_decimal("-12.5", 5, number));
  const V7Value numbered = make_number_value(number);
  EXPECT_EQ(numbered.kind, kind::number);
  EXPECT_EQ(numbered.number, u"-12.5");
  Decimal broken;
  broken.set_digits("1x");
  EXPECT_EQ(make_number_value(broken).kind, kind::none);

  struct ReadCase {
    std::u16string text;
    bool ok;
    std::string digits;
    uint32_t scale;
  };
  const std::vector<ReadCase> reads = {
      {u"1.500", true, "1500", 3}, {u"1.50", true, "150", 2}, {u"007", true, "7", 0},
      {u"0.00", true, "000", 2},   {u"1.", false, "", 0},     {u"", false, "", 0},
      {u"1e3", false, "", 0},
  };
  for (const ReadCase& c : reads) {
    Decimal read;
    EXPECT_EQ(read_number_value(scalar_of(kind::number, c.text), read), c.ok) << utf8(c.text);
    if (!c.ok) continue;
    EXPECT_EQ(read.digits(), c.digits) << utf8(c.text);
    EXPECT_EQ(read.scale, c.scale) << utf8(c.text);
  }
  // A number text of the full 4096 digits keeps its written scale; one more digit is refused.
  const std::u16string widest = u"1." + std::u16string(4094, u'0') + u"0";
  Decimal read;
  ASSERT_TRUE(read_number_value(scalar_of(kind::number, widest), read));
  EXPECT_EQ(read.digits().size(), 4096u);
  EXPECT_EQ(read.scale, 4095u);
  EXPECT_FALSE(read_number_value(scalar_of(kind::number, widest + u"0"), read));

  struct RoundCase {
    std::u16string text;
    uint32_t places;
    std::u16string result;
  };
  const std::vector<RoundCase> rounds = {
      {u"2.5", 0, u"3"},    {u"-2.5", 0, u"-3"}, {u"1.2345", 2, u"1.23"}, {u"1.005", 2, u"1.01"},
      {u"1.50", 1, u"1.5"}, {u"1.5", 3, u"1.5"}, {u"1.4999", 3, u"1.5"},
  };
  for (const RoundCase& c : rounds) {
    V7Value source = scalar_of(kind::number, c.text);
    V7Value out;
    ASSERT_TRUE(round_number_value(source, c.places, out)) << utf8(c.text);
    EXPECT_EQ(utf8(out.number), utf8(c.result)) << utf8(c.text);
    if (c.result != c.text) {
      EXPECT_EQ(out.presentation.primary, c.result);
      EXPECT_TRUE(out.presentation.resolved);
    }
  }
  V7Value out = boolean_of(true);
  EXPECT_FALSE(round_number_value(scalar_of(kind::string, u"1.5"), 0, out));
  EXPECT_EQ(out.kind, kind::boolean);
}

TEST(V7Value, LiteralTexts) {
  struct Case {
    int32_t type;
    std::u16string text;
    bool ok;
    int32_t kind;
    std::u16string payload;  // text, number, date or "1"/"0"
    std::u16string presentation;
  };
  const std::vector<Case> cases = {
      {1, u" any text ", true, kind::string, u" any text ", u" any text "},
      {2, u"007.50", true, kind::number, u"7.5", u"7.5"},
      {2, u"-3", true, kind::number, u"-3", u"-3"},
      {2, u" 1", false, 0, u"", u""},
      {2, u"1,5", false, 0, u"", u""},
      {2, u"١", false, 0, u"", u""},
      {3, u"", true, kind::date, u"0001-01-01 00:00:00", u""},
      {3, u"   ", true, kind::date, u"0001-01-01 00:00:00", u""},
      {3, u"2024-01-05 10:11:12", true, kind::date, u"2024-01-05 10:11:12", u"2024-01-05 10:11:12"},
      {3, u"2024-01-05", false, 0, u"", u""},
      {3, u" 2024-01-05 10:11:12", false, 0, u"", u""},
      {3, u"2024-02-30 00:00:00", false, 0, u"", u""},
      {4, u"Да", true, kind::boolean, u"1", u"Да"},
      {4, u"Истина", true, kind::boolean, u"1", u"Да"},
      {4, u"True", true, kind::boolean, u"1", u"Да"},
      {4, u"1", true, kind::boolean, u"1", u"Да"},
      {4, u"Ложь", true, kind::boolean, u"0", u"Нет"},
      {4, u"false", true, kind::boolean, u"0", u"Нет"},
      {4, u"0", true, kind::boolean, u"0", u"Нет"},
      {4, u"истина", false, 0, u"", u""},
      {4, u" true", false, 0, u"", u""},
      {4, u"TRUE", false, 0, u"", u""},
      {5, u"x", false, 0, u"", u""},
      {0, u"x", false, 0, u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " '" + utf8(c.text) + "'");
    std::optional<V7Value> parsed = parse_literal_text(c.type, c.text);
    ASSERT_EQ(parsed.has_value(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(parsed->kind, c.kind);
    EXPECT_EQ(utf8(v7value_text(*parsed)), utf8(c.payload));
    EXPECT_EQ(parsed->presentation,
              (Presentation{c.presentation, c.presentation, c.presentation, true}));
  }
}

TEST(FieldsAndAttributes, LogicalFieldReferences) {
  using field::LogicalFieldRef;
  struct Case {
    LogicalFieldRef ref;
    bool consistent;
  };
  const std::vector<Case> cases = {
      {{0, u"Price", 0, u""}, true},      {{0, u"", 0, u""}, false},
      {{0, u"Price", 3, u""}, false},     {{1, u"", 13, u""}, true},
      {{1, u"", 0, u""}, false},          {{1, u"", 2, u"x"}, false},
      {{2, u"", 0, u"Содержание"}, true}, {{2, u"x", 0, u"y"}, false},
      {{3, u"", 0, u""}, false},          {{-1, u"", 0, u""}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.ref.is_consistent(), c.consistent);
  EXPECT_TRUE(field::is_standard_field_13({1, u"", 13, u""}));
  EXPECT_FALSE(field::is_standard_field_13({1, u"", 12, u""}));
  EXPECT_FALSE(field::is_standard_field_13({0, u"", 13, u""}));
}

TEST(FieldsAndAttributes, NumericAttributeTypes) {
  struct Case {
    std::u16string type;
    std::u16string first;
    std::u16string second;
    bool numeric;
  };
  const std::vector<Case> cases = {
      {u"N", u"", u"", true},
      {u"Число", u"catalog", u"", true},
      {u"number", u"", u"", true},
      {u"U", u"", u"", true},
      {u"Неопределенный", u"", u"", true},
      {u"undefined", u"catalog", u"", false},
      {u"u", u"", u"12", false},
      {u"S", u"", u"", false},
      {u"", u"", u"", false},
      {u" n", u"", u"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_numeric_attribute_type(c.type, c.first, c.second), c.numeric) << utf8(c.type);
  }
}

}  // namespace
}  // namespace pelmora77::value
