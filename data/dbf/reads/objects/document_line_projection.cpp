// The table part of a document kind as plain columns: whether every column of the part can be
// projected (operation 14), and the lines of one document with the asked columns (operation 16).
#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/bindings/logical_field_routes.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/bindings/table_logical_fields.h"
#include "data/dbf/presentation/column_value_type.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/provider/provider_lookups.h"
#include "data/dbf/reads/objects/object_read.h"
#include "data/dbf/values/dbf_identity.h"
#include "metadata/model/application_model.h"
#include "metadata/rights/session_access.h"
#include "storage/dbf/dbf_field_text.h"
#include "storage/dbf/dbf_table.h"
#include "storage/transaction/read_coordination.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {

namespace {

LineSchemaAnswer line_schema_answer(bool supported, bool complete, std::u16string code,
                                    std::u16string message = {}) {
  return {supported, complete, std::move(code), std::move(message)};
}

std::u16string line_widen(const char* text) {
  std::u16string wide;
  for (const char* c = text; *c != '\0'; ++c) wide.push_back(static_cast<unsigned char>(*c));
  return wide;
}

// A table-part field whose every value is a plain scalar or a reference of one named type.
bool projectable_line_field(const application::ApplicationModel& model,
                            const application::MetadataParameter* attribute,
                            const field::LogicalFieldRef& field) {
  if (field.kind == field::form::standard) return field.number == 12 || field.number == 13;
  if (attribute == nullptr) return false;
  const ColumnValueType type = describe_column_value_type(model, attribute);
  const std::u16string code = normalize_name_key(attribute->type_code);
  if (code == u"o" || type.any_object || type.value_kind == value::kind::document_reference ||
      type.value_kind == value::kind::composite_reference || type.value_kind == value::kind::none) {
    return false;
  }
  return type.concrete || type.value_kind == value::kind::number ||
         type.value_kind == value::kind::date || code == u"s" || code == u"c" ||
         code == u"строка" || code == u"string";
}

// The line number of a LINENO text: decimal digits after the trailing blanks are cut, at least 1.
int64_t projected_line_number(const std::u16string& text) {
  std::u16string digits = text;
  while (!digits.empty() && digits.back() == u' ') digits.pop_back();
  int64_t number = 0;
  bool any = false;
  for (const char16_t c : digits) {
    if (c < u'0' || c > u'9' || number > (INT64_MAX - 9) / 10) {
      throw std::runtime_error("document line projection number invalid");
    }
    number = number * 10 + (c - u'0');
    any = true;
  }
  if (!any || number < 1) throw std::runtime_error("document line projection number invalid");
  return number;
}

}  // namespace

LineSchemaAnswer DbfApplicationDataProvider::describe_document_line_schema(
    const RecordSelectionRequest& request) {
  const std::u16string& kind = request.metadata_identity;
  if (!model_ || model_->find_object(u"document", kind) == nullptr) {
    return line_schema_answer(false, true, u"unsupported");
  }
  try {
    const std::shared_ptr<database::ReadCoordinationLock> lease =
        database::acquire_read_coordination_lock(base_directory_);
    const std::u16string* lines_table = dictionary_map_.find_document_lines_table(kind);
    if (lines_table == nullptr) return line_schema_answer(true, true, u"ok");
    const database::Table layout = database::read_table(database::to_fs_path(*lines_table), false);
    if (find_dbf_field(layout.fields, u"IDDOC") < 0 ||
        find_dbf_field(layout.fields, u"LINENO") < 0) {
      return line_schema_answer(false, false, u"provider-error",
                                u"document lines require IDDOC and LINENO");
    }
    static const BindingRegistry kNoBindings;
    std::vector<field::LogicalFieldRef> fields;
    for (TableLogicalField& field :
         describe_table_logical_fields(layout.fields, object_kind::document_lines, kind, *model_,
                                       bindings_ ? *bindings_ : kNoBindings)) {
      fields.push_back(std::move(field.field));
    }
    std::vector<LogicalFieldRoute> routes;
    std::u16string error;
    if (!resolve_logical_field_routes(layout.fields, fields, object_kind::document_lines, kind,
                                      model_.get(), bindings_.get(), &routes, &error, false)) {
      return line_schema_answer(false, false, u"provider-error", error);
    }
    for (const field::LogicalFieldRef& field : fields) {
      if (!projectable_line_field(*model_, find_attribute_by_id(*model_, u"document", kind, field),
                                  field)) {
        return line_schema_answer(false, true, u"ok");
      }
    }
    return line_schema_answer(true, true, u"ok");
  } catch (const std::exception& error) {
    return line_schema_answer(false, false, u"provider-error", line_widen(error.what()));
  }
}

LineProjection DbfApplicationDataProvider::read_document_line_projection(
    const std::u16string& document_kind, const std::vector<field::LogicalFieldRef>& fields,
    const RecordSelectionRequest& owner_request) {
  LineProjection result;
  const auto refuse = [&result](std::u16string code, std::u16string message = {}) {
    result.rows.clear();
    result.code = std::move(code);
    result.message = std::move(message);
    return result;
  };
  security::Resource resource;
  resource.kind = u"document";
  resource.name = document_kind;
  const security::Verdict verdict =
      security::evaluate_session_access(base_directory_, resource, false, true);
  if (verdict.code != 0) {
    return refuse(verdict.code == 1 ? u"access_denied" : u"access_policy_unresolved",
                  security::access_denied_text(verdict.code));
  }
  // The owner is the request's main condition: the line field that refers to the document, with
  // the document's reference as its typed value.
  const FilterCondition owner = owner_request.filter();
  if (!owner.has_field || !owner.value.has_typed || !owner.value.typed.has_reference ||
      owner.value.typed.reference.empty || fields.empty()) {
    return refuse(u"document-line-projection-unavailable");
  }
  const std::u16string* lines_table = dictionary_map_.find_document_lines_table(document_kind);
  if (lines_table == nullptr) return refuse(u"document-line-projection-unavailable");
  try {
    const std::shared_ptr<database::ReadCoordinationLock> lease =
        database::acquire_read_coordination_lock(base_directory_);
    const std::filesystem::path path = database::to_fs_path(*lines_table);
    const database::Table layout = database::read_table(path, false);
    LogicalFieldRoute owner_route;
    std::u16string error;
    if (!resolve_logical_field_route(layout.fields, owner.field, object_kind::document_lines,
                                     document_kind, model_.get(), bindings_.get(), &owner_route,
                                     &error) ||
        owner_route.not_stored || owner_route.outside_row || owner_route.column.empty()) {
      return refuse(u"logical-field-unresolved", error);
    }
    std::vector<LogicalFieldRoute> routes;
    if (!resolve_logical_field_routes(layout.fields, fields, object_kind::document_lines,
                                      document_kind, model_.get(), bindings_.get(), &routes, &error,
                                      false)) {
      return refuse(u"logical-field-unresolved", error);
    }
    const std::optional<std::string> owner_bytes =
        parse_dbf_identity(owner.value.typed.reference.storage);
    const int32_t owner_column = find_dbf_field(layout.fields, owner_route.column);
    if (!owner_bytes || owner_column < 0 ||
        layout.fields[static_cast<size_t>(owner_column)].type != 'C' ||
        layout.fields[static_cast<size_t>(owner_column)].length != owner_bytes->size()) {
      return refuse(u"document-line-projection-unavailable");
    }
    std::vector<std::string> projection = {"IDDOC", "LINENO"};
    std::vector<std::string> columns;
    for (const LogicalFieldRoute& route : routes) {
      const int32_t column = route.not_stored || route.outside_row || route.column.empty()
                                 ? -1
                                 : find_dbf_field(layout.fields, route.column);
      if (column < 0) return refuse(u"document-line-projection-unavailable");
      columns.push_back(layout.fields[static_cast<size_t>(column)].name);
      if (std::find(projection.begin(), projection.end(), columns.back()) == projection.end()) {
        projection.push_back(columns.back());
      }
    }
    const database::Table lines = database::read_table_where_exact(
        path, projection, layout.fields[static_cast<size_t>(owner_column)].name, *owner_bytes);
    const std::optional<uint32_t> iddoc = database::find_field_index(lines, "IDDOC");
    const std::optional<uint32_t> lineno = database::find_field_index(lines, "LINENO");
    if (!iddoc || !lineno) throw std::runtime_error("document line projection identity missing");
    std::vector<uint32_t> positions;
    for (const std::string& column : columns) {
      const std::optional<uint32_t> position = database::find_field_index(lines, column);
      if (!position) throw std::runtime_error("document line projection field missing");
      positions.push_back(*position);
    }
    DataPage page;
    for (const database::Row& line : lines.rows) {
      if (line.deleted) continue;
      DataRow row;
      row.identity = make_dbf_identity(line.values[*iddoc].raw);
      row.key = ObjectKey{u"document", document_kind, row.identity, {}};
      row.record_number =
          static_cast<uint64_t>(projected_line_number(field_value_to_text(line.values[*lineno])));
      for (const uint32_t position : positions) {
        row.cells.push_back(make_attribute_cell(line.values[position]));
      }
      page.rows.push_back(std::move(row));
    }
    present_list_rows(page, fields, u"document", document_kind, true);
    for (DataRow& row : page.rows) {
      result.rows.push_back(LineProjectionRow{
          std::move(row.identity), static_cast<int64_t>(row.record_number), std::move(row.cells)});
    }
    result.code = u"ok";
    return result;
  } catch (const std::exception& error) {
    return refuse(u"provider-error", line_widen(error.what()));
  }
}

}  // namespace pelmora77::data
