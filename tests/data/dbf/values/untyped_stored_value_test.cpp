// Untyped stored values read back from what the universal encoder writes, and stored texts that
// are no value.
#include "data/dbf/values/untyped_stored_value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/text.h"
#include "core/value/applied/value_reference.h"
#include "core/value/runtime/context_reference.h"
#include "data/dbf/writes/encoding/field_encoding_context.h"
#include "data/dbf/writes/encoding/reference_field_encoding.h"

namespace pelmora77::data {
namespace {
namespace untyped_stored_value_cases {

value::V7Value scalar(int32_t kind, const std::u16string& payload) {
  value::V7Value value;
  value.kind = kind;
  if (kind == value::kind::number) value.number = payload;
  if (kind == value::kind::date) value.date = payload;
  if (kind == value::kind::string) value.text = payload;
  return value;
}

value::V7Value reference(int32_t kind, const char16_t* word, const char16_t* metadata,
                         const std::u16string& storage) {
  value::V7Value value;
  value.kind = kind;
  value.has_reference = true;
  value.reference = *make_context_reference(
      kind, word, metadata, storage, kind == value::kind::document_reference ? metadata : u"", {});
  return value;
}

TEST(UntypedStoredValue, WhatTheUniversalEncoderWritesReadsBackAsTheSameValue) {
  struct Case {
    const char* name;
    value::V7Value value;
  };
  const std::vector<Case> cases = {
      {"number", scalar(value::kind::number, u"-12.5")},
      {"whole number", scalar(value::kind::number, u"7")},
      {"date", scalar(value::kind::date, u"2024-03-15 00:00:00")},
      {"cyrillic string", scalar(value::kind::string, u"Склад №1")},
      {"string of 22 characters", scalar(value::kind::string, u"abcdefghijklmnopqrstuv")},
      {"catalog element",
       reference(value::kind::catalog_reference, u"catalog", u"40", u"dbf-id:202020202033202020")},
      {"empty catalog reference",
       reference(value::kind::catalog_reference, u"catalog", u"40", u"")},
      {"document", reference(value::kind::document_reference, u"document", u"1296",
                             u"dbf-id:202020203132202020")},
  };
  const FieldEncodingContext context;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string stored = encode_universal_field(c.value, context);
    const std::optional<value::V7Value> decoded = decode_untyped_stored_value(stored);
    ASSERT_TRUE(decoded.has_value()) << stored;
    EXPECT_EQ(decoded->kind, c.value.kind);
    EXPECT_EQ(decoded->number, c.value.number);
    EXPECT_EQ(decoded->date, c.value.date);
    EXPECT_EQ(decoded->text, c.value.text);
    EXPECT_EQ(decoded->has_reference, c.value.has_reference);
    if (c.value.has_reference) {
      EXPECT_TRUE(value::references_equal(decoded->reference, c.value.reference));
    }
  }
  // A boolean is kept as a number and comes back as that number.
  value::V7Value yes;
  yes.kind = value::kind::boolean;
  yes.boolean = true;
  const std::optional<value::V7Value> one =
      decode_untyped_stored_value(encode_universal_field(yes, context));
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->kind, value::kind::number);
  EXPECT_EQ(one->number, u"1");
}

TEST(UntypedStoredValue, TextsOfNoStoredFormAreNoValue) {
  for (const std::string stored : {"X12", "N1a", "D2024", "B1  ", "Uxyz", "12"}) {
    SCOPED_TRACE(stored);
    EXPECT_FALSE(decode_untyped_stored_value(stored).has_value());
  }
  const std::optional<value::V7Value> blank = decode_untyped_stored_value(std::string(23, ' '));
  ASSERT_TRUE(blank.has_value());
  EXPECT_EQ(blank->kind, value::kind::empty);
  const std::optional<value::V7Value> undefined = decode_untyped_stored_value("U");
  ASSERT_TRUE(undefined.has_value());
  EXPECT_EQ(undefined->kind, value::kind::undefined);
}

}  // namespace untyped_stored_value_cases
}  // namespace
}  // namespace pelmora77::data
