// Provider rows to object states and back (see the header). The position key and the identity
// codecs read the stored bytes of a "dbf-id:" identity: six base-36 characters of the object
// number followed by the three characters of the database sign.
#include "data/object_runtime/object_state_helpers.h"

#include <utility>

#include "core/text/text.h"
#include "core/value/applied/value_reference.h"
#include "core/value/runtime/context_reference.h"

namespace pelmora77::object_runtime {
namespace {

bool state_suffix_is_zero(const value::Reference& reference) {
  return reference.id_suffix == std::array<uint8_t, 3>{};
}

int32_t hex_digit_value(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// The value's text as a flag reads it: empty for an empty value, the storage identity of a
// reference, "1"/"0" for a boolean, else its number, date or string text, else its stored text
// while that still describes it.
std::u16string flag_text_of(const FieldValue& field) {
  const value::V7Value& v = field.value;
  if (v.kind == value::kind::empty || (v.has_reference && v.reference.empty)) return {};
  if (v.kind == value::kind::catalog_reference || v.kind == value::kind::document_reference ||
      v.kind == value::kind::composite_reference || v.has_reference) {
    return v.reference.storage;
  }
  if (v.kind == value::kind::boolean) return v.boolean ? u"1" : u"0";
  if (!v.number.empty()) return v.number;
  if (!v.date.empty()) return v.date;
  if (!v.text.empty()) return v.text;
  if (field.has_stored_text && field.stored_basis == v7value_text(v)) return field.stored_text;
  return {};
}

bool field_reference_is_assignable(const field::LogicalFieldRef& ref) {
  if (!ref.presentation.empty()) return false;
  if (ref.kind == field::form::attribute) return !ref.name.empty() && ref.number == 0;
  return ref.kind == field::form::standard && ref.name.empty() && ref.number != 0;
}

bool holds_native_identity(const value::V7Value& v) {
  return v.has_reference && v.reference.identity_mode == value::identity_mode::numeric;
}

}  // namespace

bool is_confirmed_reference(const value::Reference& reference, bool allow_logical) {
  if (reference.object_kind.empty() || reference.metadata.empty()) return false;
  if (!reference.logical.empty() && !(allow_logical && !reference.empty)) return false;
  switch (reference.identity_mode) {
    case value::identity_mode::none:
      return reference.empty && reference.storage.empty() && reference.numeric_id == 0 &&
             state_suffix_is_zero(reference);
    case value::identity_mode::storage:
      return !reference.empty && !reference.storage.empty() && reference.numeric_id == 0 &&
             state_suffix_is_zero(reference);
    case value::identity_mode::numeric:
      return reference.storage.empty() && reference.empty == (reference.numeric_id == 0);
    default:
      return false;
  }
}

std::optional<value::Reference> reference_from_identity(const data::ObjectKey& identity) {
  int32_t value_kind = value::kind::composite_reference;
  if (identity.kind == u"document") {
    value_kind = value::kind::document_reference;
  } else if (identity.kind == u"catalog") {
    value_kind = value::kind::catalog_reference;
  } else if (identity.kind == u"account") {
    value_kind = value::kind::account_reference;
  }
  std::u16string type_scope = identity.qualifier;
  if (identity.kind == u"document" && type_scope.empty()) type_scope = identity.metadata_identity;
  return make_context_reference(value_kind, identity.kind, identity.metadata_identity,
                                identity.object_identity, std::move(type_scope), {});
}

data::ObjectKey make_object_key(const value::Reference& reference) {
  return data::ObjectKey{reference.object_kind, reference.metadata, reference.storage,
                         reference.type_scope};
}

std::optional<value::V7Value> convert_provider_value(const data::FieldValue& cell) {
  const value::V7Value& v = cell.value;
  if (v.kind != value::kind::none) {
    if (v.has_reference) {
      if (!value::reference_is_well_formed(v.kind, v.reference)) return std::nullopt;
      return v;
    }
    const value::Reference& r = v.reference;
    if (!r.object_kind.empty() || !r.metadata.empty() || !r.logical.empty() || !r.storage.empty() ||
        !r.type_scope.empty() || r.empty) {
      return std::nullopt;
    }
    return v;
  }
  value::V7Value text;
  text.kind = value::kind::scalar;
  text.presentation.primary = cell.stored;
  text.presentation.secondary = cell.stored;
  text.presentation.tertiary = cell.stored;
  text.presentation.resolved = true;
  text.text = cell.display.empty() ? cell.stored : cell.display;
  return text;
}

std::optional<std::vector<FieldValue>> make_field_values(
    const std::vector<data::RecordField>& columns, const std::vector<data::FieldValue>& cells) {
  const size_t count = std::min(columns.size(), cells.size());
  std::vector<FieldValue> fields;
  fields.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    std::optional<value::V7Value> converted = convert_provider_value(cells[i]);
    if (!converted) return std::nullopt;
    FieldValue field;
    field.field = columns[i].field;
    field.caption = columns[i].title;
    field.stored_text = cells[i].stored;
    field.stored_basis = v7value_text(*converted);
    field.value = std::move(*converted);
    field.has_stored_text = true;
    fields.push_back(std::move(field));
  }
  return fields;
}

std::optional<std::vector<DocumentLineState>> make_document_lines(
    const std::u16string& document_metadata, const std::vector<data::RecordField>& columns,
    const std::vector<data::DataRow>& rows) {
  std::vector<DocumentLineState> lines;
  lines.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const data::DataRow& row = rows[i];
    data::ObjectKey key = row.key;
    if (key.kind.empty()) {
      key = data::ObjectKey{u"document-line", document_metadata, row.identity, {}};
    }
    std::optional<value::Reference> reference = reference_from_identity(key);
    if (!reference) return std::nullopt;
    std::optional<std::vector<FieldValue>> fields = make_field_values(columns, row.cells);
    if (!fields) return std::nullopt;
    DocumentLineState line;
    line.reference = std::move(*reference);
    line.line_number = row.line_number > 0 ? row.line_number : static_cast<int64_t>(i + 1);
    line.flags = {row.deletion_mark, row.posted, row.closed_flag, row.is_folder};
    line.fields = std::move(*fields);
    lines.push_back(std::move(line));
  }
  return lines;
}

const FieldValue* find_field_value(const std::vector<FieldValue>& fields, int32_t number) {
  const field::LogicalFieldRef key = field::LogicalFieldRef::standard_field(number);
  for (const FieldValue& field : fields) {
    if (field.field == key) return &field;
  }
  return nullptr;
}

bool read_boolean_field(const std::vector<FieldValue>& fields, const field::LogicalFieldRef& ref) {
  for (const FieldValue& field : fields) {
    if (!(field.field == ref)) continue;
    const std::u16string text = flag_text_of(field);
    return text == u"true" || text == u"1" || text == u"T" || text == u"*";
  }
  return false;
}

ObjectFlags read_state_flags(const std::vector<FieldValue>& fields) {
  ObjectFlags flags{};
  flags[object_flag::present] = 1;
  flags[object_flag::marked] =
      read_boolean_field(fields, field::LogicalFieldRef::standard_field(standard_field::is_marked));
  flags[object_flag::posted] =
      read_boolean_field(fields, field::LogicalFieldRef::standard_field(standard_field::closed));
  return flags;
}

bool is_single_standard_field(const std::vector<field::LogicalFieldRef>& fields) {
  return fields.size() == 1 && fields.front().is_consistent() &&
         fields.front().kind == field::form::standard &&
         fields.front().number == standard_field::identity;
}

value::V7Value make_number_value(int64_t number) {
  value::V7Value result;
  result.kind = value::kind::number;
  const std::string digits = std::to_string(number);
  result.number.assign(digits.begin(), digits.end());
  return result;
}

std::u16string make_document_position_key(const std::vector<FieldValue>& fields,
                                          const std::u16string& storage_id) {
  const FieldValue* date = find_field_value(fields, standard_field::date);
  const FieldValue* time = find_field_value(fields, standard_field::time);
  if (date == nullptr || time == nullptr) return {};
  // A date value carries its time too; only the calendar part counts here.
  const std::u16string date_text = date->value.kind == value::kind::date
                                       ? date->value.date.substr(0, 10)
                                       : v7value_text(date->value);
  std::u16string date_digits;
  for (char16_t c : date_text) {
    if (c >= u'0' && c <= u'9') date_digits.push_back(c);
  }
  if (date_digits.size() != 8) return {};
  std::string time_text;
  for (char16_t c : v7value_text(time->value)) {
    if (c == u' ' || c == u'\t') continue;
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'))) return {};
    time_text.push_back(static_cast<char>(c));
  }
  if (time_text.empty() || time_text.size() > 6) return {};
  time_text.insert(0, 6 - time_text.size(), '0');
  const std::optional<std::string> bytes = decode_dbf_id(storage_id);
  if (!bytes || bytes->size() != 9) return {};
  const std::optional<uint64_t> time_number = parse_base36(trim_blanks(time_text));
  const std::optional<uint64_t> object_number = parse_base36(trim_blanks(bytes->substr(0, 6)));
  if (!time_number || !object_number) return {};
  std::u16string key =
      u"0" + date_digits + pad_decimal(*time_number, 9) + pad_decimal(*object_number, 10);
  for (size_t i = 6; i < 9; ++i) key.push_back(static_cast<unsigned char>((*bytes)[i]));
  return key;
}

bool is_read_view_usable(const RuntimeReadView& view) {
  return view.lease_number != 0 && !view.session_token.empty() && view.owner != nullptr;
}

std::optional<std::string> decode_dbf_id(const std::u16string& text) {
  static constexpr std::u16string_view kPrefix = u"dbf-id:";
  if (text.size() <= kPrefix.size() ||
      std::u16string_view(text).substr(0, kPrefix.size()) != kPrefix) {
    return std::nullopt;
  }
  const size_t digits = text.size() - kPrefix.size();
  if (digits % 2 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(digits / 2);
  for (size_t i = kPrefix.size(); i < text.size(); i += 2) {
    const int32_t high = hex_digit_value(text[i]);
    const int32_t low = hex_digit_value(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return bytes;
}

std::optional<uint64_t> parse_base36(const std::string& text) {
  if (text.empty() || text.size() > 6) return std::nullopt;
  uint64_t number = 0;
  for (char c : text) {
    int32_t digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'A' && c <= 'Z') digit = c - 'A' + 10;
    if (c >= 'a' && c <= 'z') digit = c - 'a' + 10;
    if (digit < 0) return std::nullopt;
    number = number * 36 + static_cast<uint64_t>(digit);
  }
  return number;
}

std::string trim_blanks(const std::string& bytes) {
  const size_t first = bytes.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return bytes.substr(first, bytes.find_last_not_of(' ') - first + 1);
}

std::u16string pad_decimal(uint64_t number, size_t width) {
  const std::string digits = std::to_string(number);
  std::u16string text;
  if (digits.size() < width) text.assign(width - digits.size(), u'0');
  text.append(digits.begin(), digits.end());
  return text;
}

std::vector<data::FieldChange> make_field_assignments(const std::vector<FieldValue>& fields) {
  std::vector<data::FieldChange> changes;
  changes.reserve(fields.size());
  for (const FieldValue& field : fields) {
    if (!field_reference_is_assignable(field.field)) continue;
    changes.emplace_back(field.field, field.value);
  }
  return changes;
}

bool has_standard_field_change(const std::vector<data::FieldChange>& changes, int32_t number) {
  for (const data::FieldChange& change : changes) {
    if (change.targets_standard_field(number)) return true;
  }
  return false;
}

void remove_standard_field_changes(std::vector<data::FieldChange>& changes) {
  std::erase_if(changes, [](const data::FieldChange& change) {
    return change.field.kind == field::form::standard &&
           (change.field.number == standard_field::is_marked ||
            change.field.number == standard_field::identity);
  });
}

bool has_native_cobjid_value(const std::vector<FieldValue>& fields) {
  for (const FieldValue& field : fields) {
    if (holds_native_identity(field.value)) return true;
  }
  return false;
}

ObjectState make_object_command_failure(std::u16string code, std::u16string message) {
  ObjectState state;
  state.code = std::move(code);
  state.message = std::move(message);
  return state;
}

}  // namespace pelmora77::object_runtime
