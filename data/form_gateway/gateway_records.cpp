// The records of the form gateway: status blocks, card records of runtime states, list page
// records with their list operations, and the card operations a record allows.
#include <utility>

#include "data/form_gateway/form_gateway.h"

namespace pelmora77::application {
namespace {

using object_runtime::ObjectFlags;

// The card record's common start: key, revision, status, fields and code "ok".
template <class Part>
ObjectSessionRecord start_card_record(const Part& part, bool is_group) {
  ObjectSessionRecord record;
  record.object_kind = part.reference.object_kind;
  record.metadata_id = part.reference.metadata;
  record.storage_id = part.reference.storage;
  record.document_type_id = part.reference.type_scope;
  record.revision = part.revision;
  record.status = make_object_status(part.flags, is_group);
  record.code = u"ok";
  record.fields.reserve(part.fields.size());
  for (const object_runtime::FieldValue& value : part.fields) {
    record.fields.push_back(field_entry_from(value));
  }
  return record;
}

RowEntry row_from_line(const object_runtime::DocumentLineState& line) {
  RowEntry row;
  row.line_key = line.reference.storage;
  row.object_kind = line.reference.object_kind;
  row.metadata_id = line.reference.metadata;
  row.storage_id = line.reference.storage;
  row.document_type_id = line.reference.type_scope;
  row.is_new = line.flags[0] != 0;
  // A line carries four flags of its provider row; as object flags they sit at 3 (mark) and 4
  // (posted) with the present flag set.
  ObjectFlags flags{};
  flags[object_runtime::object_flag::present] = 1;
  flags[object_runtime::object_flag::marked] = line.flags[0];
  flags[object_runtime::object_flag::posted] = line.flags[1];
  row.status = make_object_status(flags, false);
  row.fields.reserve(line.fields.size());
  for (const object_runtime::FieldValue& value : line.fields) {
    row.fields.push_back(field_entry_from(value));
  }
  return row;
}

}  // namespace

ObjectStatus make_object_status(const ObjectFlags& flags, bool is_group) {
  ObjectStatus status;
  status.is_group = is_group;
  status.marked = flags[3] != 0;
  status.posted = flags[4] != 0;
  status.editable = flags[6] != 0 ? flags[5] != 0 : true;
  status.stored = flags[1] != 0;
  status.header_flag = flags[5] != 0;
  status.header_second = flags[6] != 0;
  return status;
}

FieldEntry field_entry_from(const object_runtime::FieldValue& value) {
  return FieldEntry{value.field, value.value};
}

FormGateway::FormGateway(std::shared_ptr<object_runtime::IObjectRuntime> runtime,
                         ObjectRightsTable rights)
    : runtime_(std::move(runtime)), rights_(std::move(rights)) {}

std::shared_ptr<FormGateway> make_form_gateway(
    std::shared_ptr<object_runtime::IObjectRuntime> runtime, ObjectRightsTable rights) {
  return std::make_shared<FormGateway>(std::move(runtime), std::move(rights));
}

std::optional<int32_t> object_value_kind(const std::u16string& kind) {
  if (kind == u"catalog") return value::kind::catalog_reference;
  if (kind == u"document") return value::kind::document_reference;
  if (kind == u"account") return value::kind::account_reference;
  return std::nullopt;
}

void make_card_operations(ObjectSessionRecord& record, const ObjectRights& rights, bool stored) {
  const bool copy = rights.read != 0 && rights.create != 0;
  const std::pair<const char16_t*, bool> entries[] = {
      {u"object.save", rights.write != 0},
      {u"object.mark_delete", rights.mark_delete != 0},
      {u"object.unmark_delete", rights.unmark_delete != 0},
      {u"object.delete", rights.delete_ != 0},
      {u"object.copy", copy},
      {u"catalog.copy", copy},
      {u"document.save", rights.write != 0},
      {u"document.post", rights.post != 0},
      {u"document.unpost", rights.unpost != 0},
      {u"document.toggle_postings", rights.post != 0},
      {u"document.copy", copy},
  };
  for (const auto& [operation, allowed] : entries) record.operations[operation] = stored && allowed;
}

ObjectSessionRecord make_list_page_record(const object_runtime::ListPage& page,
                                          const ObjectRights& rights) {
  ObjectSessionRecord record;
  record.code = page.code;
  record.message = page.message;
  record.cursor = page.cursor;
  record.has_more = page.has_more;
  record.tokens = page.tokens;
  record.numbers = {page.position, page.total, page.rows.size(), 0};
  record.total_is_estimate = page.total_is_estimate;
  record.rows.reserve(page.rows.size());
  for (const object_runtime::ListRow& source : page.rows) {
    RowEntry row;
    row.line_key = source.reference.storage;
    row.object_kind = source.reference.object_kind;
    row.metadata_id = source.reference.metadata;
    row.storage_id = source.reference.storage;
    row.document_type_id = source.reference.type_scope;
    row.list_storage = source.row_reference.storage;
    row.has_list_storage = !source.row_reference.empty && !row.list_storage.empty();
    ObjectFlags flags{};
    for (size_t i = 0; i < flags.size(); ++i) flags[i] = source.flags[i];
    row.status = make_object_status(flags, source.flags[7] != 0);
    row.status.stored = source.flags[8] != 0;
    row.fields.reserve(source.cells.size());
    for (const object_runtime::FieldValue& cell : source.cells) {
      row.fields.push_back(field_entry_from(cell));
    }
    record.rows.push_back(std::move(row));
  }
  const bool good = record.code == u"ok";
  const bool listable = page.target.kind == u"catalog" || page.target.kind == u"document";
  record.operations[u"list.open"] = good;
  record.operations[u"list.refresh"] = true;
  record.operations[u"list.search"] = true;
  record.operations[u"list.create"] = good && listable && rights.create != 0;
  record.operations[u"list.toggle_delete_mark"] =
      good && listable && (rights.mark_delete != 0 || rights.unmark_delete != 0);
  record.operations[u"list.delete_permanently"] = good && listable && rights.delete_ != 0;
  return record;
}

ObjectSessionRecord record_from_catalog(const object_runtime::CatalogObjectState& catalog,
                                        const ObjectRights& rights) {
  ObjectSessionRecord record = start_card_record(catalog, catalog.is_group);
  make_card_operations(record, rights, catalog.flags[object_runtime::object_flag::present] != 0);
  return record;
}

ObjectSessionRecord record_from_document(const object_runtime::DocumentObjectState& document,
                                         const ObjectRights& rights) {
  ObjectSessionRecord record = start_card_record(document, false);
  record.rows.reserve(document.lines.size());
  for (const object_runtime::DocumentLineState& line : document.lines) {
    record.rows.push_back(row_from_line(line));
  }
  record.cursor = document.line_cursor;
  record.has_more = document.has_more_lines;
  record.numbers = {document.line_position, document.line_total, document.lines.size(), 0};
  record.lines_complete = document.lines_complete;
  make_card_operations(record, rights, document.flags[object_runtime::object_flag::present] != 0);
  return record;
}

ObjectSessionRecord record_from_document_header(const object_runtime::DocumentObjectState& document,
                                                const ObjectRights& rights) {
  // The header record of a loaded document is the same record: the lines it holds come along.
  return record_from_document(document, rights);
}

ObjectSessionRecord record_from_document_header(const object_runtime::DocumentHeaderPart& header,
                                                const ObjectRights& rights) {
  ObjectSessionRecord record = start_card_record(header, false);
  make_card_operations(record, rights, header.flags[object_runtime::object_flag::present] != 0);
  return record;
}

ObjectSessionRecord record_from_account(const object_runtime::AccountObjectState& account) {
  ObjectSessionRecord record = start_card_record(account, false);
  make_card_operations(record, ObjectRights{}, false);
  record.read_only[u"object"] = true;
  return record;
}

bool operation_id_matches(const std::u16string& operation, const std::u16string& primary,
                          const std::u16string& alias) {
  return operation == primary || (!alias.empty() && operation == alias);
}

void set_operation_error(FormOperationResult& result, std::u16string code, std::u16string message) {
  result.message = message;
  result.record.code = std::move(code);
  result.record.message = std::move(message);
}

}  // namespace pelmora77::application
