// The data interface of the system: every list page, object read, presentation, lock and
// mutation of the object runtime and the shell goes through it. Its operations keep their
// declaration order (other parts of the system number them by it); the DBF provider is its one
// implementation.
//
// Promises to callers: read operations report failures in their result's code and message and
// do not throw for bad input; an operation this provider does not carry yet answers the failure
// form of its result with the code "provider-slot-unavailable" (an absent result where the
// result is optional).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/value/applied/logical_field_ref.h"
#include "core/value/applied/v7_value.h"
#include "data/dbf/provider/provider_records.h"
#include "data/dbf/provider/provider_requests.h"
#include "data/dbf/writes/mutation_records.h"
#include "data/object_runtime/object_mutation_context.h"

namespace pelmora77::data {

class ICandidateSelectionScope;
class IDataBackendHooks;
struct ProviderCapabilities;
struct ProviderReadViewLease;
struct DocumentRelationMatches;
using object_runtime::ObjectMutationContext;

using ReadViewLease = std::shared_ptr<ProviderReadViewLease>;

class IApplicationDataProvider {
 public:
  virtual ~IApplicationDataProvider() = default;  // 0

  virtual std::unique_ptr<ICandidateSelectionScope> open_candidate_selection_scope() = 0;  // 1
  virtual DocumentCandidates read_document_candidates(const RecordSelectionRequest& request,
                                                      const ReadViewLease& read_view) = 0;  // 2
  virtual ProviderCapabilities describe_capabilities() const = 0;                           // 3
  virtual DataPlan check_access(const DataRequest& request) = 0;                            // 4
  virtual void set_backend_hooks(std::shared_ptr<IDataBackendHooks> hooks) = 0;             // 5
  virtual ListTarget resolve_list_target(const std::u16string& kind,
                                         const std::u16string& id) = 0;  // 6
  virtual ListSchema describe_list_schema(const std::u16string& kind,
                                          const std::u16string& id) = 0;  // 7
  virtual ListSchema describe_list_storage_schema(const std::u16string& kind,
                                                  const std::u16string& id) = 0;   // 8
  virtual DataPage read_catalog_list_page(const JournalPageRequest& request) = 0;  // 9
  virtual DataPage read_account_list_page(const JournalPageRequest& request) = 0;  // 10
  virtual DataPage read_journal_page(const JournalPageRequest& request) = 0;       // 11
  virtual ObjectRecord read_object_in_read_view(const ObjectKey& key,
                                                const ReadViewLease& read_view) = 0;  // 12
  virtual ObjectRecord read_object(const ObjectKey& key) = 0;                         // 13
  virtual LineSchemaAnswer describe_document_line_schema(
      const RecordSelectionRequest& request) = 0;  // 14
  virtual DocumentRelationMatches match_document_relations(
      const value::Reference& document, const std::vector<value::Reference>& candidates,
      const ReadViewLease& read_view) = 0;  // 15
  virtual LineProjection read_document_line_projection(
      const std::u16string& document_kind, const std::vector<field::LogicalFieldRef>& fields,
      const RecordSelectionRequest& options) = 0;                                            // 16
  virtual JournalRowAnswer read_document_journal_row(const value::Reference& document) = 0;  // 17
  virtual std::optional<uint8_t> find_binding_flag(const std::u16string& identity,
                                                   const field::LogicalFieldRef& field,
                                                   uint8_t part) const = 0;  // 18
  virtual void reset_caches() noexcept = 0;                                  // 19
  virtual std::u16string session_token() = 0;                                // 20
  virtual ReadViewLease acquire_read_view() = 0;                             // 21
  virtual bool is_read_view_current(const ReadViewLease& lease) = 0;         // 22
  virtual DocumentRead read_document_header_in_read_view(const DocumentReadRequest& request,
                                                         const ReadViewLease& read_view) = 0;  // 23
  virtual DocumentRead read_document_header_fields(const DocumentReadRequest& request) = 0;    // 24
  virtual NativeReadbackResult read_back_native_object(
      const ObjectKey& key, const std::vector<field::LogicalFieldRef>& fields) = 0;       // 25
  virtual std::optional<value::V7Value> resolve_presentations(value::V7Value value) = 0;  // 26
  virtual std::optional<value::V7Value> complete_presentation_from_cache(
      value::V7Value value) const = 0;                                                 // 27
  virtual ObjectLockResult acquire_object_lock(const ObjectKey& key) = 0;              // 28
  virtual AccountAnalytics read_account_analytics(const value::V7Value& account) = 0;  // 29
  virtual void create_object(MutationResult& result,
                             const ObjectCreateRequest& request) = 0;  // 30
  virtual void apply_object_command(MutationResult& result,
                                    const ObjectMutationRequest& request) = 0;  // 31
  virtual void set_delete_mark(MutationResult& result, const DeleteMarkRequest& request) = 0;
  virtual void delete_permanently(MutationResult& result,
                                  const PermanentDeleteRequest& request) = 0;  // 33
  virtual void write_document_aggregate(MutationResult& result,
                                        const DocumentMutationRequest& request) = 0;  // 34
  virtual void execute_catalog_mutation(MutationResult& result,
                                        const ObjectMutationRequest& request,
                                        const ObjectMutationContext& context) = 0;  // 35
  virtual void execute_document_mutation(MutationResult& result,
                                         const DocumentMutationRequest& request,
                                         const ObjectMutationContext& context) = 0;  // 36
  virtual std::vector<std::u16string> trim_names(
      const std::vector<std::u16string>& names) const = 0;  // 37
};

}  // namespace pelmora77::data
