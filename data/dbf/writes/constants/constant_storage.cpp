// Stored texts of constant and periodic attribute values, and the 1SCONST layout check (see the
// header).
#include "data/dbf/writes/constants/constant_storage.h"

#include <stdexcept>

#include "core/text/text.h"
#include "core/value/applied/v7_value.h"
#include "core/value/applied/value_date_number.h"
#include "core/value/applied/value_literal.h"
#include "core/value/dates/calendar_date.h"
#include "core/value/numbers/decimal.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/dbf/values/identity_text.h"
#include "data/dbf/writes/encoding/field_encoding_context.h"
#include "data/dbf/writes/encoding/reference_field_encoding.h"
#include "metadata/model/application_model.h"
#include "metadata/model/name_keys.h"
#include "metadata/model/type_names.h"
#include "storage/dbf/dbf_text.h"
#include "storage/images/dbf_storage_image.h"

namespace pelmora77::data {

namespace {

namespace type_class = application::type_class;

constexpr size_t kIdentityBytes = 9;
constexpr size_t kNumberTextWidth = 23;
constexpr char kEmptyReference[] = "     0   ";

// A refused value: the code goes to the caller's error text.
struct Refusal {
  const char16_t* code;
};

std::string to_windows1251(const std::u16string& text) {
  if (text.empty()) return {};
  const std::string utf8 = module::utf16_to_utf8(text);
  if (utf8.empty()) throw Refusal{u"constant-scalar-encoding-invalid"};
  try {
    return database::encode_dbf_text(utf8);
  } catch (const std::runtime_error&) {
    throw Refusal{u"constant-scalar-encoding-invalid"};
  }
}

bool is_reference_of(const value::V7Value& value, int32_t kind, std::u16string_view word) {
  return value.kind == kind && value.has_reference && value.reference.object_kind == word;
}

bool of_declared_metadata(const ConstantValueDefinition& definition, const value::V7Value& value) {
  return definition.metadata_id.empty() || value.reference.metadata == definition.metadata_id;
}

// The 9 stored identity bytes of a catalog reference, or nothing.
std::optional<std::string> catalog_identity_bytes(const value::V7Value& value) {
  std::optional<std::string> bytes = parse_dbf_identity(value.reference.storage);
  if (!bytes || bytes->size() != kIdentityBytes) return std::nullopt;
  return bytes;
}

// The kind word of a reference definition: its typed kind word, else the kind its qualified
// type names.
std::u16string reference_kind_word(const ConstantValueDefinition& definition) {
  if (!definition.typed_kind.empty()) return definition.typed_kind;
  return application::qualified_type_prefix(definition.qualified_type);
}

// A text or scalar value given for a typed constant is read as a literal of the constant's type
// first, so that "Истина" stores as a boolean.
value::V7Value converted_scalar(int32_t value_class, const value::V7Value& value) {
  if (value.kind != value::kind::scalar && value.kind != value::kind::text) return value;
  std::optional<value::V7Value> converted = value::parse_literal_text(value_class, value.text);
  return converted ? std::move(*converted) : value;
}

std::string encode_scalar(int32_t value_class, const value::V7Value& given) {
  const value::V7Value value = converted_scalar(value_class, given);
  const auto required = [&]() -> Refusal {
    return Refusal{value_class == type_class::other ? u"constant-type-unsupported"
                                                    : u"constant-typed-scalar-required"};
  };
  if (value.has_reference) throw required();
  switch (value_class) {
    case type_class::string:
      if (value.kind != value::kind::string) throw required();
      return to_windows1251(value.text);
    case type_class::number: {
      value::Decimal number;
      if (value.kind != value::kind::number || !value::read_number_value(value, number)) {
        throw required();
      }
      std::string text = value::format_decimal(number);
      if (text.empty()) throw Refusal{u"constant-scalar-encoding-invalid"};
      return text;
    }
    case type_class::date: {
      if (value.kind != value::kind::date) throw required();
      if (value.date.empty()) return {};
      value::V7Date date;
      if (!value::read_date_value(value, date)) throw required();
      if (date.year == 1 && date.month == 1 && date.day == 1) return {};
      std::string text = value::format_date_time(date);
      if (text.size() < 10) throw Refusal{u"constant-scalar-encoding-invalid"};
      return text.substr(0, 4) + text.substr(5, 2) + text.substr(8, 2);
    }
    case type_class::boolean:
      if (value.kind != value::kind::boolean) throw required();
      return value.boolean ? "1" : "0";
    default:
      throw required();
  }
}

std::string encode_enumeration(const ConstantValueDefinition& definition,
                               const value::V7Value& value) {
  if (!definition.typed || definition.metadata_id.empty() ||
      !is_reference_of(value, value::kind::enumeration, u"enumeration") ||
      value.reference.metadata != definition.metadata_id) {
    throw Refusal{u"constant-typed-enumeration-required"};
  }
  if (value.reference.empty) return {};
  if (value.reference.logical.empty() || !value.holds_well_formed_reference()) {
    throw Refusal{u"constant-storage-identity-invalid"};
  }
  std::string text = decimal_to_base36_text(text::ascii_from_wide(value.reference.logical));
  if (text.empty()) throw Refusal{u"constant-storage-identity-invalid"};
  return text;
}

std::string encode_catalog(const ConstantValueDefinition& definition, const value::V7Value& value) {
  if (!is_reference_of(value, value::kind::catalog_reference, u"catalog") ||
      !of_declared_metadata(definition, value)) {
    throw Refusal{u"constant-typed-catalog-required"};
  }
  if (value.reference.empty) return {};
  std::optional<std::string> bytes = catalog_identity_bytes(value);
  if (!bytes) throw Refusal{u"constant-storage-identity-invalid"};
  return *bytes;
}

std::string encode_account(const ConstantEncodingContext& context,
                           const ConstantValueDefinition& definition, const value::V7Value& value) {
  if (!is_reference_of(value, value::kind::account_reference, u"account") ||
      !of_declared_metadata(definition, value)) {
    throw Refusal{u"constant-typed-account-required"};
  }
  if (value.reference.empty) return {};
  if (!context.account_reference_text) throw Refusal{u"constant-storage-identity-invalid"};
  std::string text = context.account_reference_text(value);
  if (text.size() != 13) throw Refusal{u"constant-storage-identity-invalid"};
  return text;
}

// A constant without a type keeps its value in the universal stored form, which the readers
// decode without knowing the type.
bool is_untyped_definition(const ConstantValueDefinition& definition) {
  if (!definition.qualified_type.empty() || !definition.typed_kind.empty() ||
      !definition.metadata_id.empty()) {
    return false;
  }
  const std::u16string& type = definition.type_name;
  return type.empty() || type == u"U" || type == u"Undefined" || type == u"Неопределенный";
}

std::string encode_untyped(const value::V7Value& value) {
  try {
    return encode_universal_field(value, FieldEncodingContext{});
  } catch (const std::exception&) {
    throw Refusal{u"constant-scalar-encoding-invalid"};
  }
}

std::string encode_value(const ConstantEncodingContext& context,
                         const ConstantValueDefinition& definition, const value::V7Value& value) {
  if (is_untyped_definition(definition)) return encode_untyped(value);
  const int32_t value_class = constant_value_class(definition);
  if (value_class != type_class::reference) return encode_scalar(value_class, value);
  const std::u16string word = reference_kind_word(definition);
  try {
    if (word == u"enumeration") return encode_enumeration(definition, value);
    if (word == u"catalog") return encode_catalog(definition, value);
    if (word == u"account") return encode_account(context, definition, value);
  } catch (const Refusal&) {
    throw;
  } catch (const std::exception&) {
    // A stored identity that cannot be built is the value's fault, not the table's.
    throw Refusal{u"constant-storage-identity-invalid"};
  }
  throw Refusal{u"constant-type-unsupported"};
}

bool is_blank_constant_value(const value::V7Value& value) {
  switch (value.kind) {
    case value::kind::undefined:
    case value::kind::empty:
      return true;
    case value::kind::scalar:
    case value::kind::string:
    case value::kind::text:
      if (value.text.empty()) return true;
      break;
    case value::kind::date:
      if (value.date.empty()) return true;
      break;
    default:
      break;
  }
  return value.has_reference && value.reference.empty;
}

bool is_untyped_catalog_name(const std::u16string& type_name) {
  const std::u16string key =
      application::fold_name_case(application::trim_metadata_text(type_name));
  return key == u"справочник" || key == u"catalog";
}

// The members that a constant and an attribute declare alike.
template <class Declaration>
ConstantValueDefinition value_definition_of(const Declaration& declaration) {
  ConstantValueDefinition definition;
  definition.type_name = declaration.type_code;
  definition.qualified_type = declaration.aggregate_type;
  definition.typed_kind = declaration.reference_kind;
  definition.metadata_id = declaration.reference_target;
  definition.typed = declaration.reference_resolved;
  definition.length = declaration.length;
  definition.scale = declaration.precision;
  return definition;
}

uint16_t value_column_width(own_document_storage::Image& image) {
  return image.schema.fields[image.field_index("VALUE")].length;
}

}  // namespace

ConstantValueDefinition constant_value_definition(const application::ConstantDefinition& constant) {
  return value_definition_of(constant);
}

ConstantValueDefinition constant_value_definition(const application::MetadataParameter& attribute) {
  return value_definition_of(attribute);
}

int32_t constant_value_class(const ConstantValueDefinition& definition) {
  if (!definition.typed_kind.empty()) return type_class::reference;
  const int32_t by_name = application::classify_type_name(definition.type_name);
  if (by_name != type_class::other) return by_name;
  if (!application::qualified_type_prefix(definition.qualified_type).empty()) {
    return type_class::reference;
  }
  return type_class::other;
}

const std::vector<ConstantStorageColumn>& constant_storage_columns() {
  static const std::vector<ConstantStorageColumn> columns = {
      {"OBJID", 'C', 9},  {"ID", 'C', 4},    {"DATE", 'D', 8}, {"PARTNO", 'N', 3},
      {"VALUE", 'C', 23}, {"DOCID", 'C', 9}, {"TIME", 'C', 6}, {"ACTNO", 'N', 6},
      {"LINENO", 'N', 4}, {"TVALUE", 'C', 3}};
  return columns;
}

uint32_t check_constant_storage_column(own_document_storage::Image& image, std::string_view column,
                                       char type, uint16_t width) {
  const uint32_t index = image.field_index(column);
  const database::Field& field = image.schema.fields[index];
  if (field.type != type || field.length != width) {
    throw std::runtime_error("1SCONST schema is not the confirmed Marlo layout: " +
                             std::string(column));
  }
  return index;
}

void check_constant_storage_layout(own_document_storage::Image& image) {
  for (const ConstantStorageColumn& column : constant_storage_columns()) {
    check_constant_storage_column(image, column.name, column.type, column.width);
  }
}

std::string decimal_to_base36_text(const std::string& decimal) {
  for (char c : decimal) {
    if (c < '0' || c > '9') return {};
  }
  return text::ascii_from_wide(decimal_to_base36(std::u16string(decimal.begin(), decimal.end())));
}

std::string constant_storage_id(const std::u16string& metadata_id) {
  if (!text::is_all_digits(metadata_id)) return {};
  const std::string digits = decimal_to_base36_text(text::ascii_from_wide(metadata_id));
  if (digits.empty() || digits.size() > 4) return {};
  return std::string(4 - digits.size(), ' ') + digits;
}

std::optional<std::string> encode_constant_value(const ConstantEncodingContext& context,
                                                 const ConstantValueDefinition& definition,
                                                 const value::V7Value& value,
                                                 std::u16string& error) {
  try {
    return encode_value(context, definition, value);
  } catch (const Refusal& refusal) {
    error = refusal.code;
    return std::nullopt;
  }
}

std::optional<std::vector<std::string>> encode_constant_value_parts(
    own_document_storage::Image& image, const ConstantEncodingContext& context,
    const ConstantValueDefinition& definition, const value::V7Value& value, std::u16string& error) {
  if (is_blank_constant_value(value)) return std::vector<std::string>{};
  std::optional<std::string> text = encode_constant_value(context, definition, value, error);
  if (!text) return std::nullopt;
  const size_t width = value_column_width(image);
  if (width == 0) {
    error = u"constant-storage-schema-unsupported";
    return std::nullopt;
  }
  std::vector<std::string> parts;
  for (size_t at = 0; at < text->size(); at += width) {
    parts.push_back(pad_constant_text(text->substr(at, width), width));
  }
  if (parts.empty()) parts.emplace_back(width, ' ');
  return parts;
}

std::string encode_periodic_catalog_value(own_document_storage::Image& image,
                                          const ConstantValueDefinition& definition,
                                          bool allow_untyped, const value::V7Value& value) {
  const bool untyped = allow_untyped && definition.typed_kind.empty() &&
                       definition.metadata_id.empty() &&
                       is_untyped_catalog_name(definition.type_name);
  const auto conflict = []() {
    return std::runtime_error("periodic attribute catalog type conflicts with metadata");
  };
  if (!untyped && definition.typed_kind != u"catalog") throw conflict();
  if (!is_reference_of(value, value::kind::catalog_reference, u"catalog") ||
      !of_declared_metadata(definition, value)) {
    throw conflict();
  }
  const size_t width = value_column_width(image);
  const auto padded = [&](const std::string& text) {
    if (text.size() > width) {
      throw std::runtime_error("periodic attribute catalog identity exceeds storage");
    }
    return pad_constant_text(text, width);
  };
  if (value.reference.empty) return padded(kEmptyReference);
  const std::optional<std::string> bytes = catalog_identity_bytes(value);
  if (!bytes) throw std::runtime_error("periodic attribute catalog identity is not canonical");
  if (!untyped) return padded(*bytes);
  const std::string kind = constant_storage_id(value.reference.metadata);
  if (kind.empty()) {
    throw std::runtime_error("periodic attribute catalog metadata identity is invalid");
  }
  return padded(kind + *bytes);
}

std::string encode_periodic_date(const std::u16string& date) {
  std::u16string digits = date;
  if (date.size() >= 10 && date[4] == u'-' && date[7] == u'-') {
    digits = date.substr(0, 4) + date.substr(5, 2) + date.substr(8, 2);
  }
  if (digits.size() != 8 || !text::is_all_digits(digits)) {
    throw std::runtime_error("periodic attribute date is invalid");
  }
  return text::ascii_from_wide(digits);
}

std::string encode_periodic_number(const value::V7Value& value,
                                   const ConstantValueDefinition& definition) {
  value::Decimal number;
  if (value.kind != value::kind::number || !value::read_number_value(value, number)) {
    throw std::runtime_error("periodic attribute value is not numeric");
  }
  value::Decimal rounded;
  if (definition.scale < 0 || !value::decimal_round_half_up(number, definition.scale, rounded)) {
    throw std::runtime_error("periodic attribute value cannot be rounded to confirmed scale");
  }
  const std::string text = value::format_decimal(rounded);
  if (text.empty()) {
    throw std::runtime_error("periodic attribute value cannot be rounded to confirmed scale");
  }
  const int32_t length = definition.length;
  if (length < 1 || length > static_cast<int32_t>(kNumberTextWidth) - 1) {
    throw std::runtime_error("periodic numeric attribute length exceeds VALUE storage");
  }
  const size_t field = static_cast<size_t>(length) + 1;
  if (text.size() > field) {
    throw std::runtime_error("periodic numeric value exceeds declared attribute length");
  }
  return std::string(field - text.size(), ' ') + text + std::string(kNumberTextWidth - field, ' ');
}

std::string pad_constant_text(const std::string& text, size_t width) {
  if (text.size() > width) throw std::runtime_error("constant storage value exceeds field width");
  return text + std::string(width - text.size(), ' ');
}

}  // namespace pelmora77::data
