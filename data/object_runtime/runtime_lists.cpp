// The reads of the object runtime that return sets of objects: list pages of catalogs, charts of
// accounts, journals and document kinds; document candidates; and projected document lines.
// One row with an unusable identity empties the whole answer: a list never shows a row that
// could not be opened.
#include <utility>

#include "core/value/runtime/context_reference.h"
#include "data/object_runtime/object_state_helpers.h"
#include "data/object_runtime/provider_object_runtime.h"

namespace pelmora77::object_runtime {
namespace {

constexpr char16_t kListIncompleteFieldMessage[] =
    u"провайдер вернул ссылочное поле без полной identity";

value::V7Value list_reference_value(const value::Reference& reference) {
  value::V7Value v;
  v.kind = value::kind::catalog_reference;
  v.has_reference = true;
  v.reference = reference;
  return v;
}

void fail_list_page(ListPage& page, std::u16string code, std::u16string message) {
  page.rows.clear();
  page.code = std::move(code);
  page.message = std::move(message);
}

// The column that describes cell i: the requested column (titled from the schema column of the
// same field), else the schema column at i.
ListColumn describe_list_cell(size_t i, const std::vector<field::LogicalFieldRef>& requested,
                              const std::vector<data::RecordField>& schema) {
  ListColumn column;
  if (i < requested.size()) {
    column.field = requested[i];
    for (const data::RecordField& described : schema) {
      if (described.field == column.field) {
        column.title = described.title;
        break;
      }
    }
    return column;
  }
  if (i < schema.size()) {
    column.field = schema[i].field;
    column.title = schema[i].title;
  }
  return column;
}

std::optional<FieldValue> make_cell(const ListColumn& column, const data::FieldValue& cell) {
  std::optional<value::V7Value> converted = convert_provider_value(cell);
  if (!converted) return std::nullopt;
  FieldValue field;
  field.field = column.field;
  field.caption = column.title;
  field.stored_text = cell.stored;
  field.stored_basis = v7value_text(*converted);
  field.value = std::move(*converted);
  field.has_stored_text = true;
  return field;
}

}  // namespace

ListPage ProviderObjectRuntime::read_list_page(const ListPageRequest& request) {
  ListPage page;
  if (!provider_) {
    fail_list_page(page, kRuntimeUnavailableCode, kRuntimeUnavailableMessage);
    return page;
  }
  page.target = resolve_list_target(request.target.kind, request.target.identifier);
  const ListTarget& target = page.target;
  if (!target.ok) {
    fail_list_page(page, target.code, target.message);
    return page;
  }
  if (!target.target_token.empty()) page.tokens.push_back(target.target_token);

  const bool storage_case = request.storage_columns_only && target.kind == u"document" &&
                            is_single_standard_field(request.common.fields);
  const data::ListSchema schema =
      storage_case ? provider_->describe_list_storage_schema(target.kind, target.identifier)
                   : provider_->describe_list_schema(target.kind, target.identifier);
  if (schema.code != u"ok") {
    fail_list_page(page, schema.code, schema.message);
    return page;
  }
  if (!storage_case) {
    page.columns.reserve(schema.columns.size());
    for (const data::RecordField& column : schema.columns) {
      page.columns.push_back(ListColumn{column.field, column.title});
    }
  }

  data::JournalPageRequest provider_request = request.common;
  provider_request.metadata_identity = target.identifier;
  data::DataPage provider_page;
  if (target.kind == u"journal") {
    const application::JournalDefinition* journal = nullptr;
    for (const application::JournalDefinition& candidate : journals_) {
      if (candidate.id == target.identifier) {
        journal = &candidate;
        break;
      }
    }
    if (journal == nullptr) {
      fail_list_page(page, u"journal-definition-unavailable",
                     u"определение журнала не передано object runtime");
      return page;
    }
    provider_request.journal = *journal;
    provider_request.journal_mode = true;
    provider_page = provider_->read_journal_page(provider_request);
  } else if (target.kind == u"catalog") {
    if (request.has_owner) {
      provider_request.filter_field = field::LogicalFieldRef::standard_field(standard_field::owner);
      provider_request.filter_text = request.owner.storage;
      provider_request.filter_value = list_reference_value(request.owner);
    }
    if (request.has_parent) {
      data::FilterCondition parent;
      parent.field = field::LogicalFieldRef::standard_field(standard_field::parent);
      parent.value.plain = request.parent.storage;
      parent.value.typed = list_reference_value(request.parent);
      parent.value.has_typed = true;
      parent.has_field = true;
      provider_request.and_conditions.push_back(std::move(parent));
    }
    provider_page = provider_->read_catalog_list_page(provider_request);
  } else if (target.kind == u"account") {
    provider_request.parent.reset();
    if (request.has_parent) provider_request.parent = request.parent;
    provider_page = provider_->read_account_list_page(provider_request);
  } else if (target.kind == u"document") {
    provider_request.journal_membership = true;
    provider_request.identity_request = storage_case;
    provider_page = provider_->read_journal_page(provider_request);
  } else {
    fail_list_page(page, u"target-unsupported",
                   u"object runtime поддерживает только каталог, документ и журнал");
    return page;
  }

  page.cursor = std::move(provider_page.next_cursor);
  page.has_more = provider_page.has_more;
  page.code = std::move(provider_page.code);
  page.message = std::move(provider_page.message);
  page.position = provider_page.position;
  page.total = provider_page.total;
  page.total_is_estimate = provider_page.total_is_estimate;
  if (!provider_page.plan.empty()) page.tokens.push_back(std::move(provider_page.plan));

  const bool account_list = target.kind == u"account";
  const std::vector<field::LogicalFieldRef>& requested = request.common.fields;
  page.rows.reserve(provider_page.rows.size());
  for (data::DataRow& row : provider_page.rows) {
    data::ObjectKey identity = row.key;
    if (identity.object_identity.empty()) {
      identity = data::ObjectKey{target.kind, target.identifier, row.identity, {}};
    }
    std::optional<value::Reference> reference = reference_from_identity(identity);
    std::optional<value::Reference> row_reference = make_context_reference(
        account_list ? value::kind::account_reference : value::kind::catalog_reference,
        account_list ? u"account" : u"catalog", target.identifier, row.identity, {}, {});
    if (!reference || !row_reference) {
      fail_list_page(page, kInvalidIdentityCode, kContradictoryIdentityMessage);
      return page;
    }
    ListRow converted;
    converted.reference = std::move(*reference);
    converted.row_reference = std::move(*row_reference);
    if (!storage_case) {
      converted.cells.reserve(row.cells.size());
      for (size_t i = 0; i < row.cells.size(); ++i) {
        std::optional<FieldValue> cell =
            make_cell(describe_list_cell(i, requested, schema.columns), row.cells[i]);
        if (!cell) {
          fail_list_page(page, kInvalidIdentityCode, kListIncompleteFieldMessage);
          return page;
        }
        converted.cells.push_back(std::move(*cell));
      }
    }
    converted.flags = {0, 1, 0, row.posted, row.closed_flag, row.deletion_mark, 0, row.is_folder,
                       0};
    page.rows.push_back(std::move(converted));
  }
  return page;
}

DocumentCandidates ProviderObjectRuntime::read_document_candidates(
    const data::RecordSelectionRequest& request, const RuntimeReadView& view) {
  DocumentCandidates result;
  if (!provider_) return result;
  // The view is handed on without a currency test: the provider decides what an old lease means.
  data::ReadViewLease lease;
  if (view.lease_number != 0 && !view.session_token.empty() && view.owner == this && view.lease) {
    lease = view.lease;
  }
  data::DocumentCandidates answer = provider_->read_document_candidates(request, lease);
  if (!answer.answered) return result;
  result.supported = true;
  result.code = std::move(answer.code);
  result.message = std::move(answer.message);
  result.detail = std::move(answer.note);
  if (result.code != u"ok") return result;
  result.references.reserve(answer.candidates.size());
  for (const data::DocumentCandidate& candidate : answer.candidates) {
    std::optional<value::Reference> reference = reference_from_identity(candidate.identity);
    const std::optional<value::Reference> own =
        make_context_reference(value::kind::catalog_reference, u"catalog",
                               candidate.identity.metadata_identity, candidate.storage, {}, {});
    if (!reference || !own) {
      result.references.clear();
      result.code = kInvalidIdentityCode;
      result.message = kContradictoryIdentityMessage;
      return result;
    }
    result.references.push_back(std::move(*reference));
  }
  result.identities_checked = true;
  return result;
}

ListPage ProviderObjectRuntime::read_document_line_projection(
    const std::u16string& document_kind, const std::vector<field::LogicalFieldRef>& fields,
    const data::RecordSelectionRequest& options) {
  ListPage page;
  if (!provider_) {
    page.code = kRuntimeUnavailableCode;
    return page;
  }
  data::LineProjection projection =
      provider_->read_document_line_projection(document_kind, fields, options);
  page.code = std::move(projection.code);
  page.message = std::move(projection.message);
  if (page.code != u"ok") return page;
  page.target = resolve_list_target(u"document", document_kind);
  page.columns.reserve(fields.size());
  for (const field::LogicalFieldRef& field : fields) page.columns.push_back(ListColumn{field, {}});

  page.rows.reserve(projection.rows.size());
  for (const data::LineProjectionRow& line : projection.rows) {
    const std::optional<value::Reference> reference = reference_from_identity(
        data::ObjectKey{u"document", document_kind, line.document_identity, {}});
    if (!reference || reference->metadata != document_kind ||
        reference->object_kind != u"document" || line.values.size() != fields.size()) {
      page.rows.clear();
      page.code = u"document-line-projection-identity-invalid";
      return page;
    }
    ListRow row;
    row.reference = *reference;
    row.cells.reserve(fields.size() + 1);
    for (size_t i = 0; i < fields.size(); ++i) {
      std::optional<FieldValue> cell = make_cell(ListColumn{fields[i], {}}, line.values[i]);
      if (!cell) {
        page.rows.clear();
        page.code = u"document-line-projection-value-invalid";
        return page;
      }
      row.cells.push_back(std::move(*cell));
    }
    FieldValue number;
    number.field = field::LogicalFieldRef::standard_field(standard_field::line_number);
    number.value = make_number_value(line.line_number);
    row.cells.push_back(std::move(number));
    row.flags[8] = 1;
    page.rows.push_back(std::move(row));
  }
  return page;
}

}  // namespace pelmora77::object_runtime
