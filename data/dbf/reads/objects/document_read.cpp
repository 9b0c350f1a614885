// The document read (operations 23 and 24): the header through the object read, narrowed to the
// requested header fields, and one window of the table-part lines in line-number order, found
// through the lines table's IDLINE tag (only the window's records are read) or, when the tag is
// unusable, by an equality read of the document's lines.
#include <algorithm>
#include <exception>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "core/text/text.h"
#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/bindings/logical_field_routes.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/bindings/table_logical_fields.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/reads/objects/object_read.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/dbf/values/identity_text.h"
#include "metadata/model/application_model.h"
#include "storage/cdx/cdx_reader.h"
#include "storage/dbf/dbf_field_text.h"
#include "storage/dbf/row_selection.h"
#include "storage/transaction/read_coordination.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {

namespace {

constexpr const char* kLineTag = "IDLINE";

void fail_all(DocumentRead& result, std::u16string code, std::u16string message) {
  result.code = code;
  result.message = message;
  result.lines.code = code;
  result.lines.message = message;
  result.header.code = std::move(code);
  result.header.message = std::move(message);
}

// Replaces the header's fields by the requested ones; false (result filled) on a refusal.
bool project_header(DocumentRead& result, const std::vector<field::LogicalFieldRef>& requested,
                    const application::ApplicationModel* model) {
  std::vector<RecordField> fields;
  std::vector<FieldValue> values;
  for (const field::LogicalFieldRef& ref : requested) {
    if (!ref.is_consistent()) {
      fail_all(result, u"logical-field-unresolved",
               u"запрошено недопустимое логическое поле шапки");
      return false;
    }
    const auto& header_fields = result.header.fields;
    const auto found = std::find_if(header_fields.begin(), header_fields.end(),
                                    [&](const RecordField& field) { return field.field == ref; });
    if (found != header_fields.end()) {
      const size_t at = static_cast<size_t>(found - header_fields.begin());
      if (at >= result.header.values.size()) {
        fail_all(result, u"logical-field-unresolved",
                 u"значение логического поля шапки недоступно");
        return false;
      }
      fields.push_back(*found);
      values.push_back(result.header.values[at]);
      continue;
    }
    if (ref.kind == field::form::attribute &&
        (model == nullptr ||
         find_column_attribute(*model, u"document", result.header.key.metadata_identity,
                               ref.name) == nullptr)) {
      fail_all(result, u"logical-field-unresolved",
               u"запрошенное поле шапки не объявлено для документа");
      return false;
    }
    fields.push_back({ref, {}});
    FieldValue absent;
    absent.display = u"Отсутствует";
    values.push_back(std::move(absent));
  }
  result.header.fields = std::move(fields);
  result.header.values = std::move(values);
  return true;
}

// The IDLINE tag when it is the one the seek relies on.
std::optional<database::CdxTagMetadata> usable_line_tag(const std::filesystem::path& cdx,
                                                        const database::Field& iddoc,
                                                        size_t identity_width) {
  if (iddoc.type != 'C' || iddoc.length != identity_width) return std::nullopt;
  for (const database::CdxTagMetadata& tag : database::read_cdx_tags(cdx)) {
    if (tag.name == kLineTag && tag.key_expression == "IDDOC+STR(LINENO,4)" &&
        tag.filter_expression == ".NOT.DELETED()" && !tag.descending &&
        tag.key_length == iddoc.length + 4) {
      return tag;
    }
  }
  return std::nullopt;
}

struct LineWindow {
  database::Table rows;
  std::vector<uint64_t> record_numbers;  // per row: the DBF row index, or the filtered index
  uint64_t total = 0;
  bool indexed = false;
  std::u16string diagnostic;
};

// The window's rows through the tag, in key order; throws when the seek cannot serve.
LineWindow seek_line_window(const std::filesystem::path& dbf, const std::filesystem::path& cdx,
                            const std::vector<std::string>& projection, const std::string& identity,
                            uint32_t start, uint32_t limit) {
  const database::CdxSeekPage seek =
      database::seek_cdx_prefix(cdx, kLineTag, database::CdxKey(identity.begin(), identity.end()),
                                start, limit == 0 ? UINT32_MAX : limit, true);
  if (seek.match_count < start)
    throw std::runtime_error("document line CDX cursor is out of range");
  std::vector<uint32_t> wanted;
  for (const uint32_t record : seek.records) wanted.push_back(record - 1);
  std::vector<uint32_t> ascending = wanted;
  std::sort(ascending.begin(), ascending.end());
  ascending.erase(std::unique(ascending.begin(), ascending.end()), ascending.end());
  database::TableSelection read =
      database::read_table_with_stats(dbf, projection, ascending, false, 0);
  std::map<uint32_t, size_t> by_number;
  for (size_t i = 0; i < read.record_numbers.size(); ++i) by_number[read.record_numbers[i]] = i;
  LineWindow window;
  window.rows.fields = read.table.fields;
  for (const uint32_t number : wanted) {
    const auto at = by_number.find(number);
    if (at == by_number.end()) throw std::runtime_error("document line CDX record is unavailable");
    window.rows.rows.push_back(read.table.rows[at->second]);
    window.record_numbers.push_back(number);
  }
  window.total = seek.match_count;
  window.indexed = true;
  window.diagnostic = u"seek=cdx-idline;seek-nodes=" + decimal_text(seek.pages_read) +
                      u";seek-total=" + decimal_text(static_cast<int64_t>(seek.match_count));
  return window;
}

int64_t line_number_of(const database::FieldValue& value) {
  std::u16string text = field_value_to_text(value);
  while (!text.empty() && text.back() == u' ') text.pop_back();
  if (text.empty()) throw std::runtime_error("empty document line identity");
  size_t begin = 0;
  while (begin < text.size() && text[begin] == u' ') ++begin;
  if (begin == text.size() || text.size() - begin > 18) {
    throw std::runtime_error("invalid document line number");
  }
  int64_t number = 0;
  for (size_t i = begin; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') throw std::runtime_error("invalid document line number");
    number = number * 10 + (text[i] - u'0');
  }
  if (number <= 0) throw std::runtime_error("invalid document line number");
  return number;
}

}  // namespace

DocumentRead DbfApplicationDataProvider::read_document_header_in_read_view(
    const DocumentReadRequest& request, const ReadViewLease& read_view) {
  DocumentRead result;
  if (!is_read_view_current(read_view)) {
    result.code = u"provider-read-view-stale-or-unavailable";
    return result;
  }
  result = read_document_header_fields(request);
  if (!is_read_view_current(read_view)) {
    result = DocumentRead{};
    result.code = u"provider-read-view-generation-changed";
  }
  return result;
}

DocumentRead DbfApplicationDataProvider::read_document_header_fields(
    const DocumentReadRequest& request) {
  DocumentRead result;
  std::shared_ptr<database::ReadCoordinationLock> lease;
  try {
    lease = database::acquire_read_coordination_lock(base_directory_);
  } catch (const std::exception&) {
    result.code = u"storage-busy";
    result.message = u"Выполняется запись базы; повторите чтение документа";
    return result;
  }
  ObjectKey key = request.key;
  key.kind = u"document";
  result.header = read_object(key);
  if (result.header.code != u"ok") {
    result.code = result.lines.code = result.header.code;
    result.message = result.lines.message = result.header.message;
    return result;
  }
  if (!request.header_fields.empty() &&
      !project_header(result, request.header_fields, model_.get())) {
    return result;
  }
  try {
    const std::u16string* lines_table =
        dictionary_map_.find_document_lines_table(key.metadata_identity);
    if (lines_table == nullptr) {
      result.line_schema.code = u"not-present";
      result.lines.code = u"ok";
      result.code = u"ok";
      result.revision = result.header.revision;
      return result;
    }
    const std::optional<std::string> identity = parse_dbf_identity(key.object_identity);
    if (!identity) throw std::runtime_error("document header identity is unavailable");
    if (identity->empty()) throw std::runtime_error("empty document storage identity");
    const std::filesystem::path dbf = database::to_fs_path(*lines_table);
    const database::Table layout = database::read_table(dbf, false);
    const int32_t iddoc = find_dbf_field(layout.fields, u"IDDOC");
    if (iddoc < 0 || find_dbf_field(layout.fields, u"LINENO") < 0) {
      throw std::runtime_error("document lines require IDDOC and LINENO");
    }

    std::vector<field::LogicalFieldRef> line_fields = request.line_fields;
    if (line_fields.empty()) {
      static const application::ApplicationModel kNoModel;
      static const BindingRegistry kNoBindings;
      for (TableLogicalField& field : describe_table_logical_fields(
               layout.fields, object_kind::document_lines, key.metadata_identity,
               model_ ? *model_ : kNoModel, bindings_ ? *bindings_ : kNoBindings)) {
        line_fields.push_back(std::move(field.field));
      }
    }
    std::vector<LogicalFieldRoute> routes;
    std::u16string route_error;
    if (!resolve_logical_field_routes(layout.fields, line_fields, object_kind::document_lines,
                                      key.metadata_identity, model_.get(), bindings_.get(), &routes,
                                      &route_error, false) ||
        routes.size() != line_fields.size()) {
      throw std::runtime_error("logical document line field is unavailable");
    }
    std::vector<std::string> projection = {"IDDOC", "LINENO"};
    std::vector<std::string> field_columns(line_fields.size());
    for (size_t i = 0; i < routes.size(); ++i) {
      const LogicalFieldRoute& route = routes[i];
      if (route.column.empty() || route.not_stored || route.outside_row) continue;
      const int32_t column = find_dbf_field(layout.fields, route.column);
      if (column < 0) continue;
      field_columns[i] = layout.fields[static_cast<size_t>(column)].name;
      if (std::find(projection.begin(), projection.end(), field_columns[i]) == projection.end()) {
        projection.push_back(field_columns[i]);
      }
    }
    for (size_t i = 0; i < line_fields.size(); ++i) {
      result.line_schema.columns.push_back({line_fields[i], {}});
    }
    result.line_schema.code = u"ok";

    DataRequest data_request;
    data_request.kind = 2;
    data_request.object_id = key.metadata_identity;
    data_request.fields = line_fields;
    data_request.filter.field = field::LogicalFieldRef::standard_field(13);
    data_request.filter.has_field = true;
    data_request.filter.value.plain = key.object_identity;
    data_request.order.push_back(
        OrderItem{field::LogicalFieldRef::standard_field(12), true, false});
    data_request.cursor = request.line_cursor;
    data_request.limit =
        static_cast<int32_t>(std::min<uint32_t>(request.line_page_size, INT32_MAX));
    const DataPlan plan = check_access(data_request);
    if (const std::shared_ptr<IDataBackendHooks> hooks = backend_hooks()) {
      hooks->observe_read_plan(plan);
    }

    uint32_t start = 0;
    if (request.window_offset_given != 0) {
      if (!request.line_cursor.empty()) {
        throw std::runtime_error("document line cursor and window offset are mutually exclusive");
      }
      if (request.line_window_offset > UINT32_MAX) {
        throw std::runtime_error("document line window offset is out of platform range");
      }
      start = static_cast<uint32_t>(request.line_window_offset);
    } else {
      start = parse_page_cursor(request.line_cursor, plan.key);
    }
    const uint32_t limit = request.line_page_size;

    LineWindow window;
    std::filesystem::path cdx = dbf;
    cdx.replace_extension(".CDX");
    try {
      if (usable_line_tag(cdx, layout.fields[static_cast<size_t>(iddoc)], identity->size())) {
        window = seek_line_window(dbf, cdx, projection, *identity, start, limit);
      }
    } catch (const std::exception&) {
      window = LineWindow{};  // the equality read below serves the window
    }
    if (!window.indexed) {
      database::Table read = database::read_table_where_exact(dbf, projection, "IDDOC", *identity);
      window.rows.fields = read.fields;
      for (database::Row& row : read.rows) {
        if (!row.deleted) window.rows.rows.push_back(std::move(row));
      }
    }
    const int32_t id_column = find_dbf_field(window.rows.fields, u"IDDOC");
    const int32_t line_column = find_dbf_field(window.rows.fields, u"LINENO");
    if (id_column < 0 || line_column < 0) {
      throw std::runtime_error("projected document line identity is unavailable");
    }
    std::vector<int32_t> cell_columns;
    for (const std::string& name : field_columns) {
      cell_columns.push_back(
          name.empty() ? -1 : find_dbf_field(window.rows.fields, utf8_to_utf16(name)));
    }
    std::vector<size_t> order(window.rows.rows.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (!window.indexed) {
      std::vector<int64_t> numbers;
      for (const database::Row& row : window.rows.rows) {
        numbers.push_back(line_number_of(row.values[static_cast<size_t>(line_column)]));
      }
      std::stable_sort(order.begin(), order.end(),
                       [&](size_t a, size_t b) { return numbers[a] < numbers[b]; });
      if (order.size() < start) throw std::runtime_error("document line cursor is out of range");
      window.total = order.size();
    }

    DataPage& page = result.lines;
    page.plan = window.diagnostic;
    page.position = start;
    page.total = window.total;
    uint64_t last = start;
    const size_t first = window.indexed ? 0 : start;
    for (size_t i = first; i < order.size(); ++i) {
      if (limit != 0 && page.rows.size() >= limit) break;
      const database::Row& source = window.rows.rows[order[i]];
      const database::FieldValue line_cell = source.values[static_cast<size_t>(line_column)];
      const int64_t number = line_number_of(line_cell);
      DataRow row;
      row.identity =
          make_line_identity(source.values[static_cast<size_t>(id_column)].raw, line_cell.raw);
      row.record_number = window.indexed ? window.record_numbers[order[i]] : order[i];
      row.source = u"document-lines:IDDOC+LINENO";
      row.key = ObjectKey{u"document-line", key.metadata_identity, row.identity, {}};
      row.line_number = static_cast<int32_t>(number);
      for (const int32_t column : cell_columns) {
        row.cells.push_back(column < 0
                                ? FieldValue{}
                                : make_attribute_cell(source.values[static_cast<size_t>(column)]));
      }
      page.rows.push_back(std::move(row));
      last = window.indexed ? start + page.rows.size() : i + 1;
    }
    page.has_more = last < window.total;
    if (page.has_more) page.next_cursor = make_page_cursor(plan.key, static_cast<uint32_t>(last));
    page.code = u"ok";
    present_list_rows(page, line_fields, u"document", key.metadata_identity,
                      request.presentation == 0);
    if (window.indexed) page.plan += u";scanned-rows=" + decimal_text(page.rows.size());
  } catch (const std::exception& error) {
    result.code = result.lines.code = u"provider-error";
    result.message = result.lines.message = widen_message(error.what());
    return result;
  }
  result.revision = result.header.revision == 0 ? 1 : result.header.revision;
  result.header.revision = result.revision;
  result.code = u"ok";
  return result;
}

}  // namespace pelmora77::data
