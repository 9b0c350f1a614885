// The document relations read (see the header). One read runs on the caller's thread under the
// base's read coordination lock, and checks its read view before the lock, right after it and
// at the end, so that an answer computed across a change of the base is never returned.
//
// Order of work: validate the document and the read view; plan each candidate kind (which of
// its header, lines and journal columns are relation fields, or whether the kind must be left
// to the caller); read the journal rows of the candidates (found, posted, marked, journal
// relation cells); read each kind's header and lines rows; match the decoded cells against the
// document.
#include "data/dbf/reads/relations/document_relations_read.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <map>
#include <set>

#include "core/profiling/phase_scope.h"
#include "core/profiling/runtime_thread_state.h"
#include "core/text/text.h"
#include "core/value/applied/value_reference.h"
#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/bindings/logical_field_routes.h"
#include "data/dbf/bindings/table_logical_fields.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/values/dbf_identity.h"
#include "metadata/model/application_model.h"
#include "platform/environment.h"
#include "storage/transaction/read_coordination.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {

namespace {

// A planned stop of the read: its code, no message.
struct RelationReadStop {
  std::u16string code;
};

std::u16string widen_bytes(const char* text) { return value::widen_ascii(text, std::strlen(text)); }

bool is_document_reference(const value::Reference& reference) {
  return value::reference_is_well_formed(value::kind::document_reference, reference) &&
         !reference.empty;
}

void report_stage(const std::string& stage) {
  if (profiling::OperationProgressObserver* observer =
          profiling::thread_runtime_state().progress_observer) {
    observer->on_stage(stage.c_str());
  }
}

bool certifiable_column(const database::Table& table, const std::u16string& column) {
  const int32_t index = find_dbf_field(table.fields, column);
  if (index < 0) return false;
  const database::Field& field = table.fields[static_cast<size_t>(index)];
  return field.type == 'C' && (field.length == 9 || field.length == 13 || field.length == 23);
}

class DocumentRelationsRead {
 public:
  DocumentRelationsRead(DbfApplicationDataProvider& provider, const value::Reference& document,
                        const std::vector<value::Reference>& candidates,
                        const std::shared_ptr<ProviderReadViewLease>& read_view)
      : provider_(provider), candidates_(candidates), read_view_(read_view) {
    state_.document = document;
    state_.candidates = &candidates_;
    result_.matches.resize(candidates.size());
    state_.matches = &result_.matches;
  }

  DocumentRelationMatches run();

 private:
  bool read_view_current() { return provider_.is_read_view_current(read_view_); }
  database::Table open_layout(const std::u16string& path) const {
    return database::read_table(database::to_fs_path(path), false);
  }
  static void require_fields(const database::Table& table,
                             std::initializer_list<const char16_t*> names) {
    for (const char16_t* name : names) {
      if (find_dbf_field(table.fields, name) < 0)
        throw RelationReadStop{u"logical-field-unresolved"};
    }
  }

  void plan_candidates();
  void plan_kind(const std::u16string& kind, RelationPlan& plan, size_t planned_sources);
  void plan_journal_attributes(RelationPlanningContext& context,
                               std::set<std::u16string>& seen) const;
  void build_identity_map();
  void journal_pass();
  void read_relation_source(const std::u16string& kind, const RelationPlan& plan,
                            const RelationSource& source, bool lines);
  DocumentRelationMatches finish();

  DbfApplicationDataProvider& provider_;
  const std::vector<value::Reference>& candidates_;
  const std::shared_ptr<ProviderReadViewLease>& read_view_;
  DocumentRelationMatches result_;
  RelationReadState state_;
  std::vector<std::string> identities_;  // by candidate
  std::map<std::u16string, RelationPlan> plans_;
  database::Table journal_;
  bool certificate_on_ = true;
  std::u16string fingerprint_;  // the storage state the read's table images belong to
};

DocumentRelationMatches DocumentRelationsRead::run() {
  if (candidates_.empty()) {
    result_.code = u"ok";
    return result_;
  }
  if (!is_document_reference(state_.document)) {
    return make_relation_failure(u"document-reference-invalid");
  }
  if (state_.document.storage.rfind(u"dbf-id:", 0) == 0) {
    if (const std::optional<std::string> bytes = parse_dbf_identity(state_.document.storage)) {
      // Hexadecimal digits of either case name the same bytes; the cells are read upper-case.
      state_.document.storage = make_dbf_identity(*bytes);
      if (bytes->size() == 9) state_.needle = *bytes;
    }
  }
  if (!read_view_current())
    return make_relation_failure(u"provider-read-view-stale-or-unavailable");
  if (!provider_.model()) return result_;
  std::shared_ptr<database::ReadCoordinationLock> lock;
  try {
    lock = database::acquire_read_coordination_lock(provider_.base_directory());
  } catch (const std::exception&) {
    return make_relation_failure(u"storage-busy");
  }
  database::CdxReadStats cdx_statistics;
  if (!read_view_current()) return make_relation_failure(u"provider-read-view-generation-changed");
  if (provider_.storage_generation()) {
    fingerprint_ = provider_.storage_generation()->current_fingerprint();
  }
  report_stage("document_relations_plan");
  plan_candidates();
  build_identity_map();
  if (state_.candidates_by_identity.empty()) return result_;
  journal_pass();
  for (const auto& [kind, plan] : plans_) {
    if (!plan.eligible) continue;
    read_relation_source(kind, plan, plan.header, false);
    read_relation_source(kind, plan, plan.lines, true);
  }
  if (!read_view_current()) return make_relation_failure(u"provider-read-view-generation-changed");
  report_stage(describe_relation_read_shape(state_.counters, cdx_statistics.counters()));
  result_.code = u"ok";
  return result_;
}

void DocumentRelationsRead::plan_candidates() {
  identities_.resize(candidates_.size());
  for (size_t index = 0; index < candidates_.size(); ++index) {
    const value::Reference& candidate = candidates_[index];
    const std::optional<std::string> bytes =
        is_document_reference(candidate) ? parse_dbf_identity(candidate.storage) : std::nullopt;
    if (!bytes || bytes->empty()) throw RelationReadStop{u"document-reference-invalid"};
    identities_[index] = *bytes;
    plans_[candidate.metadata].candidates.push_back(index);
  }
  const DataDictionaryMap& tables = provider_.dictionary_map();
  size_t planned_sources = plans_.size();
  for (const auto& entry : plans_) {
    if (tables.find_document_lines_table(entry.first) != nullptr) ++planned_sources;
  }
  if (tables.journal_table.empty()) throw RelationReadStop{u"provider-unavailable"};
  journal_ = open_layout(tables.journal_table);
  require_fields(journal_, {u"IDDOC", u"IDDOCDEF", u"CLOSED", u"ISMARK"});
  for (auto& [kind, plan] : plans_) plan_kind(kind, plan, planned_sources);
}

void DocumentRelationsRead::plan_kind(const std::u16string& kind, RelationPlan& plan,
                                      size_t planned_sources) {
  const DataDictionaryMap& tables = provider_.dictionary_map();
  RelationPlanningContext context;
  context.model = provider_.model().get();
  context.bindings = provider_.bindings().get();
  context.kind_identity = kind;
  context.plan = &plan;

  const std::u16string* header = tables.find_document_table(kind);
  if (header == nullptr) throw RelationReadStop{u"provider-unavailable"};
  plan.header.path = *header;
  plan.header.object_kind_code = object_kind::document_header;
  plan.header.table = open_layout(*header);
  require_fields(plan.header.table, {u"IDDOC"});
  std::set<std::u16string> seen;  // storage routes of the fields already classified
  for (const TableLogicalField& entry :
       provider_.relation_source_fields(plan.header.table, object_kind::document_header, kind,
                                        planned_sources, state_.counters)) {
    seen.insert(describe_field_ref(entry.field));
    add_relation_field(context, plan.header, entry.field);
  }
  plan_journal_attributes(context, seen);
  if (context.bindings != nullptr) {
    for (size_t index : context.bindings->entries_of(object_kind::document_header, kind)) {
      const BindingEntry& entry = context.bindings->entries()[index];
      if (entry.field.kind != field::form::attribute ||
          entry.storage_kind != storage_kind::outside_row || !entry.confirmed ||
          seen.count(describe_field_ref(entry.field)) != 0) {
        continue;
      }
      if (classify_relation_field(context, entry.field, kind) != relation_field_class::unrelated) {
        plan.eligible = false;
      }
    }
  }
  const std::u16string* lines = tables.find_document_lines_table(kind);
  if (lines == nullptr) return;
  plan.lines.path = *lines;
  plan.lines.object_kind_code = object_kind::document_lines;
  plan.lines.table = open_layout(*lines);
  require_fields(plan.lines.table, {u"IDDOC", u"LINENO"});
  for (const TableLogicalField& entry : provider_.relation_source_fields(
           plan.lines.table, object_kind::document_lines, kind, planned_sources, state_.counters)) {
    add_relation_field(context, plan.lines, entry.field);
  }
}

// The common document attributes not met in the header: kept in 1SJOURN, or not at all.
void DocumentRelationsRead::plan_journal_attributes(RelationPlanningContext& context,
                                                    std::set<std::u16string>& seen) const {
  RelationPlan& plan = *context.plan;
  for (const application::MetadataParameter& attribute : context.model->common_attributes) {
    if (attribute.id.empty()) continue;
    const field::LogicalFieldRef field = field::LogicalFieldRef::attribute_field(attribute.id);
    if (seen.count(describe_field_ref(field)) != 0) continue;
    LogicalFieldRoute route;
    std::u16string error;
    const bool resolved = resolve_logical_field_route(journal_.fields, field, object_kind::journal,
                                                      context.kind_identity, context.model,
                                                      context.bindings, &route, &error);
    if (resolved && route.outside_row) continue;
    seen.insert(describe_field_ref(field));
    const int32_t kind = classify_relation_field(context, field, context.kind_identity);
    if (kind == relation_field_class::unanswerable) {
      plan.eligible = false;
    } else if (kind == relation_field_class::relation) {
      if (resolved && !route.not_stored && find_dbf_field(journal_.fields, route.column) >= 0) {
        plan.journal_columns.push_back(
            make_relation_field_descriptor(context, field, route.column));
      } else {
        plan.eligible = false;
      }
    }
  }
}

void DocumentRelationsRead::build_identity_map() {
  for (const auto& [kind, plan] : plans_) {
    if (!plan.eligible) continue;
    for (size_t index : plan.candidates) {
      state_.candidates_by_identity[identities_[index]].push_back(index);
    }
  }
}

void DocumentRelationsRead::journal_pass() {
  report_stage("document_relations_payload");
  std::vector<std::string> keys;
  keys.reserve(state_.candidates_by_identity.size());
  for (const auto& entry : state_.candidates_by_identity) keys.push_back(entry.first);
  std::sort(keys.begin(), keys.end());
  certificate_on_ = relation_certificate_enabled();
  const RelationJournalLayout layout = make_relation_journal_layout(journal_, plans_);
  std::map<std::u16string, std::vector<DecodedRelationRow>> decoded;
  read_journal_relation_rows(
      provider_.dictionary_map().journal_table, journal_, keys,
      [&](const RelationRowView& row) {
        visit_relation_journal_row(state_, layout, plans_, row, decoded);
      },
      state_.counters);
  if (state_.journal_found.size() != keys.size()) throw RelationReadStop{u"provider-unavailable"};
  for (const auto& [kind, rows] : decoded) match_relation_cells(state_, rows);
}

void DocumentRelationsRead::read_relation_source(const std::u16string& kind,
                                                 const RelationPlan& plan,
                                                 const RelationSource& source, bool lines) {
  if (source.path.empty() || (lines && source.fields.empty())) return;
  RelationSourcePass pass;
  pass.kind = &kind;
  pass.source = &source;
  pass.lines = lines;
  pass.layout = make_relation_source_layout(source, lines);
  RelationSourceRequest request;
  request.path = source.path;
  request.schema = &source.table;
  std::set<std::string> keys;
  for (size_t index : plan.candidates) keys.insert(identities_[index]);
  request.keys.assign(keys.begin(), keys.end());
  request.certificate.enabled = certificate_on_ && state_.needle.has_value() &&
                                std::all_of(source.fields.begin(), source.fields.end(),
                                            [&](const RelationFieldDescriptor& field) {
                                              return certifiable_column(source.table, field.column);
                                            });
  if (request.certificate.enabled) request.certificate.needle = *state_.needle;
  request.generation = provider_.storage_generation().get();
  request.fingerprint = fingerprint_;
  const RelationPassResult passed = read_relation_source_rows(
      request, [&](const RelationRowView& row) { visit_relation_source_row(state_, pass, row); },
      state_.counters);
  if (!lines && !passed.certified_negative) {
    for (const std::string& key : request.keys) {
      if (pass.headers_found.count(key) == 0) {
        throw std::runtime_error("document header is unavailable");
      }
    }
  }
  match_relation_cells(state_, pass.decoded);
}

}  // namespace

DocumentRelationMatches make_relation_failure(std::u16string code, std::u16string message) {
  DocumentRelationMatches failure;
  failure.succeeded = false;
  failure.code = std::move(code);
  failure.message = std::move(message);
  return failure;
}

std::string describe_relation_read_shape(const RelationReadCounters& counters,
                                         const database::CdxReadCounters& cdx) {
  const std::pair<const char*, uint32_t> items[] = {
      {"document_relations_read_shape;cached_sources=", counters.cached_sources},
      {";loaded_sources=", counters.loaded_sources},
      {";streaming_sources=", counters.streaming_sources},
      {";rows_visited=", counters.rows_visited},
      {";relation_cells=", counters.relation_cells},
      {";source_callbacks=", counters.source_callbacks},
      {";certified_negative_sources=", counters.certified_negative_sources},
      {";certified_negative_rows=", counters.certified_negative_rows},
      {";certificate_bytes_searched=", counters.certificate_bytes_searched},
      {";certificate_presence_fallbacks=", counters.certificate_presence_fallbacks},
      {";certificate_misses=", counters.certificate_misses},
      {";plan_layout_hits=", counters.plan_layout_hits},
      {";plan_layout_misses=", counters.plan_layout_misses}};
  std::string text;
  for (const auto& [name, count] : items) text += name + std::to_string(count);
  text += ";owned_payload_records=0;cdx_reader_opens=" + std::to_string(cdx.reader_opens);
  text += ";cdx_node_hits=" + std::to_string(cdx.node_hits);
  text += ";cdx_node_misses=" + std::to_string(cdx.node_misses);
  return text;
}

bool relation_certificate_enabled() {
  const std::optional<std::u16string> value =
      platform::get_environment_variable(u"PELMORA77_RELATION_SOURCE_CERTIFICATE");
  return !(value && *value == u"0");
}

DocumentRelationMatches DbfApplicationDataProvider::match_document_relations(
    const value::Reference& document, const std::vector<value::Reference>& candidates,
    const std::shared_ptr<ProviderReadViewLease>& read_view) {
  try {
    return DocumentRelationsRead(*this, document, candidates, read_view).run();
  } catch (const RelationReadStop& stop) {
    return make_relation_failure(stop.code);
  } catch (const RelationReferenceTypeMismatch& mismatch) {
    return make_relation_failure(u"invalid-reference-identity", widen_bytes(mismatch.what()));
  } catch (const std::exception& failure) {
    return make_relation_failure(u"provider-error", widen_bytes(failure.what()));
  } catch (...) {
    return make_relation_failure(u"provider-error");
  }
}

}  // namespace pelmora77::data
