// The object layer between whatever shows or changes applied data (cards, list and journal
// windows, the runtime API, the shell's commands) and the data provider: it lists and loads
// catalog elements, accounts and documents into object states and writes them back with
// identity and revision checks, passing the mutation context to the provider's writers as it is.
//
// Promises to callers:
//  - Failures are results, never exceptions: a code ("identity-required",
//    "provider-read-view-stale-or-unavailable", "invalid-reference-identity", ...) and a Russian
//    message; the provider's own codes and messages are handed on unchanged.
//  - Every check of a command runs before the provider is called, so a refused command writes
//    nothing.
//  - A runtime without a provider still answers: reads with "provider-unavailable".
//  - A read view is current only for the runtime that issued it and only until the base changes.
//  - The runtime keeps no state beyond its provider and the journal definitions it was given, so
//    several owners may share it; calls are made from one thread at a time (the UI thread).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/object_runtime/object_mutation_context.h"
#include "data/object_runtime/object_state.h"

namespace pelmora77::application {
struct JournalDefinition;
}
namespace pelmora77::data {
class IApplicationDataProvider;
class ICandidateSelectionScope;
class DbfApplicationDataProvider;
class DbfApplicationDataSession;
struct DocumentRelationMatches;
struct JournalRowAnswer;
struct LineSchemaAnswer;
}  // namespace pelmora77::data

namespace pelmora77::object_runtime {

class IObjectRuntime {
 public:
  virtual ~IObjectRuntime() = default;

  virtual std::unique_ptr<data::ICandidateSelectionScope> open_candidate_selection_scope() = 0;
  virtual DocumentCandidates read_document_candidates(const data::RecordSelectionRequest& request,
                                                      const RuntimeReadView& view) = 0;
  virtual ListTarget resolve_list_target(const std::u16string& kind,
                                         const std::u16string& identifier) = 0;
  virtual ListPage read_list_page(const ListPageRequest& request) = 0;
  virtual ObjectState load_catalog_object_in_read_view(const value::Reference& reference,
                                                       const RuntimeReadView& view) = 0;
  virtual ObjectState load_catalog_object(const value::Reference& reference) = 0;
  virtual ObjectState load_account(const value::Reference& reference) = 0;
  virtual void reset_caches() = 0;
  virtual std::u16string session_token() = 0;
  virtual RuntimeReadView acquire_read_view() = 0;
  virtual bool is_read_view_current(const RuntimeReadView& view) = 0;
  virtual ObjectState load_document_in_read_view(const value::Reference& reference,
                                                 const RuntimeReadView& view) = 0;
  virtual ObjectState load_document(const value::Reference& reference) = 0;
  virtual data::LineSchemaAnswer describe_document_line_schema(
      const data::RecordSelectionRequest& request) = 0;
  virtual data::DocumentRelationMatches match_document_relations(
      const value::Reference& document, const std::vector<value::Reference>& candidates,
      const RuntimeReadView& view) = 0;
  virtual ListPage read_document_line_projection(const std::u16string& document_kind,
                                                 const std::vector<field::LogicalFieldRef>& fields,
                                                 const data::RecordSelectionRequest& options) = 0;
  virtual data::JournalRowAnswer read_document_journal_row(const value::Reference& document) = 0;
  virtual DocumentHeader read_document_header(const value::Reference& reference) = 0;
  virtual ObjectState read_document_table_page(const value::Reference& reference,
                                               const std::u16string& cursor, uint32_t page_size,
                                               std::optional<uint64_t> window_offset) = 0;
  virtual ObjectState execute_object_command(const ObjectCommand& command,
                                             const ObjectMutationContext& context) = 0;
};

class ProviderObjectRuntime;

// A runtime over the provider (may be empty) with a copy of the model's journal definitions.
std::shared_ptr<ProviderObjectRuntime> make_provider_object_runtime(
    std::shared_ptr<data::IApplicationDataProvider> provider,
    std::vector<application::JournalDefinition> journals);

// The seam for the shell, the form gateway and the card runtime: a runtime over the provider of
// an open data session, with the journals of the session's model.
std::shared_ptr<IObjectRuntime> make_session_object_runtime(
    const data::DbfApplicationDataSession& session,
    std::shared_ptr<data::IApplicationDataProvider> provider);

}  // namespace pelmora77::object_runtime
