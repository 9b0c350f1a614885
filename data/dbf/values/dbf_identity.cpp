// Storage identity texts, rows by identity, subconto storage texts, base-36 readers and kind
// words.
#include "data/dbf/values/dbf_identity.h"

#include <algorithm>
#include <stdexcept>

#include "core/text/text.h"
#include "core/value/applied/v7_value.h"
#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/values/identity_text.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/dbf_table.h"
#include "storage/images/data_dictionary_map.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {

namespace {

constexpr char16_t kHex[] = u"0123456789ABCDEF";
constexpr std::u16string_view kPrefix = u"dbf-id:";

std::u16string hex_payload(const std::string& bytes) {
  std::u16string text;
  text.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    text.push_back(kHex[byte >> 4]);
    text.push_back(kHex[byte & 0x0F]);
  }
  return text;
}

int hex_digit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

std::string trim_spaces(const std::string& bytes) {
  const size_t first = bytes.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return bytes.substr(first, bytes.find_last_not_of(' ') - first + 1);
}

using text::is_one_of;

}  // namespace

std::u16string make_dbf_identity(const std::string& bytes) {
  // One allocation: list pages make two of these for every row.
  std::u16string text(kPrefix.size() + bytes.size() * 2, u'0');
  std::copy(kPrefix.begin(), kPrefix.end(), text.begin());
  size_t at = kPrefix.size();
  for (char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    text[at++] = kHex[byte >> 4];
    text[at++] = kHex[byte & 0x0F];
  }
  return text;
}

std::optional<std::string> parse_dbf_identity(const std::u16string& text) {
  if (text.size() < kPrefix.size() || text.compare(0, kPrefix.size(), kPrefix) != 0) {
    return std::nullopt;
  }
  if ((text.size() - kPrefix.size()) % 2 != 0) return std::nullopt;
  std::string bytes;
  for (size_t at = kPrefix.size(); at < text.size(); at += 2) {
    const int high = hex_digit(text[at]);
    const int low = hex_digit(text[at + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<char>((high << 4) | low));
  }
  return bytes;
}

std::u16string make_line_identity(const std::string& owner_bytes, const std::string& line_bytes) {
  return u"dbf-line:" + hex_payload(owner_bytes) + u":" + hex_payload(line_bytes);
}

std::string canonical_dbf_identity(const DataDictionaryMap& map, const value::V7Value& value,
                                   size_t width) {
  const value::Reference& reference = value.reference;
  const std::optional<std::string> bytes = parse_dbf_identity(reference.storage);
  if (bytes && bytes->size() == width) return *bytes;
  const auto fail = [&]() -> std::string {
    throw std::runtime_error(
        "reference has no canonical DBF identity: " + text::ascii_from_wide(reference.object_kind) +
        ":" + text::ascii_from_wide(reference.metadata) + ":" +
        text::ascii_from_wide(reference.storage));
  };
  const bool catalog = reference.object_kind == u"catalog";
  if (!bytes || (!catalog && reference.object_kind != u"document")) return fail();
  const std::u16string* path = catalog ? map.find_catalog_table(reference.metadata)
                                       : map.find_document_table(reference.metadata);
  if (path == nullptr) return fail();
  const database::Table table = database::read_table(database::to_fs_path(*path), true);
  const int32_t column = find_dbf_field(table.fields, catalog ? u"ID" : u"IDDOC");
  const std::optional<uint32_t> row = find_row_by_identity(table, column, reference.storage);
  if (!row) return fail();
  const std::string stored = table.rows[*row].values[static_cast<size_t>(column)].raw;
  if (stored.size() != width) return fail();
  return stored;
}

std::optional<uint32_t> find_row_by_identity(const database::Table& table, int32_t column,
                                             const std::u16string& identity) {
  if (column < 0 || identity.empty()) return std::nullopt;
  const std::optional<std::string> wanted = parse_dbf_identity(identity);
  if (!wanted) return std::nullopt;
  std::optional<uint32_t> candidate;
  bool ambiguous = false;
  for (size_t row = 0; row < table.rows.size(); ++row) {
    const database::Row& record = table.rows[row];
    if (record.deleted || static_cast<size_t>(column) >= record.values.size()) continue;
    const std::string raw = record.values[static_cast<size_t>(column)].raw;
    if (raw == *wanted) return static_cast<uint32_t>(row);
    if (trim_spaces(raw) != *wanted) continue;  // the request itself is taken as it stands
    if (candidate) ambiguous = true;
    candidate = static_cast<uint32_t>(row);
  }
  if (ambiguous) return std::nullopt;
  return candidate;
}

std::string enumeration_subconto_identity(const value::V7Value& value) {
  const value::Reference& reference = value.reference;
  if (value.kind != value::kind::enumeration || !value.has_reference ||
      reference.object_kind != u"enumeration" || reference.empty || reference.logical.empty()) {
    throw std::runtime_error("accounting enumeration subconto has no logical identity");
  }
  const std::u16string base36 = decimal_to_base36(reference.logical);
  if (base36.empty()) {
    throw std::runtime_error("accounting enumeration subconto logical identity is invalid");
  }
  const uint64_t number = decode_base36_storage_number(std::string(base36.begin(), base36.end()));
  return base36_field_text(number, 6) + "   ";
}

std::string reference_subconto_identity(const value::V7Value& value, size_t width) {
  const std::optional<std::string> bytes = parse_dbf_identity(value.reference.storage);
  if (!bytes) throw std::runtime_error("accounting subconto has no canonical DBF identity");
  if (bytes->size() == width) return *bytes;
  if (width == 9 && bytes->size() <= 6) {
    return std::string(6 - bytes->size(), ' ') + *bytes + "   ";
  }
  throw std::runtime_error("accounting subconto identity width is unsupported");
}

std::string subconto_storage_text(const value::V7Value& value,
                                  const application::SubcontoKindDefinition* kind) {
  if (value.kind == value::kind::undefined || value.kind == value::kind::empty ||
      (value.has_reference && value.reference.empty)) {
    return std::string(13, ' ');
  }
  const std::string identity = value.kind == value::kind::enumeration
                                   ? enumeration_subconto_identity(value)
                                   : reference_subconto_identity(value, 9);
  const bool fixed = kind != nullptr && kind->reference_resolved && !kind->type_code.empty();
  if (fixed) return identity + "    ";
  const std::u16string& metadata = value.reference.metadata;
  const std::u16string base36 = decimal_to_base36(metadata);
  if (base36.empty()) throw std::runtime_error("invalid base36 storage identity");
  return base36_field_text(decode_base36_storage_number(std::string(base36.begin(), base36.end())),
                           4) +
         identity;
}

std::optional<std::u16string> parse_base36(const std::u16string& text) {
  if (text.empty()) return std::nullopt;
  for (char16_t c : text) {
    if (c == u' ' || (c >= 0x09 && c <= 0x0D)) return std::nullopt;
  }
  std::u16string decimal = base36_identity_to_decimal(text);
  if (decimal.empty()) return std::nullopt;
  return decimal;
}

uint64_t decode_base36_storage_number(const std::string& text) {
  const std::u16string decimal =
      base36_identity_to_decimal(std::u16string(text.begin(), text.end()));
  if (decimal.empty()) throw std::runtime_error("invalid base36 storage identity");
  uint64_t value = 0;
  for (char16_t c : decimal) value = value * 10 + static_cast<uint64_t>(c - u'0');
  return value;
}

std::optional<std::u16string> enumeration_value_text(const application::ApplicationModel& model,
                                                     const std::u16string& enumeration,
                                                     const std::u16string& stored) {
  const application::EnumerationDefinition* found = model.find_enumeration(enumeration);
  const std::u16string text = trim_white_space(stored);
  if (found == nullptr || text.empty()) return std::nullopt;
  if (text == u"0") return std::u16string();
  const std::optional<std::u16string> decimal = parse_base36(text);
  if (!decimal) return std::nullopt;
  for (const application::EnumerationValue& value : found->values) {
    if (value.id == *decimal || value.name == *decimal || value.synonym == *decimal ||
        value.presentation == *decimal) {
      return value.name;
    }
  }
  return decimal;
}

// "Any catalog" (or document, enumeration) names no object: the model readers keep the kind word
// as the first detail and leave the second empty, older bindings leave both empty.
static bool names_only_kind(const BindingEntry& entry, std::u16string_view kind_word) {
  return entry.type_detail_2.empty() &&
         (entry.type_detail_1.empty() || name_key_equals(entry.type_detail_1, kind_word));
}

bool is_catalog_reference_type(const BindingEntry& entry, size_t width) {
  return width == 9 && names_only_kind(entry, u"catalog") &&
         is_one_of(normalize_name_key(entry.type_text), {u"b", u"справочник", u"catalog"});
}

bool is_document_reference_type(const BindingEntry& entry, size_t width) {
  return (width == 9 || width == 13) && names_only_kind(entry, u"document") &&
         is_one_of(normalize_name_key(entry.type_text), {u"o", u"документ", u"document"});
}

bool is_enumeration_type(const BindingEntry& entry) {
  return names_only_kind(entry, u"enumeration") &&
         is_one_of(normalize_name_key(entry.type_text), {u"e", u"перечисление", u"enumeration"});
}

bool is_any_reference_type(const BindingEntry& entry, size_t width) {
  if (width != 13 || !entry.type_detail_2.empty()) return false;
  const std::u16string detail = normalize_name_key(entry.type_detail_1);
  if (!detail.empty() && detail != u"catalog" && detail != u"document") return false;
  return is_one_of(normalize_name_key(entry.type_text),
                   {u"b", u"справочник", u"catalog", u"документ", u"document"});
}

}  // namespace pelmora77::data
