// Constant and periodic attribute rows of 1SCONST (see the header).
#include "data/dbf/writes/constants/constant_writer.h"

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/value/applied/v7_value.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/dbf/values/identity_text.h"
#include "metadata/model/application_model.h"
#include "metadata/model/name_keys.h"
#include "metadata/model/type_names.h"
#include "storage/dbf/dbf_table.h"
#include "storage/images/dbf_storage_image.h"

namespace pelmora77::data {

namespace {

using own_document_storage::Image;

constexpr char kNoObject[] = "     0   ";
constexpr size_t kPartNumberWidth = 3;

// The key of the rows of one value; DATE is spaces for a constant that is not periodic.
struct ValueRowKey {
  std::string objid;
  std::string id;
  std::string date;
};

std::string trim_blanks(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string field_text(Image& image, uint32_t row, const char* field) {
  const std::vector<uint8_t> bytes = image.field_bytes(row, field, false);
  return std::string(bytes.begin(), bytes.end());
}

// The stored part number; unreadable numbers sort after every readable one.
uint32_t part_number(Image& image, uint32_t row) {
  const std::string text = field_text(image, row, "PARTNO");
  uint32_t number = 0;
  bool digits = false;
  for (char c : text) {
    if (c == ' ') continue;
    if (c < '0' || c > '9') return UINT32_MAX;
    number = number * 10 + static_cast<uint32_t>(c - '0');
    digits = true;
  }
  return digits ? number : 0;
}

// The live rows of the value, in part order. The index answers when its tag leads with
// OBJID+ID; otherwise every row is read.
std::vector<uint32_t> value_rows(Image& image, const ValueRowKey& key) {
  std::vector<uint32_t> candidates;
  if (std::optional<std::vector<uint32_t>> found =
          image.rows_by_key("OBJID+ID", key.objid + key.id, false)) {
    candidates = std::move(*found);
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  } else {
    for (uint32_t row = 0; row < image.row_count; ++row) candidates.push_back(row);
  }
  std::vector<std::pair<uint32_t, uint32_t>> rows;  // part number, row
  for (const uint32_t row : candidates) {
    if (image.is_row_deleted(row, false) || field_text(image, row, "OBJID") != key.objid ||
        field_text(image, row, "ID") != key.id || field_text(image, row, "DATE") != key.date) {
      continue;
    }
    const std::string document = field_text(image, row, "DOCID");
    if (!is_blank_identity_text(std::u16string(document.begin(), document.end()))) continue;
    rows.emplace_back(part_number(image, row), row);
  }
  std::sort(rows.begin(), rows.end());
  std::vector<uint32_t> ordered;
  for (const auto& [part, row] : rows) ordered.push_back(row);
  return ordered;
}

std::string part_number_text(size_t part) {
  const std::string digits = std::to_string(part);
  if (digits.size() > kPartNumberWidth) {
    throw std::runtime_error("constant storage value exceeds field width");
  }
  return std::string(kPartNumberWidth - digits.size(), ' ') + digits;
}

// Replaces the value's rows by one row per part: existing rows are rewritten in part order,
// missing ones appended, surplus ones deleted.
void replace_value_rows(Image& image, const ValueRowKey& key,
                        const std::vector<std::string>& parts) {
  const std::vector<uint32_t> existing = value_rows(image, key);
  for (size_t part = 0; part < parts.size(); ++part) {
    const uint32_t row = part < existing.size() ? existing[part] : image.append_row();
    image.write_field(row, "OBJID", key.objid);
    image.write_field(row, "ID", key.id);
    image.write_field(row, "DATE", key.date);
    image.write_field(row, "PARTNO", part_number_text(part));
    image.write_field(row, "VALUE", parts[part]);
  }
  for (size_t surplus = parts.size(); surplus < existing.size(); ++surplus) {
    image.mark_row_deleted(existing[surplus]);
  }
}

// A periodic attribute whose type names a catalog without a kind word of its own: the periodic
// catalog encoder decides whether it may be stored untyped.
bool names_catalog(const ConstantValueDefinition& definition) {
  if (!definition.typed_kind.empty()) return false;
  if (application::qualified_type_prefix(definition.qualified_type) == u"catalog") return true;
  const std::u16string key =
      application::fold_name_case(application::trim_metadata_text(definition.type_name));
  return key == u"справочник" || key == u"catalog";
}

size_t writer_value_column_width(Image& image) {
  return image.schema.fields[image.field_index("VALUE")].length;
}

// The widths every constant row relies on: ID 4, OBJID 9, VALUE 23, DATE 8, PARTNO 3.
bool has_constant_widths(Image& image) {
  static const std::pair<const char*, uint16_t> kWidths[] = {
      {"ID", 4}, {"OBJID", 9}, {"VALUE", 23}, {"DATE", 8}, {"PARTNO", 3}};
  for (const auto& [name, width] : kWidths) {
    const std::optional<uint32_t> index = database::find_field_index(image.schema, name);
    if (!index || image.schema.fields[*index].length != width) return false;
  }
  return true;
}

bool is_no_document(const std::string& text) {
  return text == kNoObject || text.find_first_not_of(' ') == std::string::npos;
}

// The fields of a constant row besides its VALUE.
void write_constant_row_fields(Image& image, uint32_t row, const std::string& id,
                               const std::string& date, size_t part) {
  image.write_field(row, "OBJID", no_document_identity());
  image.write_field(row, "ID", pad_constant_text(id, 4));
  image.write_field(row, "DATE", date);
  image.write_field(row, "PARTNO", part_number_text(part));
  // The document columns, where the table has them, in their stored forms.
  static const std::pair<const char*, const char16_t*> kNoDocument[] = {
      {"DOCID", u"     0   "}, {"TIME", u""}, {"ACTNO", u"0"}, {"LINENO", u"0"}, {"TVALUE", u""}};
  for (const auto& [column, text] : kNoDocument) {
    if (database::find_field_index(image.schema, column)) image.write_field_text(row, column, text);
  }
}

// The live rows of the constant (trimmed ID, OBJID empty or "0") that pass the date test.
template <class DateTest>
std::vector<uint32_t> constant_rows(Image& image, const std::string& id, DateTest date_test) {
  const std::string trimmed_id = trim_blanks(id);
  std::vector<uint32_t> rows;
  for (uint32_t row = 0; row < image.row_count; ++row) {
    if (image.is_row_deleted(row, false)) continue;
    if (trim_blanks(field_text(image, row, "ID")) != trimmed_id) continue;
    const std::string objid = trim_blanks(field_text(image, row, "OBJID"));
    if (!objid.empty() && objid != "0") continue;
    if (!date_test(field_text(image, row, "DATE"))) continue;
    rows.push_back(row);
  }
  return rows;
}

// The value of one date replaces the rows of that date that no document set.
void write_periodic_constant_rows(Image& image, const std::string& id, const std::string& date,
                                  const std::vector<std::string>& parts) {
  for (const uint32_t row :
       constant_rows(image, id, [&](const std::string& stored) { return stored == date; })) {
    if (is_no_document(field_text(image, row, "DOCID"))) image.mark_row_deleted(row);
  }
  for (size_t part = 0; part < parts.size(); ++part) {
    const uint32_t row = image.append_row();
    write_constant_row_fields(image, row, id, date, part);
    image.write_field(row, "VALUE", parts[part]);
  }
}

// A plain constant keeps its rows: part 0 first, parts beyond the value deleted, missing parts
// appended as copies of part 0.
bool write_plain_constant_rows(Image& image, const std::string& id,
                               const std::vector<std::string>& parts, std::u16string& error) {
  std::map<uint64_t, uint32_t> by_part;
  for (const uint32_t row : constant_rows(image, id, [](const std::string& stored) {
         return stored.find_first_not_of(' ') == std::string::npos;
       })) {
    const std::string number = trim_blanks(field_text(image, row, "PARTNO"));
    if (number.empty() || number.size() > 9 ||
        number.find_first_not_of("0123456789") != std::string::npos) {
      error = u"constant-storage-part-invalid";
      return false;
    }
    if (!by_part.emplace(std::stoull(number), row).second) {
      error = u"constant-storage-ambiguous";
      return false;
    }
  }
  if (by_part.empty()) {
    const uint32_t row = image.append_row();
    write_constant_row_fields(image, row, id, std::string(8, ' '), 0);
    image.write_field(row, "VALUE", std::string(value_column_width(image), ' '));
    by_part.emplace(0, row);
  }
  const auto first = by_part.find(0);
  if (first == by_part.end()) {
    error = u"constant-storage-row-missing";
    return false;
  }
  const uint32_t first_row = first->second;
  for (const auto& [part, row] : by_part) {
    if (part >= parts.size()) image.mark_row_deleted(row);
  }
  for (size_t part = 0; part < parts.size(); ++part) {
    uint32_t row = 0;
    if (const auto found = by_part.find(part); found != by_part.end()) {
      row = found->second;
    } else {
      const std::vector<uint8_t> copy(image.row_bytes(first_row).begin(),
                                      image.row_bytes(first_row).end());
      row = image.append_row();
      image.writable_row(row) = copy;
      image.write_field(row, "PARTNO", part_number_text(part));
    }
    image.write_field(row, "VALUE", parts[part]);
  }
  return true;
}

}  // namespace

const std::string& no_document_identity() {
  static const std::string identity = kNoObject;
  return identity;
}

bool write_constant_value(Image& constants, const ConstantEncodingContext& context,
                          const application::ConstantDefinition& constant,
                          const value::V7Value& value, const std::u16string& date,
                          std::u16string& error) {
  if (!has_constant_widths(constants)) {
    error = u"constant-storage-schema-unsupported";
    return false;
  }
  const std::string id = constant_storage_id(constant.id);
  if (id.empty()) {
    error = u"constant-storage-identity-invalid";
    return false;
  }
  std::optional<std::vector<std::string>> parts = encode_constant_value_parts(
      constants, context, constant_value_definition(constant), value, error);
  if (!parts) return false;
  // A blank value is kept as one VALUE of spaces: a constant with no row reads as never set,
  // which differs from set to an empty value.
  if (parts->empty()) parts->push_back(pad_constant_text({}, value_column_width(constants)));
  if (!date.empty()) {
    check_constant_storage_layout(constants);
    write_periodic_constant_rows(constants, id, encode_periodic_date(date), *parts);
    return true;
  }
  if (parts->size() > 1 &&
      application::classify_type_name(constant) != application::type_class::string) {
    error = u"constant-storage-value-too-long";
    return false;
  }
  return write_plain_constant_rows(constants, id, *parts, error);
}

bool write_periodic_value(Image& constants, const ConstantEncodingContext& context,
                          const application::MetadataParameter& attribute,
                          const std::u16string& object_identity, const std::u16string& date,
                          const value::V7Value& value, std::u16string& error) {
  check_constant_storage_layout(constants);
  const std::optional<std::string> object = parse_dbf_identity(object_identity);
  const std::string id = constant_storage_id(attribute.id);
  if (!object || object->size() != 9 || id.empty()) {
    error = u"constant-storage-identity-invalid";
    return false;
  }
  const ValueRowKey key{*object, id, encode_periodic_date(date)};
  const ConstantValueDefinition definition = constant_value_definition(attribute);
  const int32_t value_class = constant_value_class(definition);
  const bool catalog = value_class == application::type_class::reference &&
                       (definition.typed_kind == u"catalog" || names_catalog(definition));
  std::vector<std::string> parts;
  if (value_class == application::type_class::number) {
    parts.push_back(encode_periodic_number(value, definition));
  } else if (catalog) {
    parts.push_back(encode_periodic_catalog_value(constants, definition, true, value));
  } else {
    std::optional<std::vector<std::string>> encoded =
        encode_constant_value_parts(constants, context, definition, value, error);
    if (!encoded) return false;
    parts = std::move(*encoded);
    if (parts.empty()) parts.push_back(pad_constant_text({}, writer_value_column_width(constants)));
  }
  replace_value_rows(constants, key, parts);
  return true;
}

}  // namespace pelmora77::data
