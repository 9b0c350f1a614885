// The document mutation boundary's native path on the demo base: a backend that confirms
// document writes receives the request with the metadata object's name, the document's number
// and date and the native members of its changes, every line checked against the confirmed
// schema of the table part; what the checks refuse never reaches the backend.
#include "data/dbf/writes/documents/document_line_schema.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/text/text.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/session/data_session.h"
#include "tests/data/dbf/demo_base_fixture.h"
#include "tests/data/dbf/writes/documents/accounting_base_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace document_line_schema_test {

using test::accounting_base::date_value;
using test::accounting_base::number;
using test::accounting_base::text_value;

FieldChange attribute(const std::u16string& id, value::V7Value value) {
  return FieldChange(field::LogicalFieldRef::attribute_field(id), std::move(value));
}

// A line of every member but the goods, which the tests add where they need it.
DocumentLineChanges line_without_goods(const char* quantity) {
  DocumentLineChanges line;
  line.changes = {attribute(u"54", number(quantity)), attribute(u"55", number("2.50")),
                  attribute(u"56", number("5")),
                  FieldChange(field::LogicalFieldRef::standard_field(12), number("1"))};
  return line;
}

// Remembers what reached it and answers ok.
class RecordingHooks : public IDataBackendHooks {
 public:
  void describe_capabilities(ProviderCapabilities& capabilities) override {
    capabilities.document_write = true;
  }
  void execute_document_operation(MutationResult& result, const DocumentMutationRequest& request,
                                  const ObjectMutationContext&) override {
    received.push_back(request);
    result = MutationResult{};
    result.ok = true;
    result.code = u"ok";
  }
  std::vector<DocumentMutationRequest> received;
};

class DocumentLineSchema : public ::testing::Test {
 protected:
  DocumentLineSchema() {
    test::write_demo_base_into(dir_.path());
    model_ =
        std::make_shared<application::ApplicationModel>(demo::demo_model(test::demo_description()));
    session_ = open_data_session(test::wide(dir_.path()), model_, 1);
    provider_ = session_->create_provider(test::wide(dir_ / "settings"));
  }

  DocumentMutationRequest receipt() const {
    DocumentMutationRequest request;
    request.key = ObjectKey{u"document", u"50", {}, {}};
    request.kind = mutation_kind::create;
    request.header_changes = {
        FieldChange(field::LogicalFieldRef::standard_field(8), date_value("2026-02-14")),
        FieldChange(field::LogicalFieldRef::standard_field(7), text_value(u"П-17")),
        attribute(u"51", test::accounting_base::goods(3))};
    request.line_changes = {line_without_goods("2"), line_without_goods("3")};
    return request;
  }

  DocumentMutationRequest complete_receipt() const {
    DocumentMutationRequest request = receipt();
    for (DocumentLineChanges& line : request.line_changes) {
      line.changes.push_back(attribute(u"53", test::accounting_base::goods(1)));
    }
    return request;
  }

  std::u16string validate(DocumentMutationRequest& request, bool with_bindings = true) {
    std::u16string detail;
    const bool ok = validate_document_line_schema(
        &request, *model_, with_bindings ? session_->bindings().get() : nullptr,
        session_->dictionary_map(), detail);
    EXPECT_EQ(ok, detail.empty()) << utf16_to_utf8(detail);
    return detail;
  }

  test::TempDir dir_;
  std::shared_ptr<application::ApplicationModel> model_;
  std::shared_ptr<DbfApplicationDataSession> session_;
  std::shared_ptr<DbfApplicationDataProvider> provider_;
};

TEST_F(DocumentLineSchema, AReceiptsLinesMatchTheConfirmedSchemaOfItsTablePart) {
  DocumentMutationRequest request = complete_receipt();
  ASSERT_EQ(validate(request), u"");
  EXPECT_TRUE(request.line_schema_complete);
  EXPECT_EQ(request.native_date, u"2026-02-14 00:00:00");
  EXPECT_EQ(request.native_number, u"П-17");
  // Only the attribute change stays among the header changes, with its column.
  ASSERT_EQ(request.header_changes.size(), 1u);
  EXPECT_EQ(request.header_changes[0].native_name, u"SP51");
  ASSERT_EQ(request.line_schema.size(), 4u);  // goods, quantity, price, sum
  for (const MutationLineSchemaMember& member : request.line_schema) EXPECT_TRUE(member.loadable);
  EXPECT_NE(request.line_table.find(u"DT50"), std::u16string::npos);
  // The line number is dropped; the four attribute changes keep their columns.
  ASSERT_EQ(request.line_changes[0].changes.size(), 4u);
  EXPECT_EQ(request.line_changes[0].changes[0].native_name, u"SP54");
}

TEST_F(DocumentLineSchema, EachFailureIsNamedByItsFirstCause) {
  struct Case {
    const char* name;
    std::function<void(DocumentMutationRequest&)> change;
    std::u16string detail;
    bool bindings = true;
  };
  const std::vector<Case> cases = {
      {"a line without one loadable member", [](DocumentMutationRequest&) {},
       u"line-loadable-count-mismatch"},
      {"a line field outside the schema",
       [](DocumentMutationRequest& r) {
         r.line_changes[0].changes.push_back(attribute(u"61", number("1")));
       },
       u"line-field-outside-schema:61"},
      {"a header attribute nobody stores",
       [](DocumentMutationRequest& r) {
         r.header_changes.push_back(attribute(u"999", number("1")));
       },
       u"header-native-member-unresolved:999"},
      {"lines of a kind without table-part members",
       [](DocumentMutationRequest& r) {
         r.key.metadata_identity = u"93";
         r.header_changes.pop_back();
       },
       u"line-schema-empty"},
      {"no binding registry", [](DocumentMutationRequest&) {}, u"metadata-line-member-unresolved",
       false},
      {"a member given twice",
       [](DocumentMutationRequest& r) {
         // The quantity's place taken by a second goods change: four loadable changes, one twice.
         r.line_changes[0].changes.push_back(attribute(u"53", test::accounting_base::goods(2)));
         r.line_changes[0].changes.erase(r.line_changes[0].changes.begin());
       },
       u"line-member-duplicate-or-nonloadable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Complete lines but in the first case, so that only the case's own change fails.
    DocumentMutationRequest request = std::string(c.name) == "a line without one loadable member"
                                          ? receipt()
                                          : complete_receipt();
    c.change(request);
    EXPECT_EQ(validate(request, c.bindings), c.detail);
    EXPECT_FALSE(request.line_schema_complete);
  }
  std::u16string detail;
  EXPECT_FALSE(validate_document_line_schema(nullptr, *model_, session_->bindings().get(),
                                             session_->dictionary_map(), detail));
  EXPECT_EQ(detail, u"request-missing");
}

TEST_F(DocumentLineSchema, TheBoundaryHandsOnlyCheckedRequestsToTheBackend) {
  auto hooks = std::make_shared<RecordingHooks>();
  provider_->set_backend_hooks(hooks);
  const object_runtime::ObjectMutationContext context{u"session", u"user", u"correlation", u"key",
                                                      1};
  const auto mutate = [&](const DocumentMutationRequest& request,
                          const object_runtime::ObjectMutationContext& with = {}) {
    MutationResult result;
    provider_->execute_document_mutation(result, request, with.session.empty() ? context : with);
    return result;
  };
  const DocumentMutationRequest create = complete_receipt();
  const MutationResult created = mutate(create);
  EXPECT_TRUE(created.ok) << utf16_to_utf8(created.message);
  ASSERT_EQ(hooks->received.size(), 1u);
  EXPECT_EQ(hooks->received[0].native_object_name, u"Приход");
  EXPECT_TRUE(hooks->received[0].line_schema_complete);

  // Refusals before the backend, in their order.
  DocumentMutationRequest incomplete = receipt();  // lines without goods
  EXPECT_EQ(mutate(incomplete).code, u"document-line-schema-unresolved");
  DocumentMutationRequest remove = create;
  remove.kind = mutation_kind::permanent_delete;
  remove.expected_revision = 1;
  EXPECT_EQ(mutate(remove).code, u"native-writer-required");
  DocumentMutationRequest toggle = remove;
  toggle.kind = mutation_kind::toggle_posting;
  EXPECT_EQ(mutate(toggle).code, u"native-writer-required");
  EXPECT_EQ(mutate(create, {u"session", u"user", u"correlation", u"", 1}).code,
            u"idempotency-required");
  DocumentMutationRequest save = create;
  save.kind = mutation_kind::save;
  save.key.object_identity = u"dbf-id:202020202020314B3020";
  EXPECT_EQ(mutate(save).code, u"revision-required");
  save.expected_revision = 1;
  const MutationResult missing = mutate(save);
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.code, u"ok");
  EXPECT_EQ(hooks->received.size(), 1u);
}

}  // namespace document_line_schema_test
}  // namespace pelmora77::data
