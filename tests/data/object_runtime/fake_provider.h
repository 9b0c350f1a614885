// A data provider whose answers the tests script: each read returns what the test put in, each
// write records its request and answers the scripted mutation result, and every slot counts its
// calls, so that a test can show what the object runtime asked and that a refusal asked nothing.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/dbf/provider/application_data_provider.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/reads/relations/document_relations_read.h"
#include "data/object_runtime/object_runtime.h"

namespace pelmora77::test {

class FakeProvider : public data::IApplicationDataProvider {
 public:
  std::map<std::string, int> calls;

  // Reads.
  std::function<data::ObjectRecord(const data::ObjectKey&)> object;
  std::function<data::DocumentRead(const data::DocumentReadRequest&)> document;
  data::ListTarget target{u"catalog", u"20", u"ok", {}, u"list-target-v2;kind=catalog;id=20"};
  data::ListSchema schema;
  data::ListSchema storage_schema;
  data::DataPage page;
  data::JournalPageRequest last_page_request;
  data::DocumentCandidates candidates;
  data::ReadViewLease last_candidate_lease;
  data::LineProjection projection;
  std::u16string token = u"dbf-provider-session:fake:1";

  // Writes.
  bool fixture_writes = false;
  data::MutationResult mutation;
  data::ObjectMutationRequest last_catalog_request;
  data::ObjectCreateRequest last_create_request;
  data::DeleteMarkRequest last_mark_request;
  data::DocumentMutationRequest last_document_request;
  object_runtime::ObjectMutationContext last_context;

  int count(const std::string& slot) const {
    const auto found = calls.find(slot);
    return found == calls.end() ? 0 : found->second;
  }
  int writes() const {
    return count("create") + count("apply") + count("mark") + count("delete") + count("aggregate") +
           count("catalog") + count("document");
  }

  std::unique_ptr<data::ICandidateSelectionScope> open_candidate_selection_scope() override {
    ++calls["scope"];
    return std::make_unique<data::ICandidateSelectionScope>();
  }
  data::DocumentCandidates read_document_candidates(const data::RecordSelectionRequest&,
                                                    const data::ReadViewLease& lease) override {
    ++calls["candidates"];
    last_candidate_lease = lease;
    return candidates;
  }
  data::ProviderCapabilities describe_capabilities() const override {
    data::ProviderCapabilities capabilities;
    capabilities.flags[7] = fixture_writes;
    return capabilities;
  }
  data::DataPlan check_access(const data::DataRequest&) override { return {}; }
  void set_backend_hooks(std::shared_ptr<data::IDataBackendHooks>) override {}
  data::ListTarget resolve_list_target(const std::u16string& kind,
                                       const std::u16string& id) override {
    ++calls["target"];
    data::ListTarget answer = target;
    if (answer.kind.empty()) answer.kind = kind;
    if (answer.id.empty()) answer.id = id;
    return answer;
  }
  data::ListSchema describe_list_schema(const std::u16string&, const std::u16string&) override {
    ++calls["schema"];
    return schema;
  }
  data::ListSchema describe_list_storage_schema(const std::u16string&,
                                                const std::u16string&) override {
    ++calls["storage-schema"];
    return storage_schema;
  }
  data::DataPage read_catalog_list_page(const data::JournalPageRequest& request) override {
    ++calls["catalog-page"];
    last_page_request = request;
    return page;
  }
  data::DataPage read_account_list_page(const data::JournalPageRequest& request) override {
    ++calls["account-page"];
    last_page_request = request;
    return page;
  }
  data::DataPage read_journal_page(const data::JournalPageRequest& request) override {
    ++calls["journal-page"];
    last_page_request = request;
    return page;
  }
  data::ObjectRecord read_object_in_read_view(const data::ObjectKey& key,
                                              const data::ReadViewLease&) override {
    ++calls["read-in-view"];
    return object(key);
  }
  data::ObjectRecord read_object(const data::ObjectKey& key) override {
    ++calls["read"];
    return object(key);
  }
  data::LineSchemaAnswer describe_document_line_schema(
      const data::RecordSelectionRequest&) override {
    return {true, true, u"ok", {}};
  }
  data::DocumentRelationMatches match_document_relations(const value::Reference&,
                                                         const std::vector<value::Reference>&,
                                                         const data::ReadViewLease&) override {
    ++calls["relations"];
    data::DocumentRelationMatches matches;
    matches.code = u"ok";
    return matches;
  }
  data::LineProjection read_document_line_projection(const std::u16string&,
                                                     const std::vector<field::LogicalFieldRef>&,
                                                     const data::RecordSelectionRequest&) override {
    ++calls["projection"];
    return projection;
  }
  data::JournalRowAnswer read_document_journal_row(const value::Reference&) override {
    return {true, {}, u"ok", {}};
  }
  std::optional<uint8_t> find_binding_flag(const std::u16string&, const field::LogicalFieldRef&,
                                           uint8_t) const override {
    return std::nullopt;
  }
  void reset_caches() noexcept override { ++calls["reset"]; }
  std::u16string session_token() override { return token; }
  data::ReadViewLease acquire_read_view() override {
    if (token.empty()) return nullptr;
    auto lease = std::make_shared<data::ProviderReadViewLease>();
    lease->serial = ++serial_;
    lease->session_token = token;
    return lease;
  }
  bool is_read_view_current(const data::ReadViewLease& lease) override {
    return lease && lease->serial != 0 && lease->session_token == token;
  }
  data::DocumentRead read_document_header_in_read_view(const data::DocumentReadRequest& request,
                                                       const data::ReadViewLease&) override {
    ++calls["document-in-view"];
    return document(request);
  }
  data::DocumentRead read_document_header_fields(
      const data::DocumentReadRequest& request) override {
    ++calls["document-read"];
    return document(request);
  }
  data::NativeReadbackResult read_back_native_object(
      const data::ObjectKey&, const std::vector<field::LogicalFieldRef>&) override {
    return {};
  }
  std::optional<value::V7Value> resolve_presentations(value::V7Value) override {
    return std::nullopt;
  }
  std::optional<value::V7Value> complete_presentation_from_cache(value::V7Value) const override {
    return std::nullopt;
  }
  data::ObjectLockResult acquire_object_lock(const data::ObjectKey&) override { return {}; }
  data::AccountAnalytics read_account_analytics(const value::V7Value&) override { return {}; }
  void create_object(data::MutationResult& result,
                     const data::ObjectCreateRequest& request) override {
    ++calls["create"];
    last_create_request = request;
    result = mutation;
  }
  void apply_object_command(data::MutationResult& result,
                            const data::ObjectMutationRequest& request) override {
    ++calls["apply"];
    last_catalog_request = request;
    result = mutation;
  }
  void set_delete_mark(data::MutationResult& result,
                       const data::DeleteMarkRequest& request) override {
    ++calls["mark"];
    last_mark_request = request;
    result = mutation;
  }
  void delete_permanently(data::MutationResult& result,
                          const data::PermanentDeleteRequest&) override {
    ++calls["delete"];
    result = mutation;
  }
  void write_document_aggregate(data::MutationResult& result,
                                const data::DocumentMutationRequest& request) override {
    ++calls["aggregate"];
    last_document_request = request;
    result = mutation;
  }
  void execute_catalog_mutation(data::MutationResult& result,
                                const data::ObjectMutationRequest& request,
                                const object_runtime::ObjectMutationContext& context) override {
    ++calls["catalog"];
    last_catalog_request = request;
    last_context = context;
    result = mutation;
  }
  void execute_document_mutation(data::MutationResult& result,
                                 const data::DocumentMutationRequest& request,
                                 const object_runtime::ObjectMutationContext& context) override {
    ++calls["document"];
    last_document_request = request;
    last_context = context;
    result = mutation;
  }
  std::vector<std::u16string> trim_names(const std::vector<std::u16string>& names) const override {
    return names;
  }

 private:
  uint64_t serial_ = 0;
};

}  // namespace pelmora77::test
