// Construction of the object runtime, its read views and the slots it passes to the provider
// with no more than the provider and view checks: candidate scopes, list targets, caches, the
// session token, line schemas, relation matches and journal rows.
#include <utility>

#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/session/data_session.h"
#include "data/object_runtime/provider_object_runtime.h"

namespace pelmora77::object_runtime {

ProviderObjectRuntime::ProviderObjectRuntime(
    std::shared_ptr<data::IApplicationDataProvider> provider,
    std::vector<application::JournalDefinition> journals)
    : provider_(std::move(provider)), journals_(std::move(journals)) {}

ProviderObjectRuntime::~ProviderObjectRuntime() = default;

std::shared_ptr<ProviderObjectRuntime> make_provider_object_runtime(
    std::shared_ptr<data::IApplicationDataProvider> provider,
    std::vector<application::JournalDefinition> journals) {
  return std::make_shared<ProviderObjectRuntime>(std::move(provider), std::move(journals));
}

std::shared_ptr<IObjectRuntime> make_session_object_runtime(
    const data::DbfApplicationDataSession& session,
    std::shared_ptr<data::IApplicationDataProvider> provider) {
  std::vector<application::JournalDefinition> journals;
  if (const data::SharedModel model = session.model()) journals = model->journals;
  return make_provider_object_runtime(std::move(provider), std::move(journals));
}

std::unique_ptr<data::ICandidateSelectionScope>
ProviderObjectRuntime::open_candidate_selection_scope() {
  if (!provider_) return nullptr;
  return provider_->open_candidate_selection_scope();
}

ListTarget ProviderObjectRuntime::resolve_list_target(const std::u16string& kind,
                                                      const std::u16string& identifier) {
  ListTarget target;
  if (!provider_) {
    target.kind = kind;
    target.identifier = identifier;
    target.code = kRuntimeUnavailableCode;
    target.message = kRuntimeUnavailableMessage;
    return target;
  }
  data::ListTarget resolved = provider_->resolve_list_target(kind, identifier);
  target.kind = std::move(resolved.kind);
  target.identifier = std::move(resolved.id);
  target.code = std::move(resolved.code);
  target.message = std::move(resolved.message);
  target.target_token = std::move(resolved.token);
  target.ok = target.code == u"ok";
  return target;
}

void ProviderObjectRuntime::reset_caches() {
  if (provider_) provider_->reset_caches();
}

std::u16string ProviderObjectRuntime::session_token() {
  if (!provider_) return {};
  return provider_->session_token();
}

RuntimeReadView ProviderObjectRuntime::acquire_read_view() {
  RuntimeReadView view;
  if (!provider_) return view;
  data::ReadViewLease lease = provider_->acquire_read_view();
  if (!lease) return view;
  view.lease_number = lease->serial;
  view.session_token = lease->session_token;
  view.owner = this;
  view.lease = std::move(lease);
  return view;
}

bool ProviderObjectRuntime::is_read_view_current(const RuntimeReadView& view) {
  if (view.lease_number == 0 || view.session_token.empty() || view.owner != this) return false;
  if (!provider_ || !view.lease) return false;
  return provider_->is_read_view_current(view.lease);
}

data::LineSchemaAnswer ProviderObjectRuntime::describe_document_line_schema(
    const data::RecordSelectionRequest& request) {
  if (!provider_) {
    data::LineSchemaAnswer answer;
    answer.code = kRuntimeUnavailableCode;
    return answer;
  }
  return provider_->describe_document_line_schema(request);
}

data::DocumentRelationMatches ProviderObjectRuntime::match_document_relations(
    const value::Reference& document, const std::vector<value::Reference>& candidates,
    const RuntimeReadView& view) {
  if (!is_read_view_current(view)) {
    data::DocumentRelationMatches stale;
    stale.succeeded = false;
    stale.code = kStaleViewCode;
    return stale;
  }
  return provider_->match_document_relations(document, candidates, view.lease);
}

data::JournalRowAnswer ProviderObjectRuntime::read_document_journal_row(
    const value::Reference& document) {
  if (!provider_) {
    data::JournalRowAnswer answer;
    answer.code = kRuntimeUnavailableCode;
    answer.message = kRuntimeUnavailableMessage;
    return answer;
  }
  return provider_->read_document_journal_row(document);
}

bool ProviderObjectRuntime::fixture_writes_only() const {
  // Flag 7 of the provider's capabilities: a base without indexes and configuration files that
  // takes writes only as isolated fixture rows.
  return provider_->describe_capabilities().flags[7];
}

}  // namespace pelmora77::object_runtime
