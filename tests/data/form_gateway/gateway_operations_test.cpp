// The gateway's operations over a scripted object runtime: every refusal with its code and
// message and without a command, the command each operation builds (kind, object, revision,
// fields and lines laid over the stored object, posting parts, repost), unsaved copies, and the
// record answered after a write.
#include <gtest/gtest.h>

#include <memory>

#include "core/text/text.h"
#include "data/form_gateway/form_gateway.h"
#include "tests/data/form_gateway/fake_runtime.h"

namespace pelmora77::application {
namespace gateway_operations_test {

using object_runtime::ObjectCommandKind;
namespace sf = object_runtime::standard_field;

ObjectRightsTable all_rights(const char* flags = "11111111") {
  ObjectRightsTable table;
  table.default_rights = test::rights_flags(flags);
  return table;
}

FormOperationRequest request_for(std::u16string kind, std::u16string operation,
                                 std::u16string storage = u"dbf-id:42") {
  FormOperationRequest request;
  request.object_kind = kind;
  request.metadata_id = kind == u"document" ? u"50" : u"20";
  request.storage_id = std::move(storage);
  request.operation = std::move(operation);
  request.revision = 9;
  request.request_sequence = 4;
  request.context.session = u"session";
  request.context.principal = u"user";
  request.context.correlation = u"correlation";
  request.context.idempotency_key = u"key";
  request.context.request_sequence = 4;
  return request;
}

FieldEntry text_entry(const field::LogicalFieldRef& field, std::u16string text) {
  FieldEntry entry;
  entry.field = field;
  entry.value.kind = value::kind::string;
  entry.value.text = std::move(text);
  return entry;
}

RowEntry form_row(std::u16string key, std::u16string text, bool is_new = false) {
  RowEntry row;
  row.line_key = std::move(key);
  row.is_new = is_new;
  row.fields = {
      text_entry(field::LogicalFieldRef::standard_field(sf::description), std::move(text))};
  return row;
}

class GatewayOperations : public ::testing::Test {
 protected:
  GatewayOperations() {
    runtime_->document = test::stored_receipt(u"dbf-id:42", 3);
    runtime_->catalog = test::stored_goods(u"dbf-id:42");
    runtime_->command_answer = test::stored_goods(u"dbf-id:42");
    runtime_->command_answer.revision = 10;
  }
  FormOperationResult run(const FormOperationRequest& request, const char* rights = "11111111") {
    return make_form_gateway(runtime_, all_rights(rights))->execute_operation(request);
  }
  std::shared_ptr<test::FakeObjectRuntime> runtime_ = std::make_shared<test::FakeObjectRuntime>();
};

TEST_F(GatewayOperations, EveryRefusalAnswersItsCodeAndMessageAndRunsNoCommand) {
  struct Case {
    const char* name;
    FormOperationRequest request;
    const char* rights;
    std::u16string code;
    std::u16string message;
  };
  std::vector<Case> cases;
  cases.push_back({"account", request_for(u"account", u"object.save"), "11111111",
                   u"account-read-only", u"вид объекта не поддерживает изменение"});
  cases.push_back({"journal", request_for(u"journal", u"object.save"), "11111111",
                   u"target-unsupported", u"вид объекта не поддерживает изменение"});
  cases.push_back({"group of a document", request_for(u"document", u"catalog.create_group"),
                   "11111111", u"action-unsupported",
                   u"группу можно создать только в справочнике"});
  cases.push_back({"document copy of a catalog", request_for(u"catalog", u"document.copy"),
                   "11111111", u"action-unsupported",
                   u"копирование доступно только для документа или справочника"});
  cases.push_back({"posting a catalog", request_for(u"catalog", u"document.post"), "11111111",
                   u"action-unsupported", u"проведение возможно только для документа"});
  cases.push_back({"unknown", request_for(u"catalog", u"object.explode"), "11111111",
                   u"action-unsupported", u"действие не поддержано: object.explode"});
  cases.push_back({"save without write", request_for(u"document", u"document.save"), "11011111",
                   u"access-denied", u"операция запрещена профилем прав"});
  cases.push_back({"copy without create", request_for(u"catalog", u"object.copy"), "10111111",
                   u"access-denied", u"операция запрещена профилем прав"});
  cases.push_back({"unpost without unpost", request_for(u"document", u"document.unpost"),
                   "11111110", u"access-denied", u"операция запрещена профилем прав"});
  cases.push_back({"delete without delete", request_for(u"catalog", u"delete"), "11111011",
                   u"access-denied", u"операция запрещена профилем прав"});
  cases.push_back({"delete unconfirmed", request_for(u"catalog", u"delete"), "11111111",
                   u"maintenance-confirmation-required",
                   u"для окончательного удаления требуется явное подтверждение"});
  {
    FormOperationRequest repost = request_for(u"document", u"document.post");
    repost.repost = true;
    repost.fields = {text_entry(field::LogicalFieldRef::standard_field(sf::number), u"1")};
    cases.push_back({"repost with post", repost, "11111111", u"document-repost-save-scope-required",
                     u"Режим перепроведения относится только к записи документа"});
    FormOperationRequest catalog_repost = request_for(u"catalog", u"object.save");
    catalog_repost.repost = true;
    cases.push_back({"repost of a catalog", catalog_repost, "11111111",
                     u"document-repost-save-scope-required",
                     u"Режим перепроведения относится только к записи документа"});
  }
  {
    FormOperationRequest post = request_for(u"document", u"document.post");
    post.fields = {text_entry(field::LogicalFieldRef::standard_field(sf::number), u"1")};
    cases.push_back({"post with fields", post, "11111111", u"document-posting-payload-forbidden",
                     u"Проведение выполняется только по сохранённому документу и не принимает "
                     u"данные формы"});
    FormOperationRequest unpost = request_for(u"document", u"document.unpost");
    unpost.form_extra.emplace();
    cases.push_back({"unpost with extra", unpost, "11111111", u"document-posting-payload-forbidden",
                     u"Проведение выполняется только по сохранённому документу и не принимает "
                     u"данные формы"});
    FormOperationRequest toggle = request_for(u"document", u"document.toggle_postings");
    toggle.lines_complete = true;
    cases.push_back({"toggle with lines", toggle, "11111111", u"toggle-postings-payload-forbidden",
                     u"Переключение проводок не принимает запись документа или новый пакет "
                     u"проводок"});
    FormOperationRequest postings = request_for(u"document", u"document.save");
    postings.postings.emplace_back();
    cases.push_back({"save with postings", postings, "11111111",
                     u"document-save-accounting-payload-forbidden",
                     u"Запись документа не принимает операцию или проводки"});
    FormOperationRequest record = request_for(u"document", u"document.save");
    record.accounting_record.emplace();
    record.accounting_marks = {1, 0, 0};
    cases.push_back({"accounting record without marks", record, "11111111",
                     u"document-save-accounting-payload-forbidden",
                     u"Запись документа не принимает операцию или проводки"});
  }
  cases.push_back({"copy without identity", request_for(u"catalog", u"object.copy", u""),
                   "11111111", u"identity-required",
                   u"для копирования нужна корректная ссылочная identity исходного объекта"});
  {
    FormOperationRequest partial = request_for(u"document", u"document.save");
    partial.lines = {form_row(u"", u"новая", true)};
    cases.push_back({"new line on a partial page", partial, "11111111",
                     u"document-line-overlay-identity-unknown",
                     u"неполная страница содержит неизвестную строку документа"});
  }
  cases.push_back({"toggle mark with read only",
                   request_for(u"catalog", u"object.toggle_delete_mark"), "10000000",
                   u"access-denied", u"операция запрещена профилем прав"});
  for (const Case& c : cases) {
    const FormOperationResult result = run(c.request, c.rights);
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_EQ(result.record.code, c.code) << c.name;
    EXPECT_EQ(result.record.message, c.message) << c.name;
    EXPECT_EQ(result.message, c.message) << c.name;
    EXPECT_EQ(result.revision, 9u) << c.name;
    EXPECT_EQ(result.request_sequence, 4u) << c.name;
  }
  EXPECT_EQ(runtime_->count("command"), 0);
  // Only the toggle and the partial page got as far as a load.
  EXPECT_EQ(runtime_->count("catalog"), 1);
  EXPECT_EQ(runtime_->count("document"), 1);
}

// The identifiers are not tied to the kind: "document.save" saves a catalog element, and
// "catalog.create" creates a document.
TEST_F(GatewayOperations, IdentifiersOfOneKindActOnTheOther) {
  FormOperationRequest save = request_for(u"catalog", u"document.save");
  save.fields = {text_entry(field::LogicalFieldRef::standard_field(sf::description), u"Шурупы")};
  const FormOperationResult saved = run(save);
  ASSERT_TRUE(saved.ok) << utf16_to_utf8(saved.message);
  EXPECT_EQ(saved.message, u"Объект записан");
  ASSERT_TRUE(runtime_->last_command->catalog.has_value());
  EXPECT_EQ(runtime_->last_command->kind, ObjectCommandKind::update);
  EXPECT_EQ(runtime_->last_command->catalog->revision, 9u);  // the form's, not a loaded one
  EXPECT_EQ(runtime_->last_command->catalog->fields.size(), 1u);
  EXPECT_EQ(runtime_->last_context.idempotency_key, u"key");
  EXPECT_EQ(runtime_->count("catalog"), 0);
  EXPECT_EQ(saved.revision, 10u);
  EXPECT_EQ(saved.storage_id, u"dbf-id:42");
  EXPECT_EQ(saved.record.code, u"ok");

  FormOperationRequest create = request_for(u"document", u"catalog.create", u"");
  create.lines = {form_row(u"x", u"первая", true)};
  run(create);
  ASSERT_TRUE(runtime_->last_command->document.has_value());
  const object_runtime::DocumentObjectState& created = *runtime_->last_command->document;
  EXPECT_EQ(runtime_->last_command->kind, ObjectCommandKind::create);
  EXPECT_EQ(created.flags[0], 1);
  EXPECT_TRUE(created.lines_complete);
  EXPECT_TRUE(created.reference.empty);
  ASSERT_EQ(created.lines.size(), 1u);
  EXPECT_TRUE(created.lines[0].reference.empty);  // a new line has no key
  EXPECT_EQ(created.lines[0].reference.metadata, u"50");
  EXPECT_EQ(runtime_->count("document"), 0);  // nothing is loaded for a create
}

TEST_F(GatewayOperations, ASaveLaysTheFormOverTheStoredDocument) {
  FormOperationRequest save = request_for(u"document", u"document.save");
  save.fields = {text_entry(field::LogicalFieldRef::standard_field(sf::number), u"П-0002"),
                 text_entry(field::LogicalFieldRef::attribute_field(u"99"), u"новое")};
  save.lines = {form_row(u"line-2", u"вторая")};
  save.repost = true;
  save.accounting_marks = {1, 1, 1};
  save.accounting_record.emplace();
  save.accounting_record->first_pair = {true, false};
  run(save);
  ASSERT_TRUE(runtime_->last_command.has_value());
  const object_runtime::DocumentObjectState& part = *runtime_->last_command->document;
  EXPECT_EQ(part.revision, 9u);
  ASSERT_EQ(part.fields.size(), 3u);
  EXPECT_EQ(part.fields[0].value.text, u"П-0002");                                  // in place
  EXPECT_EQ(part.fields[2].field, field::LogicalFieldRef::attribute_field(u"99"));  // appended
  ASSERT_EQ(part.lines.size(), 3u);  // one page laid over the stored lines
  EXPECT_EQ(part.lines[1].fields.back().value.text, u"вторая");
  EXPECT_EQ(part.lines[1].fields.size(), 3u);
  EXPECT_FALSE(part.repost_on_write);  // not posted: no repost, and no post right needed
  EXPECT_TRUE(part.posting_parts.accounting_record.has_value());
  EXPECT_EQ(part.posting_parts.accounting_marks[2], 1);

  // The whole table replaces the stored lines; a posted document is reposted with the right.
  runtime_->document = test::stored_receipt(u"dbf-id:42", 3, true);
  save.lines_complete = true;
  save.accounting_record.reset();
  save.accounting_marks = {};
  run(save);
  EXPECT_EQ(runtime_->last_command->document->lines.size(), 1u);
  EXPECT_TRUE(runtime_->last_command->document->repost_on_write);
  const int commands = runtime_->count("command");
  const FormOperationResult refused = run(save, "11111101");
  EXPECT_EQ(refused.record.code, u"access-denied");
  EXPECT_EQ(runtime_->count("command"), commands);
}

TEST_F(GatewayOperations, TheToggleFollowsTheStoredMarkAndItsRight) {
  runtime_->catalog = test::stored_goods(u"dbf-id:42", false, true);
  FormOperationRequest toggle = request_for(u"catalog", u"object.toggle_delete_mark");
  run(toggle);
  EXPECT_EQ(runtime_->last_command->kind, ObjectCommandKind::unmark_delete);
  EXPECT_EQ(runtime_->last_command->catalog->revision, 7u);          // the element as loaded
  EXPECT_EQ(run(toggle, "10010111").record.code, u"access-denied");  // no unmark right

  toggle = request_for(u"document", u"object.toggle_delete_mark");
  run(toggle);
  EXPECT_EQ(runtime_->last_command->kind, ObjectCommandKind::mark_delete);
  EXPECT_EQ(runtime_->count("command"), 2);
}

TEST_F(GatewayOperations, ACopyIsAnUnsavedRecordAndNeverACommand) {
  const FormOperationResult copy = run(request_for(u"document", u"document.copy"), "11011111");
  ASSERT_TRUE(copy.ok) << utf16_to_utf8(copy.message);
  EXPECT_FALSE(copy.committed);
  EXPECT_EQ(copy.revision, 0u);
  EXPECT_EQ(copy.message, u"Создана несохранённая копия");
  EXPECT_TRUE(copy.storage_id.empty());
  EXPECT_EQ(runtime_->count("command"), 0);
  const ObjectSessionRecord& record = copy.record;
  EXPECT_TRUE(record.storage_id.empty());
  EXPECT_FALSE(record.status.stored);
  EXPECT_TRUE(record.lines_complete);
  EXPECT_EQ(record.numbers[2], 3u);
  ASSERT_EQ(record.rows.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(record.rows[i].line_key, u"ui-copy-line:" + object_runtime::pad_decimal(i + 1, 0));
    EXPECT_EQ(record.rows[i].object_kind, u"document-line");
    EXPECT_EQ(record.rows[i].fields.size(), 1u);  // line number and identity removed
  }
  EXPECT_TRUE(record.operations.at(u"object.save"));  // create, not write
  EXPECT_TRUE(record.operations.at(u"document.save"));
  EXPECT_FALSE(record.operations.at(u"document.copy"));
  EXPECT_FALSE(
      run(request_for(u"document", u"document.copy"), "10111111").ok);  // copying needs create

  runtime_->catalog = test::stored_goods(u"dbf-id:42", true);
  const FormOperationResult group = run(request_for(u"catalog", u"catalog.copy"), "11011111");
  ASSERT_TRUE(group.ok);
  EXPECT_TRUE(group.record.status.is_group);
  EXPECT_FALSE(group.record.operations.at(u"catalog.copy"));
  bool folder_seen = false;
  for (const FieldEntry& entry : group.record.fields) {
    EXPECT_NE(entry.field, field::LogicalFieldRef::standard_field(sf::identity));
    if (entry.field == field::LogicalFieldRef::standard_field(sf::code)) {
      EXPECT_TRUE(entry.value.text.empty());
    }
    if (entry.field == field::LogicalFieldRef::standard_field(sf::is_folder)) {
      EXPECT_EQ(entry.value.number, u"1");
      folder_seen = true;
    }
  }
  EXPECT_TRUE(folder_seen);
}

// A created element's code is shown trimmed when the form typed it with blanks around it.
TEST_F(GatewayOperations, ACreatedCodeIsShownTrimmed) {
  object_runtime::ObjectState answer = test::stored_goods(u"dbf-id:43");
  answer.catalog->fields[0].value.text = u"  77 ";
  runtime_->command_answer = answer;
  FormOperationRequest create = request_for(u"catalog", u"catalog.create_group", u"");
  FieldEntry code = text_entry(field::LogicalFieldRef::standard_field(sf::code), u" 77 ");
  value::set_presentation_text(code.value, u"77");
  create.fields = {code};
  const FormOperationResult result = run(create);
  ASSERT_TRUE(result.ok);
  EXPECT_TRUE(runtime_->last_command->catalog->is_group);
  EXPECT_EQ(result.record.fields[0].value.presentation.primary, u"77");
  EXPECT_TRUE(result.record.fields[0].value.presentation.resolved);
  EXPECT_EQ(result.storage_id, u"dbf-id:43");

  // A failed command hands its code and message on.
  runtime_->command_answer = object_runtime::ObjectState{};
  runtime_->command_answer.code = u"revision-conflict";
  runtime_->command_answer.message = u"карточка была изменена другим процессом";
  const FormOperationResult conflict = run(request_for(u"catalog", u"object.save"));
  EXPECT_FALSE(conflict.ok);
  EXPECT_EQ(conflict.record.code, u"revision-conflict");
  EXPECT_EQ(conflict.message, u"карточка была изменена другим процессом");
}

}  // namespace gateway_operations_test
}  // namespace pelmora77::application
