// An object runtime whose answers the tests script: targets resolve to the kind and identifier
// asked (or a scripted failure), loads answer the scripted states, and the command slot records
// its command and answers the scripted result. Every slot counts its calls, so that a test can
// show that a refusal ran no command.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/value/runtime/context_reference.h"
#include "data/dbf/provider/application_data_provider.h"
#include "data/dbf/reads/relations/document_relations_read.h"
#include "data/object_runtime/object_runtime.h"
#include "data/object_runtime/object_state_helpers.h"
#include "tests/metadata/rights/rights_flags.h"

namespace pelmora77::test {

class FakeObjectRuntime : public object_runtime::IObjectRuntime {
 public:
  std::map<std::string, int> calls;
  std::optional<object_runtime::ListTarget> failed_target;
  object_runtime::ObjectState catalog;
  object_runtime::ObjectState document;
  object_runtime::ObjectState account;
  object_runtime::ObjectState table_page;
  object_runtime::DocumentHeader header;
  object_runtime::ListPage page;
  object_runtime::ListPageRequest last_page_request;
  object_runtime::ObjectState command_answer;
  std::optional<object_runtime::ObjectCommand> last_command;
  object_runtime::ObjectMutationContext last_context;
  value::Reference last_reference;
  std::u16string last_cursor;
  uint32_t last_page_size = 0;

  int count(const std::string& slot) const {
    const auto found = calls.find(slot);
    return found == calls.end() ? 0 : found->second;
  }

  std::unique_ptr<data::ICandidateSelectionScope> open_candidate_selection_scope() override {
    return nullptr;
  }
  object_runtime::DocumentCandidates read_document_candidates(
      const data::RecordSelectionRequest&, const object_runtime::RuntimeReadView&) override {
    return {};
  }
  object_runtime::ListTarget resolve_list_target(const std::u16string& kind,
                                                 const std::u16string& identifier) override {
    ++calls["resolve"];
    if (failed_target) return *failed_target;
    object_runtime::ListTarget target;
    target.kind = kind;
    target.identifier = identifier;
    target.code = u"ok";
    target.target_token = u"list-target-v2;kind=" + kind + u";id=" + identifier;
    target.ok = true;
    return target;
  }
  object_runtime::ListPage read_list_page(const object_runtime::ListPageRequest& request) override {
    ++calls["page"];
    last_page_request = request;
    object_runtime::ListPage answer = page;
    answer.target = request.target;
    return answer;
  }
  object_runtime::ObjectState load_catalog_object_in_read_view(
      const value::Reference&, const object_runtime::RuntimeReadView&) override {
    return {};
  }
  object_runtime::ObjectState load_catalog_object(const value::Reference& reference) override {
    ++calls["catalog"];
    last_reference = reference;
    return catalog;
  }
  object_runtime::ObjectState load_account(const value::Reference& reference) override {
    ++calls["account"];
    last_reference = reference;
    return account;
  }
  void reset_caches() override {}
  std::u16string session_token() override { return u"fake"; }
  object_runtime::RuntimeReadView acquire_read_view() override { return {}; }
  bool is_read_view_current(const object_runtime::RuntimeReadView&) override { return false; }
  object_runtime::ObjectState load_document_in_read_view(
      const value::Reference&, const object_runtime::RuntimeReadView&) override {
    return {};
  }
  object_runtime::ObjectState load_document(const value::Reference& reference) override {
    ++calls["document"];
    last_reference = reference;
    return document;
  }
  data::LineSchemaAnswer describe_document_line_schema(
      const data::RecordSelectionRequest&) override {
    return {};
  }
  data::DocumentRelationMatches match_document_relations(
      const value::Reference&, const std::vector<value::Reference>&,
      const object_runtime::RuntimeReadView&) override {
    return {};
  }
  object_runtime::ListPage read_document_line_projection(
      const std::u16string&, const std::vector<field::LogicalFieldRef>&,
      const data::RecordSelectionRequest&) override {
    return {};
  }
  data::JournalRowAnswer read_document_journal_row(const value::Reference&) override { return {}; }
  object_runtime::DocumentHeader read_document_header(const value::Reference& reference) override {
    ++calls["header"];
    last_reference = reference;
    return header;
  }
  object_runtime::ObjectState read_document_table_page(const value::Reference& reference,
                                                       const std::u16string& cursor,
                                                       uint32_t page_size,
                                                       std::optional<uint64_t>) override {
    ++calls["table_page"];
    last_reference = reference;
    last_cursor = cursor;
    last_page_size = page_size;
    return table_page;
  }
  object_runtime::ObjectState execute_object_command(
      const object_runtime::ObjectCommand& command,
      const object_runtime::ObjectMutationContext& context) override {
    ++calls["command"];
    last_command = command;
    last_context = context;
    return command_answer;
  }
};

// A text value of a standard field.
inline object_runtime::FieldValue gateway_text_field(int32_t number, std::u16string text) {
  object_runtime::FieldValue field;
  field.field = field::LogicalFieldRef::standard_field(number);
  field.value.kind = value::kind::string;
  field.value.text = std::move(text);
  return field;
}

// A stored goods element (catalog "20") with a code, a description and its identity field.
inline object_runtime::ObjectState stored_goods(std::u16string storage, bool group = false,
                                                bool marked = false) {
  object_runtime::ObjectState state;
  state.ok = true;
  state.code = u"ok";
  state.revision = 7;
  object_runtime::CatalogObjectState& part = state.catalog.emplace();
  part.reference = *make_context_reference(value::kind::catalog_reference, u"catalog", u"20",
                                           std::move(storage), {}, {});
  part.revision = 7;
  part.flags[object_runtime::object_flag::present] = 1;
  part.flags[object_runtime::object_flag::marked] = marked ? 1 : 0;
  part.is_group = group;
  part.fields = {gateway_text_field(object_runtime::standard_field::code, u"00012"),
                 gateway_text_field(object_runtime::standard_field::description, u"Гвозди"),
                 gateway_text_field(object_runtime::standard_field::identity, u"ID")};
  return state;
}

// A stored receipt (document "50") with `lines` lines whose keys are "line-1", "line-2", ...
inline object_runtime::ObjectState stored_receipt(std::u16string storage, size_t lines,
                                                  bool posted = false, bool marked = false) {
  object_runtime::ObjectState state;
  state.ok = true;
  state.code = u"ok";
  state.revision = 9;
  object_runtime::DocumentObjectState& part = state.document.emplace();
  part.reference = *make_context_reference(value::kind::document_reference, u"document", u"50",
                                           std::move(storage), u"50", {});
  part.revision = 9;
  part.flags[object_runtime::object_flag::present] = 1;
  part.flags[object_runtime::object_flag::posted] = posted ? 1 : 0;
  part.flags[object_runtime::object_flag::marked] = marked ? 1 : 0;
  part.lines_complete = true;
  part.line_total = lines;
  part.fields = {gateway_text_field(object_runtime::standard_field::number, u"П-0001"),
                 gateway_text_field(object_runtime::standard_field::identity, u"ID")};
  for (size_t i = 1; i <= lines; ++i) {
    object_runtime::DocumentLineState line;
    line.reference =
        *make_context_reference(value::kind::composite_reference, u"document-line", u"50",
                                u"line-" + object_runtime::pad_decimal(i, 0), {}, {});
    line.line_number = static_cast<int64_t>(i);
    line.fields = {gateway_text_field(object_runtime::standard_field::line_number, u"1"),
                   gateway_text_field(object_runtime::standard_field::identity, u"ID"),
                   gateway_text_field(object_runtime::standard_field::description, u"строка")};
    part.lines.push_back(std::move(line));
  }
  return state;
}

}  // namespace pelmora77::test
