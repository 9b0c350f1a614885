// The gateway's reads over a scripted object runtime: what each read asks of the runtime, the
// refusals it answers before asking (no runtime, unresolved target, no read right, no identity),
// and the card and list records with the operations they allow.
#include <gtest/gtest.h>

#include <memory>

#include "core/text/text.h"
#include "data/form_gateway/form_gateway.h"
#include "tests/data/form_gateway/fake_runtime.h"

namespace pelmora77::application {
namespace gateway_reads_test {

using test::rights_flags;

ObjectRightsTable rights_for(const std::u16string& key, const char* flags,
                             const char* default_flags = "00000000") {
  ObjectRightsTable table;
  table.rights[key] = rights_flags(flags);
  table.default_rights = rights_flags(default_flags);
  return table;
}

FormListRequest list_request(std::u16string kind, std::u16string identifier) {
  FormListRequest request;
  request.kind = std::move(kind);
  request.identifier = std::move(identifier);
  return request;
}

data::ObjectKey goods_key(std::u16string storage = u"dbf-id:41") {
  return data::ObjectKey{u"catalog", u"20", std::move(storage), {}};
}
data::ObjectKey receipt_key(std::u16string type = {}) {
  return data::ObjectKey{u"document", u"50", u"dbf-id:42", std::move(type)};
}

TEST(FormGatewayReads, WithoutARuntimeEveryReadAnswersUnavailable) {
  const std::shared_ptr<FormGateway> gateway = make_form_gateway(nullptr, {});
  const ObjectSessionRecord card = gateway->load_card(goods_key());
  EXPECT_EQ(card.code, u"object-runtime-unavailable");
  EXPECT_EQ(card.message, u"object runtime не подключён");
  const ObjectSessionRecord header = gateway->read_document_header(receipt_key());
  EXPECT_EQ(header.code, u"object-runtime-unavailable");
  EXPECT_TRUE(header.message.empty());
  EXPECT_EQ(gateway->read_list_page(list_request(u"catalog", u"20")).code,
            u"object-runtime-unavailable");
  const FormOperationResult result = gateway->execute_operation(FormOperationRequest{});
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.record.code, u"object-runtime-unavailable");
  EXPECT_EQ(result.message, u"object runtime не подключён");
}

// A catalog absent from the table takes the default flags: without read nothing opens.
TEST(FormGatewayReads, TheDefaultRightsDecideForObjectsOutsideTheTable) {
  auto runtime = std::make_shared<test::FakeObjectRuntime>();
  runtime->catalog = test::stored_goods(u"dbf-id:41");
  const auto denied = make_form_gateway(runtime, rights_for(u"catalog\n30", "11111111"));
  const ObjectSessionRecord refused = denied->load_card(goods_key());
  EXPECT_EQ(refused.code, u"access-denied");
  EXPECT_EQ(refused.message, u"право чтения объекта не предоставлено");
  EXPECT_EQ(runtime->count("catalog"), 0);

  const auto allowed =
      make_form_gateway(runtime, rights_for(u"catalog\n30", "00000000", "10100000"));
  const ObjectSessionRecord card = allowed->load_card(goods_key());
  ASSERT_EQ(card.code, u"ok") << utf16_to_utf8(card.message);
  EXPECT_EQ(card.storage_id, u"dbf-id:41");
  EXPECT_EQ(card.revision, 7u);
  EXPECT_EQ(card.fields.size(), 3u);
  EXPECT_TRUE(card.operations.at(u"object.save"));
  EXPECT_FALSE(card.operations.at(u"object.copy"));  // read without create
  EXPECT_FALSE(card.operations.at(u"object.delete"));
  EXPECT_EQ(card.operations.size(), 11u);
}

TEST(FormGatewayReads, ACardLoadsAWholeDocumentOrACatalogElementWithoutLines) {
  auto runtime = std::make_shared<test::FakeObjectRuntime>();
  runtime->document = test::stored_receipt(u"dbf-id:42", 3);
  runtime->catalog = test::stored_goods(u"dbf-id:41");
  const auto gateway = make_form_gateway(runtime, rights_for({}, "00000000", "11111111"));
  const ObjectSessionRecord document = gateway->load_card(receipt_key());
  ASSERT_EQ(document.code, u"ok");
  EXPECT_EQ(runtime->count("document"), 1);
  EXPECT_EQ(runtime->count("table_page"), 0);
  EXPECT_EQ(runtime->last_reference.type_scope, u"50");  // no type in the key: the identifier
  ASSERT_EQ(document.rows.size(), 3u);
  EXPECT_EQ(document.rows[1].line_key, u"line-2");
  EXPECT_EQ(document.rows[1].object_kind, u"document-line");
  EXPECT_TRUE(document.lines_complete);
  EXPECT_EQ(document.numbers[2], 3u);
  EXPECT_EQ(document.document_type_id, u"50");
  EXPECT_TRUE(document.operations.at(u"document.post"));

  ASSERT_EQ(gateway->load_card(goods_key()).code, u"ok");
  EXPECT_EQ(runtime->count("catalog"), 1);
  EXPECT_EQ(runtime->count("table_page"), 0);

  // A line page of a document goes through the page slot with its cursor and size.
  runtime->table_page = test::stored_receipt(u"dbf-id:42", 2);
  const ObjectSessionRecord page = gateway->load_object_card(receipt_key(), u"cursor-v2:x", 2);
  ASSERT_EQ(page.code, u"ok");
  EXPECT_EQ(runtime->last_cursor, u"cursor-v2:x");
  EXPECT_EQ(runtime->last_page_size, 2u);
  EXPECT_EQ(page.rows.size(), 2u);
}

TEST(FormGatewayReads, RefusalsComeBeforeTheRuntimeIsAsked) {
  auto runtime = std::make_shared<test::FakeObjectRuntime>();
  runtime->document = test::stored_receipt(u"dbf-id:42", 1);
  const auto gateway = make_form_gateway(runtime, rights_for({}, "00000000", "00000000"));
  // The document type is compared before the rights are.
  const ObjectSessionRecord mismatch = gateway->load_document_card(receipt_key(u"60"));
  EXPECT_EQ(mismatch.code, u"document-identity-mismatch");
  EXPECT_EQ(mismatch.message, u"тип документа в ключе не совпадает с метаданными карточки");

  const auto reader = make_form_gateway(runtime, rights_for({}, "00000000", "10000000"));
  struct Case {
    const char* name;
    ObjectSessionRecord record;
    std::u16string code;
    std::u16string message;
  };
  const Case cases[] = {
      {"new object", reader->load_card(goods_key(u"")), u"identity-required",
       u"для открытия объекта нужна корректная ссылочная identity"},
      {"new document", reader->load_document_card({u"document", u"50", u"", u""}),
       u"identity-required", u"для полной загрузки документа нужна корректная ссылочная identity"},
      {"header of a catalog", reader->read_document_header(goods_key()), u"target-unsupported",
       u""},
      {"header without identity", reader->read_document_header({u"document", u"50", u"", u""}),
       u"identity-required", u""},
      {"journal card", reader->load_object_card({u"journal", u"Основной", u"x", u""}, {}, 10),
       u"target-unsupported", u"вид объекта не поддерживает открытие карточки"},
      {"full load of a catalog", reader->load_document_card(goods_key()),
       u"document-target-required", u"полная загрузка доступна только документу"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.record.code, c.code) << c.name;
    EXPECT_EQ(c.record.message, c.message) << c.name;
    EXPECT_TRUE(c.record.fields.empty() && c.record.operations.empty()) << c.name;
  }
  EXPECT_EQ(runtime->count("document") + runtime->count("catalog") + runtime->count("header") +
                runtime->count("table_page"),
            0);

  object_runtime::ListTarget failed;
  failed.kind = u"catalog";
  failed.identifier = u"99";
  failed.code = u"provider-unavailable";
  failed.message = u"физическое хранилище объекта не подтверждено";
  runtime->failed_target = failed;
  const ObjectSessionRecord unresolved = reader->load_card(goods_key());
  EXPECT_EQ(unresolved.code, u"provider-unavailable");
  EXPECT_EQ(unresolved.message, u"физическое хранилище объекта не подтверждено");
}

TEST(FormGatewayReads, AFailedLoadGivesOnlyItsCodeAndAnAccountCardIsReadOnly) {
  auto runtime = std::make_shared<test::FakeObjectRuntime>();
  runtime->catalog.code = u"catalog-item-not-found";
  runtime->catalog.message = u"элемент не найден";
  const auto gateway = make_form_gateway(runtime, rights_for({}, "00000000", "11111111"));
  const ObjectSessionRecord failed = gateway->load_card(goods_key());
  EXPECT_EQ(failed.code, u"catalog-item-not-found");
  EXPECT_EQ(failed.message, u"элемент не найден");
  EXPECT_TRUE(failed.storage_id.empty());

  runtime->account.ok = true;
  runtime->account.account.emplace();
  runtime->account.account->reference.object_kind = u"account";
  runtime->account.account->flags[1] = 1;
  const ObjectSessionRecord account = gateway->load_card({u"account", u"Основной", u"41", u""});
  ASSERT_EQ(account.code, u"ok");
  EXPECT_TRUE(account.read_only.at(u"object"));
  for (const auto& [operation, allowed] : account.operations)
    EXPECT_FALSE(allowed) << utf16_to_utf8(operation);

  // A state without the part its kind needs.
  runtime->catalog = object_runtime::ObjectState{};
  runtime->catalog.ok = true;
  EXPECT_EQ(gateway->load_card(goods_key()).code, u"object-kind-result-mismatch");
}

TEST(FormGatewayReads, ACardOfAnObjectNotStoredAllowsNothing) {
  object_runtime::ObjectState state = test::stored_goods(u"dbf-id:41");
  state.catalog->flags[object_runtime::object_flag::present] = 0;
  const ObjectSessionRecord record =
      record_from_catalog(*state.catalog, test::rights_flags("11111111"));
  for (const auto& [operation, allowed] : record.operations)
    EXPECT_FALSE(allowed) << utf16_to_utf8(operation);
}

TEST(FormGatewayReads, ListPagesAllowTheirOperationsByOutcomeKindAndRights) {
  auto runtime = std::make_shared<test::FakeObjectRuntime>();
  object_runtime::ListRow row;
  row.reference = test::stored_goods(u"dbf-id:41").catalog->reference;
  row.row_reference = row.reference;
  row.flags = {0, 1, 0, 1, 0, 0, 0, 1, 1};  // marked, a group, stored
  runtime->page.rows = {row};
  runtime->page.code = u"ok";
  runtime->page.position = 5;
  runtime->page.total = 9;
  const auto gateway = make_form_gateway(runtime, rights_for({}, "00000000", "11010000"));
  FormListRequest request = list_request(u"catalog", u"20");
  request.common.set_page_size(25);
  const ObjectSessionRecord page = gateway->read_list_page(request);
  ASSERT_EQ(page.code, u"ok");
  EXPECT_EQ(page.revision, 1u);
  EXPECT_EQ(runtime->last_page_request.target.target_token, u"list-target-v2;kind=catalog;id=20");
  EXPECT_EQ(runtime->last_page_request.common.row_limit, request.common.row_limit);
  ASSERT_EQ(page.rows.size(), 1u);
  EXPECT_TRUE(page.rows[0].status.is_group);
  EXPECT_TRUE(page.rows[0].status.marked);
  EXPECT_TRUE(page.rows[0].has_list_storage);
  EXPECT_EQ(page.numbers[0], 5u);
  EXPECT_EQ(page.numbers[1], 9u);
  EXPECT_TRUE(page.operations.at(u"list.create"));
  EXPECT_TRUE(page.operations.at(u"list.toggle_delete_mark"));
  EXPECT_FALSE(page.operations.at(u"list.delete_permanently"));

  struct Case {
    const char* name;
    std::u16string kind;
    std::u16string code;
  };
  for (const Case& c : {Case{"failed page", u"catalog", u"provider-unavailable"},
                        Case{"journal", u"journal", u"ok"}}) {
    runtime->page.code = c.code;
    const auto all = make_form_gateway(runtime, rights_for({}, "00000000", "11111111"));
    const ObjectSessionRecord record = all->read_list_page(list_request(c.kind, u"x"));
    EXPECT_TRUE(record.operations.at(u"list.refresh")) << c.name;
    EXPECT_TRUE(record.operations.at(u"list.search")) << c.name;
    EXPECT_EQ(record.operations.at(u"list.open"), c.code == u"ok") << c.name;
    EXPECT_FALSE(record.operations.at(u"list.create")) << c.name;
    EXPECT_FALSE(record.operations.at(u"list.toggle_delete_mark")) << c.name;
    EXPECT_FALSE(record.operations.at(u"list.delete_permanently")) << c.name;
  }
}

}  // namespace gateway_reads_test
}  // namespace pelmora77::application
