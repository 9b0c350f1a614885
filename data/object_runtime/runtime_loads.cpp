// The loads of the object runtime: catalog elements (with their parent), accounts, documents
// with all their lines or one page of them, and document headers. Each load checks the reference
// it is given before the provider is asked and every identity the provider returns after.
#include <string>
#include <utility>

#include "core/value/applied/value_date_number.h"
#include "core/value/applied/value_reference.h"
#include "core/value/runtime/context_reference.h"
#include "data/object_runtime/object_state_helpers.h"
#include "data/object_runtime/provider_object_runtime.h"

namespace pelmora77::object_runtime {
namespace {

constexpr char16_t kIncompleteFieldMessage[] =
    u"провайдер вернул ссылочное поле без полной identity";
constexpr char16_t kDocumentIdentityMessage[] =
    u"провайдер вернул противоречивую ссылочную identity документа";
constexpr char16_t kDocumentFieldMessage[] =
    u"провайдер вернул ссылочное поле документа без полной identity";
constexpr char16_t kDocumentLineMessage[] =
    u"провайдер вернул противоречивую identity строки документа";
constexpr char16_t kLinesIncompleteCode[] = u"document-lines-incomplete";

// The logical type name of the request survives the load when the returned reference names the
// same object kind, metadata and document type.
void carry_logical_type(const value::Reference& requested, value::Reference& returned) {
  if (requested.type_detail.empty()) return;
  if (requested.object_kind != returned.object_kind || requested.metadata != returned.metadata ||
      requested.type_scope != returned.type_scope) {
    return;
  }
  returned.type_detail = requested.type_detail;
}

bool load_parse_two_digits(const std::u16string& text, size_t at, int32_t maximum, int32_t& out) {
  const char16_t high = text[at];
  const char16_t low = text[at + 1];
  if (high < u'0' || high > u'9' || low < u'0' || low > u'9') return false;
  out = (high - u'0') * 10 + (low - u'0');
  return out <= maximum;
}

// The date of a date field: a date value, or a text in the storage or a dotted form.
bool load_date_of(const value::V7Value& v, value::V7Date& date) {
  if (value::read_date_value(v, date)) return true;
  std::string ascii;
  if (!value::wide_to_ascii(v7value_text(v), ascii) || ascii.empty()) return false;
  if (value::parse_date_time(ascii.data(), ascii.size(), date)) return true;
  return value::parse_date_text(ascii.data(), ascii.size(), date, 1950);
}

// The date field takes the time of the time field when both are readable ("hh:mm:ss").
void join_date_and_time(std::vector<FieldValue>& fields) {
  FieldValue* date_field = nullptr;
  const FieldValue* time_field = nullptr;
  for (FieldValue& field : fields) {
    if (date_field == nullptr &&
        field.field == field::LogicalFieldRef::standard_field(standard_field::date)) {
      date_field = &field;
    }
    if (time_field == nullptr &&
        field.field == field::LogicalFieldRef::standard_field(standard_field::time)) {
      time_field = &field;
    }
  }
  if (date_field == nullptr || time_field == nullptr) return;
  value::V7Date date;
  if (!load_date_of(date_field->value, date)) return;
  const std::u16string time = v7value_text(time_field->value);
  if (time.size() != 8 || time[2] != u':' || time[5] != u':') return;
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;
  if (!load_parse_two_digits(time, 0, 23, hour) || !load_parse_two_digits(time, 3, 59, minute) ||
      !load_parse_two_digits(time, 6, 59, second)) {
    return;
  }
  date.hour = static_cast<uint8_t>(hour);
  date.minute = static_cast<uint8_t>(minute);
  date.second = static_cast<uint8_t>(second);
  value::V7Value joined = value::make_date_value(date);
  if (joined.kind != value::kind::date) return;
  joined.presentation = date_field->value.presentation;
  date_field->value = std::move(joined);
}

ObjectFlags document_flags(const std::vector<FieldValue>& fields,
                           const std::optional<bool>& journal_flag) {
  ObjectFlags flags = read_state_flags(fields);
  flags[5] = journal_flag.has_value();
  flags[6] = journal_flag.value_or(false);
  return flags;
}

// The lines of one provider page appended to `lines`; false when one cannot be made or belongs
// to another document kind.
bool append_page_lines(const std::u16string& metadata, const data::DocumentRead& read,
                       std::vector<DocumentLineState>& lines) {
  std::optional<std::vector<DocumentLineState>> page =
      make_document_lines(metadata, read.line_schema.columns, read.lines.rows);
  if (!page) return false;
  for (DocumentLineState& line : *page) {
    if (line.reference.metadata != metadata) return false;
    lines.push_back(std::move(line));
  }
  return true;
}

}  // namespace

ObjectState ProviderObjectRuntime::load_catalog_object(const value::Reference& reference) {
  return load_catalog(reference, nullptr);
}

ObjectState ProviderObjectRuntime::load_catalog_object_in_read_view(
    const value::Reference& reference, const RuntimeReadView& view) {
  if (!is_read_view_current(view)) return make_object_command_failure(kStaleViewCode, {});
  return load_catalog(reference, view.lease);
}

ObjectState ProviderObjectRuntime::load_catalog(const value::Reference& reference,
                                                const data::ReadViewLease& lease) {
  if (!provider_) {
    return make_object_command_failure(kRuntimeUnavailableCode, kRuntimeUnavailableMessage);
  }
  if (!is_confirmed_reference(reference) || reference.object_kind != u"catalog" ||
      reference.empty) {
    return make_object_command_failure(u"identity-required",
                                       u"для загрузки справочника нужна подтверждённая ссылка");
  }
  const data::ObjectKey key = make_object_key(reference);
  const data::ObjectRecord record =
      lease ? provider_->read_object_in_read_view(key, lease) : provider_->read_object(key);
  if (record.code != u"ok") return make_object_command_failure(record.code, record.message);
  std::optional<value::Reference> returned = reference_from_identity(record.key);
  if (!returned) {
    return make_object_command_failure(kInvalidIdentityCode, kContradictoryIdentityMessage);
  }
  std::optional<std::vector<FieldValue>> fields = make_field_values(record.fields, record.values);
  if (!fields) return make_object_command_failure(kInvalidIdentityCode, kIncompleteFieldMessage);
  carry_logical_type(reference, *returned);

  CatalogObjectState part;
  part.flags = read_state_flags(*fields);
  part.is_group = read_boolean_field(
      *fields, field::LogicalFieldRef::standard_field(standard_field::is_folder));
  part.revision = record.revision;
  std::optional<value::Reference> empty_parent = make_context_reference(
      value::kind::catalog_reference, u"catalog", reference.metadata, {}, {}, {});
  if (!empty_parent) {
    return make_object_command_failure(
        u"catalog-parent-reference-invalid",
        u"не удалось сформировать пустую ссылку родителя справочника");
  }
  part.parent = std::move(*empty_parent);
  if (const FieldValue* parent = find_field_value(*fields, standard_field::parent)) {
    const value::V7Value& v = parent->value;
    if (v.kind != value::kind::catalog_reference || !v.has_reference ||
        !value::reference_is_well_formed(value::kind::catalog_reference, v.reference) ||
        v.reference.object_kind != u"catalog" || v.reference.metadata != reference.metadata) {
      return make_object_command_failure(
          u"catalog-parent-reference-invalid",
          u"провайдер вернул некорректную ссылку родителя справочника");
    }
    part.parent = v.reference;
  }
  part.reference = std::move(*returned);
  part.fields = std::move(*fields);

  ObjectState state;
  state.ok = true;
  state.code = u"ok";
  state.revision = part.revision;
  state.catalog = std::move(part);
  return state;
}

ObjectState ProviderObjectRuntime::load_account(const value::Reference& reference) {
  if (!provider_) {
    return make_object_command_failure(kRuntimeUnavailableCode, kRuntimeUnavailableMessage);
  }
  if (!is_confirmed_reference(reference, true) || reference.empty ||
      (reference.object_kind == u"document" && reference.type_scope.empty())) {
    return make_object_command_failure(u"identity-required",
                                       u"для загрузки счёта нужна подтверждённая ссылка");
  }
  const data::ObjectRecord record = provider_->read_object(make_object_key(reference));
  if (record.code != u"ok") return make_object_command_failure(record.code, record.message);
  std::optional<value::Reference> returned = reference_from_identity(record.key);
  if (!returned || returned->object_kind != u"account" ||
      returned->metadata != reference.metadata || returned->storage != reference.storage) {
    return make_object_command_failure(kInvalidIdentityCode,
                                       u"провайдер вернул другую identity счёта");
  }
  std::optional<std::vector<FieldValue>> fields = make_field_values(record.fields, record.values);
  if (!fields) {
    return make_object_command_failure(kInvalidIdentityCode, u"неполная identity реквизита счёта");
  }
  carry_logical_type(reference, *returned);
  AccountObjectState part;
  part.reference = std::move(*returned);
  part.flags = read_state_flags(*fields);
  part.fields = std::move(*fields);
  part.revision = record.revision;

  ObjectState state;
  state.ok = true;
  state.code = u"ok";
  state.revision = part.revision;
  state.account = std::move(part);
  return state;
}

ObjectState ProviderObjectRuntime::load_document(const value::Reference& reference) {
  return load_document_with(reference, DocumentLoad{});
}

ObjectState ProviderObjectRuntime::load_document_in_read_view(const value::Reference& reference,
                                                              const RuntimeReadView& view) {
  if (!is_read_view_current(view)) return make_object_command_failure(kStaleViewCode, {});
  DocumentLoad load;
  load.lease = view.lease;
  return load_document_with(reference, load);
}

ObjectState ProviderObjectRuntime::read_document_table_page(const value::Reference& reference,
                                                            const std::u16string& cursor,
                                                            uint32_t page_size,
                                                            std::optional<uint64_t> window_offset) {
  if (page_size == 0) {
    return make_object_command_failure(u"document-page-limit-required",
                                       u"размер страницы табличной части должен быть больше нуля");
  }
  DocumentLoad load;
  load.cursor = cursor;
  load.page_size = static_cast<int32_t>(std::min<uint32_t>(page_size, INT32_MAX));
  load.load_all_lines = false;
  load.window_offset = window_offset;
  return load_document_with(reference, load);
}

ObjectState ProviderObjectRuntime::load_document_with(const value::Reference& reference,
                                                      const DocumentLoad& load) {
  if (!provider_) {
    return make_object_command_failure(kRuntimeUnavailableCode, kRuntimeUnavailableMessage);
  }
  if (!is_confirmed_reference(reference) || reference.object_kind != u"document" ||
      reference.type_scope.empty() || reference.empty) {
    return make_object_command_failure(u"identity-required",
                                       u"для загрузки документа нужна подтверждённая ссылка");
  }
  data::DocumentReadRequest request;
  request.key = make_object_key(reference);
  request.line_cursor = load.cursor;
  request.line_page_size = load.page_size < 0 ? 0u : static_cast<uint32_t>(load.page_size);
  if (load.window_offset) {
    request.line_window_offset = *load.window_offset;
    request.window_offset_given = 1;
  }
  const auto read_page = [&](const data::DocumentReadRequest& page_request) {
    return load.lease ? provider_->read_document_header_in_read_view(page_request, load.lease)
                      : provider_->read_document_header_fields(page_request);
  };
  data::DocumentRead read = read_page(request);
  if (read.code != u"ok") return make_object_command_failure(read.code, read.message);

  std::optional<value::Reference> returned = reference_from_identity(read.header.key);
  if (!returned) return make_object_command_failure(kInvalidIdentityCode, kDocumentIdentityMessage);
  carry_logical_type(reference, *returned);
  std::optional<std::vector<FieldValue>> fields =
      make_field_values(read.header.fields, read.header.values);
  if (!fields) return make_object_command_failure(kInvalidIdentityCode, kDocumentFieldMessage);

  DocumentObjectState part;
  part.position_key = make_document_position_key(*fields, returned->storage);
  join_date_and_time(*fields);
  part.flags = document_flags(*fields, read.header.journal_flag);
  part.revision = read.revision;
  const std::u16string& metadata = returned->metadata;
  if (!append_page_lines(metadata, read, part.lines)) {
    return make_object_command_failure(kInvalidIdentityCode, kDocumentLineMessage);
  }
  if (load.load_all_lines) {
    while (read.lines.has_more) {
      if (read.lines.next_cursor.empty()) {
        return make_object_command_failure(kLinesIncompleteCode,
                                           u"провайдер не вернул cursor табличной части");
      }
      request.line_cursor = read.lines.next_cursor;
      read = read_page(request);
      if (read.code != u"ok") return make_object_command_failure(read.code, read.message);
      if (!append_page_lines(metadata, read, part.lines)) {
        return make_object_command_failure(kInvalidIdentityCode, kDocumentLineMessage);
      }
      if (read.lines.has_more && read.lines.next_cursor == request.line_cursor) {
        return make_object_command_failure(kLinesIncompleteCode,
                                           u"cursor табличной части не продвигается");
      }
    }
    part.lines_complete = true;
    part.line_total = part.lines.size();
  } else {
    part.line_cursor = read.lines.next_cursor;
    part.has_more_lines = read.lines.has_more;
    part.line_position = read.lines.position;
    part.line_total = read.lines.total != 0 ? read.lines.total : part.lines.size();
    part.lines_complete = !part.has_more_lines && load.cursor.empty() && !load.window_offset &&
                          part.line_position == 0;
  }
  part.reference = std::move(*returned);
  part.fields = std::move(*fields);

  ObjectState state;
  state.ok = true;
  state.code = u"ok";
  state.revision = part.revision;
  state.document = std::move(part);
  return state;
}

DocumentHeader ProviderObjectRuntime::read_document_header(const value::Reference& reference) {
  DocumentHeader result;
  const auto fail = [&result](std::u16string code, std::u16string message) {
    result = DocumentHeader{};
    result.code = std::move(code);
    result.message = std::move(message);
    return result;
  };
  if (!provider_) return fail(kRuntimeUnavailableCode, kRuntimeUnavailableMessage);
  if (!is_confirmed_reference(reference) || reference.object_kind != u"document" ||
      reference.type_scope.empty() || reference.empty) {
    return fail(u"identity-required", u"для чтения шапки документа нужна подтверждённая ссылка");
  }
  const data::ObjectRecord record = provider_->read_object(make_object_key(reference));
  if (record.code != u"ok") return fail(record.code, record.message);
  std::optional<value::Reference> returned = reference_from_identity(record.key);
  if (returned) carry_logical_type(reference, *returned);
  if (!returned || !(*returned == reference)) {
    return fail(kInvalidIdentityCode, kDocumentIdentityMessage);
  }
  std::optional<std::vector<FieldValue>> fields = make_field_values(record.fields, record.values);
  if (!fields) return fail(kInvalidIdentityCode, kDocumentFieldMessage);
  DocumentHeaderPart header;
  header.reference = std::move(*returned);
  header.flags = document_flags(*fields, record.journal_flag);
  header.fields = std::move(*fields);
  header.revision = record.revision;
  result.ok = true;
  result.header = std::move(header);
  result.code = u"ok";
  return result;
}

}  // namespace pelmora77::object_runtime
