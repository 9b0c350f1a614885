// The one implementation of the object runtime: over a shared data provider (possibly empty) and
// the journal definitions of the application model, both fixed at construction.
#pragma once

#include <memory>
#include <vector>

#include "data/dbf/provider/application_data_provider.h"
#include "data/dbf/reads/relations/document_relations_read.h"
#include "data/object_runtime/object_runtime.h"
#include "metadata/model/application_model.h"

namespace pelmora77::object_runtime {

inline constexpr char16_t kRuntimeUnavailableCode[] = u"provider-unavailable";
inline constexpr char16_t kRuntimeUnavailableMessage[] = u"object runtime не подключён";
inline constexpr char16_t kStaleViewCode[] = u"provider-read-view-stale-or-unavailable";
inline constexpr char16_t kInvalidIdentityCode[] = u"invalid-reference-identity";
inline constexpr char16_t kContradictoryIdentityMessage[] =
    u"провайдер вернул противоречивую ссылочную identity";

class ProviderObjectRuntime final : public IObjectRuntime {
 public:
  ProviderObjectRuntime(std::shared_ptr<data::IApplicationDataProvider> provider,
                        std::vector<application::JournalDefinition> journals);
  ~ProviderObjectRuntime() override;

  std::unique_ptr<data::ICandidateSelectionScope> open_candidate_selection_scope() override;
  DocumentCandidates read_document_candidates(const data::RecordSelectionRequest& request,
                                              const RuntimeReadView& view) override;
  ListTarget resolve_list_target(const std::u16string& kind,
                                 const std::u16string& identifier) override;
  ListPage read_list_page(const ListPageRequest& request) override;
  ObjectState load_catalog_object_in_read_view(const value::Reference& reference,
                                               const RuntimeReadView& view) override;
  ObjectState load_catalog_object(const value::Reference& reference) override;
  ObjectState load_account(const value::Reference& reference) override;
  void reset_caches() override;
  std::u16string session_token() override;
  RuntimeReadView acquire_read_view() override;
  bool is_read_view_current(const RuntimeReadView& view) override;
  ObjectState load_document_in_read_view(const value::Reference& reference,
                                         const RuntimeReadView& view) override;
  ObjectState load_document(const value::Reference& reference) override;
  data::LineSchemaAnswer describe_document_line_schema(
      const data::RecordSelectionRequest& request) override;
  data::DocumentRelationMatches match_document_relations(
      const value::Reference& document, const std::vector<value::Reference>& candidates,
      const RuntimeReadView& view) override;
  ListPage read_document_line_projection(const std::u16string& document_kind,
                                         const std::vector<field::LogicalFieldRef>& fields,
                                         const data::RecordSelectionRequest& options) override;
  data::JournalRowAnswer read_document_journal_row(const value::Reference& document) override;
  DocumentHeader read_document_header(const value::Reference& reference) override;
  ObjectState read_document_table_page(const value::Reference& reference,
                                       const std::u16string& cursor, uint32_t page_size,
                                       std::optional<uint64_t> window_offset) override;
  ObjectState execute_object_command(const ObjectCommand& command,
                                     const ObjectMutationContext& context) override;

  ObjectState execute_catalog_command(const ObjectCommand& command,
                                      const ObjectMutationContext& context);
  ObjectState execute_document_command(const ObjectCommand& command,
                                       const ObjectMutationContext& context);

 private:
  // How one document load reads its lines.
  struct DocumentLoad {
    std::u16string cursor;
    int32_t page_size = -1;  // -1: the provider's own
    bool load_all_lines = true;
    std::optional<uint64_t> window_offset;
    data::ReadViewLease lease;
  };

  ObjectState load_catalog(const value::Reference& reference, const data::ReadViewLease& lease);
  ObjectState load_document_with(const value::Reference& reference, const DocumentLoad& load);
  ObjectState finish_catalog_command(const data::MutationResult& result, int32_t provider_kind,
                                     const CatalogObjectState& part);
  ObjectState finish_document_command(const data::MutationResult& result, int32_t provider_kind,
                                      const DocumentObjectState& part);
  bool fixture_writes_only() const;

  const std::shared_ptr<data::IApplicationDataProvider> provider_;
  const std::vector<application::JournalDefinition> journals_;
};

// The provider's kind of a command kind: create and update swap their numbers, and a kind
// outside 0..7 is an update.
int32_t provider_mutation_kind(ObjectCommandKind kind);

// The state of a provider's mutation answer: its texts, its committed flag, and
// storage_may_have_changed when it committed or failed in transport.
ObjectState state_from_mutation(const data::MutationResult& result);

}  // namespace pelmora77::object_runtime
