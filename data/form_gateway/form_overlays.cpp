// Copies and form overlays (see the header).
#include "data/form_gateway/form_overlays.h"

#include <string>
#include <utility>

#include "core/value/runtime/context_reference.h"
#include "data/object_runtime/object_state_helpers.h"

namespace pelmora77::application {
namespace {

namespace sf = object_runtime::standard_field;

bool is_standard(const field::LogicalFieldRef& field, int32_t number) {
  return field == field::LogicalFieldRef::standard_field(number);
}

void set_standard_entry(std::vector<FieldEntry>& fields, int32_t number, const value::V7Value& v) {
  for (FieldEntry& entry : fields) {
    if (is_standard(entry.field, number)) entry.value = v;
  }
}

value::V7Value empty_code_value() {
  value::V7Value code;
  code.kind = value::kind::scalar;
  return code;
}

// The status of an unsaved copy.
ObjectStatus copy_status(bool is_group) {
  ObjectStatus status;
  status.is_group = is_group;
  status.editable = true;
  status.stored = false;
  return status;
}

void forbid_copying(ObjectSessionRecord& record, const ObjectRights& rights, bool is_document) {
  make_card_operations(record, rights, true);
  const bool create = rights.create != 0;
  record.operations[u"object.save"] = create;
  record.operations[u"object.copy"] = false;
  record.operations[u"catalog.copy"] = false;
  if (is_document) {
    record.operations[u"document.save"] = create;
    record.operations[u"document.copy"] = false;
  }
}

bool is_form_blank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

}  // namespace

object_runtime::FieldValue field_value_from_entry(const FieldEntry& entry) {
  object_runtime::FieldValue value;
  value.field = entry.field;
  value.value = entry.value;
  return value;
}

void overlay_field_entries(std::vector<object_runtime::FieldValue>& values,
                           const std::vector<FieldEntry>& entries) {
  for (const FieldEntry& entry : entries) {
    object_runtime::FieldValue incoming = field_value_from_entry(entry);
    bool found = false;
    for (object_runtime::FieldValue& value : values) {
      if (!(value.field == entry.field)) continue;
      // The caption is the field's title and stays; the stored texts described the old value.
      value.value = std::move(incoming.value);
      value.stored_text = std::move(incoming.stored_text);
      value.stored_basis = std::move(incoming.stored_basis);
      value.has_stored_text = incoming.has_stored_text;
      found = true;
      break;
    }
    if (!found) values.push_back(std::move(incoming));
  }
}

void merge_field_values(std::vector<object_runtime::FieldValue>& target,
                        const std::vector<object_runtime::FieldValue>& source) {
  for (const object_runtime::FieldValue& incoming : source) {
    bool found = false;
    for (object_runtime::FieldValue& value : target) {
      if (!(value.field == incoming.field)) continue;
      value.value = incoming.value;
      value.stored_text = incoming.stored_text;
      value.stored_basis = incoming.stored_basis;
      value.has_stored_text = incoming.has_stored_text;
      found = true;
      break;
    }
    if (!found) target.push_back(incoming);
  }
}

std::optional<std::vector<object_runtime::DocumentLineState>> lines_from_rows(
    const std::vector<RowEntry>& rows, const std::u16string& document_identifier) {
  std::vector<object_runtime::DocumentLineState> lines;
  lines.reserve(rows.size());
  for (const RowEntry& row : rows) {
    std::u16string key = row.is_new ? std::u16string() : row.line_key;
    std::optional<value::Reference> reference =
        make_context_reference(value::kind::composite_reference, u"document-line",
                               document_identifier, std::move(key), {}, {});
    if (!reference) return std::nullopt;
    object_runtime::DocumentLineState line;
    line.reference = std::move(*reference);
    line.flags[0] = row.is_new ? 1 : 0;
    line.fields.reserve(row.fields.size());
    for (const FieldEntry& entry : row.fields) line.fields.push_back(field_value_from_entry(entry));
    lines.push_back(std::move(line));
  }
  return lines;
}

void reset_copied_fields(std::vector<FieldEntry>& fields, bool is_document) {
  std::erase_if(fields,
                [](const FieldEntry& entry) { return is_standard(entry.field, sf::identity); });
  set_standard_entry(fields, sf::code, empty_code_value());
  set_standard_entry(fields, sf::is_marked, make_false_value());
  if (is_document) {
    set_standard_entry(fields, sf::number, empty_code_value());
    set_standard_entry(fields, sf::closed, make_false_value());
  }
}

value::V7Value make_false_value() {
  value::V7Value value;
  value.kind = value::kind::boolean;
  value.boolean = false;
  value.presentation.primary = u"Ложь";
  value.presentation.secondary = u"Ложь";
  return value;
}

ObjectSessionRecord make_catalog_copy(const object_runtime::CatalogObjectState& source,
                                      const ObjectRights& rights) {
  ObjectSessionRecord record = record_from_catalog(source, rights);
  record.storage_id.clear();
  record.revision = 0;
  record.status = copy_status(source.is_group);
  record.cursor.clear();
  record.has_more = false;
  record.numbers = {};
  reset_copied_fields(record.fields, false);
  // The copy keeps its kind: a group stays a group when it is created.
  const value::V7Value folder = object_runtime::make_number_value(source.is_group ? 1 : 2);
  bool has_folder = false;
  for (FieldEntry& entry : record.fields) {
    if (!is_standard(entry.field, sf::is_folder)) continue;
    entry.value = folder;
    has_folder = true;
  }
  if (!has_folder) {
    record.fields.push_back(
        FieldEntry{field::LogicalFieldRef::standard_field(sf::is_folder), folder});
  }
  forbid_copying(record, rights, false);
  return record;
}

ObjectSessionRecord make_document_copy(const object_runtime::DocumentObjectState& source,
                                       const ObjectRights& rights) {
  ObjectSessionRecord record = record_from_document_header(source, rights);
  record.storage_id.clear();
  record.revision = 0;
  record.status = copy_status(false);
  record.cursor.clear();
  record.has_more = false;
  record.numbers[0] = 0;
  record.numbers[1] = 0;
  record.numbers[2] = record.rows.size();
  record.numbers[3] = 0;
  record.lines_complete = true;
  reset_copied_fields(record.fields, true);
  for (size_t i = 0; i < record.rows.size(); ++i) {
    RowEntry& row = record.rows[i];
    row.line_key = u"ui-copy-line:" + object_runtime::pad_decimal(i + 1, 0);
    row.object_kind = u"document-line";
    row.metadata_id = record.metadata_id;
    row.storage_id.clear();
    row.document_type_id.clear();
    std::erase_if(row.fields, [](const FieldEntry& entry) {
      return is_standard(entry.field, sf::line_number) || is_standard(entry.field, sf::identity);
    });
  }
  forbid_copying(record, rights, true);
  return record;
}

bool created_code_needs_trim(const std::vector<FieldEntry>& entries) {
  for (const FieldEntry& entry : entries) {
    if (!is_standard(entry.field, sf::code)) continue;
    const std::u16string& text = entry.value.text;
    if (text.empty()) return true;
    const std::u16string trimmed = trim_form_blanks(text);
    if (entry.value.presentation.primary == trimmed && trimmed != text) return true;
  }
  return false;
}

void trim_created_code(ObjectSessionRecord& record, int32_t number) {
  for (FieldEntry& entry : record.fields) {
    if (!is_standard(entry.field, number)) continue;
    value::set_presentation_text(entry.value, trim_form_blanks(entry.value.text));
    return;
  }
}

std::u16string trim_form_blanks(const std::u16string& text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && is_form_blank(text[first])) ++first;
  while (last > first && is_form_blank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

}  // namespace pelmora77::application
