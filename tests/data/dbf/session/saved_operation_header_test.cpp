#include "data/dbf/session/saved_operation_header.h"

#include <gtest/gtest.h>

#include <iterator>

#include "core/text/text.h"

namespace pelmora77::data {
namespace {

// A stand-in value text for the frame's tests: strings as "S:<text>", numbers as "N:<digits>".
SavedValueText test_values() {
  SavedValueText values;
  values.to_text = [](const value::V7Value& value, std::string& text, std::string& error) {
    if (value.kind == value::kind::string) {
      text = "S:" + utf16_to_utf8(value.text);
      return true;
    }
    if (value.kind == value::kind::number) {
      text = "N:" + utf16_to_utf8(value.number);
      return true;
    }
    error = "value-file-output-null";
    return false;
  };
  values.from_text = [](const std::string& text, value::V7Value& out, std::string& error) {
    if (text.rfind("S:", 0) == 0) {
      out.kind = value::kind::string;
      out.text = utf8_to_utf16(text.substr(2));
      return true;
    }
    if (text.rfind("N:", 0) == 0) {
      out.kind = value::kind::number;
      out.number = utf8_to_utf16(text.substr(2));
      return true;
    }
    if (text == "L:") {
      out.kind = value::kind::value_list;
      return true;
    }
    error = "value-file-syntax-invalid";
    return false;
  };
  return values;
}

value::V7Value string_value(const char16_t* text) {
  value::V7Value value;
  value.kind = value::kind::string;
  value.text = text;
  return value;
}

SavedOperationHeader sample() {
  SavedOperationHeader header;
  header.document_kind_identity = u"50";
  header.document_identity = u"dbf-id:202020203141202020";
  header.write_sequence = 3;
  header.document_revision = 1;
  return header;
}

std::vector<uint8_t> encode(SavedOperationHeader header) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(encode_saved_operation_header(header, &bytes, &error, test_values())) << error;
  return bytes;
}

std::string decode_error(const std::vector<uint8_t>& bytes) {
  SavedOperationHeader out;
  std::string error;
  if (decode_saved_operation_header(bytes.data(), bytes.size(), &out, &error, test_values())) {
    return "decoded";
  }
  return error;
}

void put_u64(std::vector<uint8_t>& bytes, uint64_t value) {
  for (int shift = 0; shift < 64; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

void put_text(std::vector<uint8_t>& bytes, const std::string& text) {
  put_u64(bytes, text.size());
  bytes.insert(bytes.end(), text.begin(), text.end());
}

// A frame built by hand, sealed with a correct fingerprint.
std::vector<uint8_t> frame(uint64_t version, uint64_t count,
                           const std::vector<std::pair<std::string, std::string>>& fields) {
  std::vector<uint8_t> bytes = {'P', 'M', '7', '7', 'S', 'O', 'H', '1'};
  put_u64(bytes, version);
  put_text(bytes, "50");
  put_text(bytes, "dbf-id:20");
  put_u64(bytes, 1);
  put_u64(bytes, 1);
  put_u64(bytes, count);
  for (const auto& [name, text] : fields) {
    put_text(bytes, name);
    put_text(bytes, text);
  }
  put_text(bytes, fnv1a64_text(bytes.data(), bytes.size()));
  return bytes;
}

TEST(SavedOperationHeader, RoundTripsWithFieldsInNameOrder) {
  SavedOperationHeader header = sample();
  header.fields["Склад"] = string_value(u"Основной");
  header.fields["Amount"].kind = value::kind::number;
  header.fields["Amount"].number = u"12.50";
  const std::vector<uint8_t> bytes = encode(header);
  SavedOperationHeader out;
  std::string error = "stale";
  ASSERT_TRUE(
      decode_saved_operation_header(bytes.data(), bytes.size(), &out, &error, test_values()));
  EXPECT_EQ(error, "");
  EXPECT_EQ(out.document_kind_identity, u"50");
  EXPECT_EQ(out.document_identity, header.document_identity);
  EXPECT_EQ(out.write_sequence, 3u);
  EXPECT_EQ(out.document_revision, 1u);
  ASSERT_EQ(out.fields.size(), 2u);
  EXPECT_EQ(out.fields.begin()->first, "Amount");
  EXPECT_EQ(out.fields["Склад"].text, u"Основной");
  EXPECT_EQ(out.fingerprint.size(), 24u);
  EXPECT_EQ(out.fingerprint.rfind("fnv1a64:", 0), 0u);
}

TEST(SavedOperationHeader, EmptyHeaderSizeAndEveryFlippedByte) {
  const SavedOperationHeader header = sample();
  const std::vector<uint8_t> bytes = encode(header);
  ASSERT_EQ(bytes.size(), 88u + 2 + 25);
  // Every byte before the seal, by what a flipped low bit makes of it. A changed length or count
  // fails before the seal is checked; anything that still reads as a frame fails at the seal.
  struct Region {
    size_t first;
    size_t last;
    const char* error;
  };
  const Region regions[] = {
      {0, 23, "saved-operation-header-format-invalid"},        // magic, version, identity length
      {24, 25, "saved-operation-header-fingerprint-invalid"},  // the metadata identity "50"
      {26, 26,
       "saved-operation-header-fingerprint-invalid"},     // storage length 25 -> 24 still reads
      {27, 33, "saved-operation-header-format-invalid"},  // storage length past the frame
      {34, 74, "saved-operation-header-fingerprint-invalid"},  // storage identity and counters
      {75, 76, "saved-operation-header-field-invalid"},   // 1 or 256 fields: the seal as a name
      {77, 82, "saved-operation-header-format-invalid"},  // more fields than the limit
  };
  ASSERT_EQ(regions[std::size(regions) - 1].last + 1, bytes.size() - 32);
  for (const Region& region : regions) {
    for (size_t at = region.first; at <= region.last; ++at) {
      std::vector<uint8_t> damaged = bytes;
      damaged[at] ^= 0x01;
      EXPECT_EQ(decode_error(damaged), region.error) << "byte " << at;
    }
  }
  std::vector<uint8_t> longer = bytes;
  longer.push_back(0);
  EXPECT_EQ(decode_error(longer), "saved-operation-header-fingerprint-invalid");
  std::vector<uint8_t> shorter(bytes.begin(), bytes.end() - 1);
  EXPECT_EQ(decode_error(shorter), "saved-operation-header-fingerprint-invalid");
}

TEST(SavedOperationHeader, EncodeRefusals) {
  struct Case {
    const char* name;
    void (*change)(SavedOperationHeader&);
    const char* error;
  };
  const Case cases[] = {
      {"version", [](SavedOperationHeader& h) { h.format_version = 2; },
       "saved-operation-header-shape-invalid"},
      {"metadata", [](SavedOperationHeader& h) { h.document_kind_identity.clear(); },
       "saved-operation-header-shape-invalid"},
      {"counter", [](SavedOperationHeader& h) { h.document_revision = 0; },
       "saved-operation-header-shape-invalid"},
      {"identity", [](SavedOperationHeader& h) { h.document_identity = u"dbf-id:ё"; },
       "saved-operation-header-canonical-identity-invalid"},
      {"empty name", [](SavedOperationHeader& h) { h.fields[""] = string_value(u"x"); },
       "saved-operation-header-field-invalid"},
      {"list", [](SavedOperationHeader& h) { h.fields["a"].kind = value::kind::value_list; },
       "saved-operation-header-field-invalid"},
      {"object",
       [](SavedOperationHeader& h) {
         h.fields["a"] = string_value(u"x");
         h.fields["a"].object_identity = u"7";
       },
       "saved-operation-header-field-invalid"},
      {"value text", [](SavedOperationHeader& h) { h.fields["a"].kind = value::kind::date; },
       "value-file-output-null"},
  };
  for (const Case& c : cases) {
    SavedOperationHeader header = sample();
    c.change(header);
    std::vector<uint8_t> bytes = {1, 2, 3};
    std::string error;
    EXPECT_FALSE(encode_saved_operation_header(header, &bytes, &error, test_values())) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3})) << c.name;
  }
  SavedOperationHeader header = sample();
  std::string error;
  EXPECT_FALSE(encode_saved_operation_header(header, nullptr, &error, test_values()));
  EXPECT_EQ(error, "saved-operation-header-shape-invalid");
}

TEST(SavedOperationHeader, DecodeRefusalsOfHandBuiltFrames) {
  std::vector<std::pair<std::string, std::string>> many;
  for (int index = 0; index < 4097; ++index)
    many.push_back({"f" + std::to_string(100000 + index), "S:x"});
  std::vector<std::pair<std::string, std::string>> limit(many.begin(), many.end() - 1);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* error;
  };
  const Case cases[] = {
      {"4096 fields", frame(1, 4096, limit), "decoded"},
      {"4097 fields", frame(1, 4097, many), "saved-operation-header-format-invalid"},
      {"version 2", frame(2, 0, {}), "saved-operation-header-format-invalid"},
      {"magic", {'P', 'M', '7', '7'}, "saved-operation-header-format-invalid"},
      {"any order", frame(1, 2, {{"b", "S:1"}, {"a", "S:2"}}), "decoded"},
      {"repeated name", frame(1, 2, {{"a", "S:1"}, {"a", "S:2"}}),
       "saved-operation-header-field-invalid"},
      {"empty name", frame(1, 1, {{"", "S:1"}}), "saved-operation-header-field-invalid"},
      {"collection", frame(1, 1, {{"a", "L:"}}), "saved-operation-header-field-invalid"},
      {"value text", frame(1, 1, {{"a", "?"}}), "value-file-syntax-invalid"},
      {"count beyond data", frame(1, 3, {{"a", "S:1"}}), "saved-operation-header-field-invalid"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_error(c.bytes), c.error) << c.name;
  SavedOperationHeader untouched = sample();
  std::string error;
  const std::vector<uint8_t> bad = frame(2, 0, {});
  EXPECT_FALSE(
      decode_saved_operation_header(bad.data(), bad.size(), &untouched, &error, test_values()));
  EXPECT_EQ(untouched.document_kind_identity, u"50");
  EXPECT_EQ(untouched.write_sequence, 3u);
}

TEST(SavedOperationHeader, ReadersCheckTheirBounds) {
  const std::vector<uint8_t> bytes = {5, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f'};
  size_t position = 0;
  std::string text;
  ASSERT_TRUE(read_header_text(bytes.data(), bytes.size(), position, text));
  EXPECT_EQ(text, "abcde");
  EXPECT_EQ(position, 13u);
  uint64_t number = 0;
  EXPECT_FALSE(read_header_u64(bytes.data(), bytes.size(), position, number));
  std::vector<uint8_t> huge = {0, 0, 0, 0, 1, 0, 0, 0};
  position = 0;
  EXPECT_FALSE(read_header_text(huge.data(), huge.size(), position, text));
  EXPECT_EQ(fnv1a64_text(nullptr, 0), "fnv1a64:14650fb0739d0383");
}

}  // namespace
}  // namespace pelmora77::data
