// The object runtime's commands over a scripted provider: the order of the checks (each refusal
// asks the provider nothing), the change sets sent for catalog elements and documents, the
// provider operation chosen by the fixture capability, and the state made from the provider's
// answer (reload, physical deletion, transport failures).
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/text/text.h"
#include "core/value/runtime/context_reference.h"
#include "data/dbf/writes/view_only_flag.h"
#include "data/object_runtime/object_runtime.h"
#include "data/object_runtime/object_state_helpers.h"
#include "data/object_runtime/provider_object_runtime.h"
#include "tests/data/object_runtime/fake_provider.h"

namespace pelmora77::object_runtime {
namespace runtime_commands_test {

const ObjectMutationContext kCommandContext{u"s", u"p", u"c", u"k", 7};

value::Reference goods_element(const std::u16string& storage) {
  return *make_context_reference(value::kind::catalog_reference, u"catalog", u"20", storage, {},
                                 {});
}

value::Reference receipt(const std::u16string& storage) {
  return *make_context_reference(value::kind::document_reference, u"document", u"50", storage,
                                 u"50", {});
}

FieldValue field_with(field::LogicalFieldRef ref, const std::u16string& text) {
  FieldValue field;
  field.field = std::move(ref);
  field.value.kind = value::kind::string;
  field.value.text = text;
  return field;
}

value::Reference native_reference() {
  value::Reference reference;
  reference.object_kind = u"catalog";
  reference.metadata = u"20";
  reference.identity_mode = value::identity_mode::numeric;
  reference.numeric_id = 5;
  return reference;
}

CatalogObjectState goods_part() {
  CatalogObjectState part;
  part.reference = goods_element(u"dbf-id:31");
  part.parent =
      *make_context_reference(value::kind::catalog_reference, u"catalog", u"20", {}, {}, {});
  part.revision = 17;
  part.fields = {field_with(field::LogicalFieldRef::standard_field(1), u"00001"),
                 field_with(field::LogicalFieldRef::standard_field(6), u"*"),
                 field_with(field::LogicalFieldRef::standard_field(13), u"31"),
                 field_with(field::LogicalFieldRef::attribute_field(u"21"), u"12.50")};
  return part;
}

DocumentObjectState receipt_part() {
  DocumentObjectState part;
  part.reference = receipt(u"dbf-id:31");
  part.revision = 23;
  part.lines_complete = true;
  part.fields = {field_with(field::LogicalFieldRef::standard_field(7), u"0001")};
  for (int i = 1; i <= 2; ++i) {
    DocumentLineState line;
    line.reference =
        *make_context_reference(value::kind::composite_reference, u"document-line", u"50",
                                u"dbf-line:" + utf8_to_utf16(std::to_string(i)), {}, {});
    line.line_number = i;
    line.fields = {field_with(field::LogicalFieldRef::attribute_field(u"54"), u"3")};
    part.lines.push_back(std::move(line));
  }
  return part;
}

class RuntimeCommands : public ::testing::Test {
 protected:
  RuntimeCommands() : provider_(std::make_shared<test::FakeProvider>()) {
    runtime_ = make_provider_object_runtime(provider_, {});
    provider_->mutation.ok = true;
    provider_->mutation.code = u"ok";
    provider_->mutation.revision = 99;
    provider_->object = [this](const data::ObjectKey& key) {
      ++reloads_;
      data::ObjectRecord record;
      record.key = key;
      record.code = reload_code_;
      record.message = u"перечитать не удалось";
      record.revision = 98;
      return record;
    };
    provider_->document = [this](const data::DocumentReadRequest& request) {
      ++reloads_;
      data::DocumentRead read;
      read.header.key = request.key;
      read.code = reload_code_;
      read.message = u"перечитать не удалось";
      read.revision = 98;
      return read;
    };
  }

  ObjectState run(ObjectCommandKind kind, std::optional<CatalogObjectState> catalog,
                  std::optional<DocumentObjectState> document = std::nullopt,
                  bool confirmed = false) {
    ObjectCommand command;
    command.kind = kind;
    command.catalog = std::move(catalog);
    command.document = std::move(document);
    command.confirmed = confirmed;
    provider_->mutation.object.key =
        make_object_key(command.catalog ? command.catalog->reference : command.document->reference);
    return runtime_->execute_object_command(command, kCommandContext);
  }

  std::shared_ptr<test::FakeProvider> provider_;
  std::shared_ptr<ProviderObjectRuntime> runtime_;
  std::u16string reload_code_ = u"ok";
  int reloads_ = 0;
};

TEST_F(RuntimeCommands, TheFirstFailingCheckDecidesAndNothingIsWritten) {
  CatalogObjectState native_parent = goods_part();
  native_parent.parent = native_reference();
  CatalogObjectState native_field = goods_part();
  native_field.fields.back().value.has_reference = true;
  native_field.fields.back().value.reference = native_reference();
  CatalogObjectState unconfirmed = goods_part();
  unconfirmed.reference.storage.clear();
  CatalogObjectState new_element = goods_part();
  new_element.reference =
      *make_context_reference(value::kind::catalog_reference, u"catalog", u"20", {}, {}, {});
  CatalogObjectState unread = goods_part();
  unread.revision = 0;
  CatalogObjectState document_kind = goods_part();
  document_kind.reference = receipt(u"dbf-id:31");
  struct Case {
    const char* name;
    ObjectCommandKind kind;
    CatalogObjectState part;
    std::u16string code;
    std::u16string message;
  };
  const std::vector<Case> cases = {
      {"post of a catalog element", ObjectCommandKind::post, unconfirmed, u"object-command-invalid",
       u"проведение возможно только для документа"},
      {"not a catalog", ObjectCommandKind::update, document_kind, u"identity-required",
       u"у справочника не указан вид или metadata identity"},
      {"native parent", ObjectCommandKind::update, native_parent,
       u"native-reference-storage-unavailable",
       u"provider не поддерживает сохранение native CObjID"},
      {"native field", ObjectCommandKind::create, native_field,
       u"native-reference-storage-unavailable",
       u"provider не поддерживает сохранение native CObjID"},
      {"update of a new element", ObjectCommandKind::update, new_element, u"identity-required",
       u"для изменения справочника нужна подтверждённая ссылка"},
      {"no revision", ObjectCommandKind::mark_delete, unread, u"revision-required",
       u"для изменения справочника нужна ожидаемая ревизия"},
      {"delete without revision", ObjectCommandKind::physical_delete, unread, u"revision-required",
       u"для изменения справочника нужна ожидаемая ревизия"},
      {"delete unconfirmed", ObjectCommandKind::physical_delete, goods_part(),
       u"maintenance-confirmation-required",
       u"для окончательного удаления требуется явное подтверждение"},
  };
  for (const Case& test_case : cases) {
    const ObjectState state = run(test_case.kind, test_case.part);
    EXPECT_EQ(state.code, test_case.code) << test_case.name;
    EXPECT_EQ(state.message, test_case.message) << test_case.name;
    EXPECT_FALSE(state.ok || state.committed || state.catalog) << test_case.name;
  }
  const ObjectState both = run(ObjectCommandKind::update, goods_part(), receipt_part());
  EXPECT_EQ(both.code, u"object-command-invalid");
  EXPECT_EQ(both.message, u"команда должна содержать ровно один объект");
  ObjectCommand none;
  EXPECT_EQ(runtime_->execute_object_command(none, kCommandContext).code,
            u"object-command-invalid");
  {
    data::ViewOnlyScope view_only(true);
    const ObjectState viewing = runtime_->execute_object_command(none, kCommandContext);
    EXPECT_EQ(viewing.code, u"view-mode-write-forbidden");
    EXPECT_EQ(viewing.message, u"Карточка открыта только для просмотра и печати");
  }
  EXPECT_EQ(provider_->writes(), 0);
  EXPECT_EQ(reloads_, 0);
  // A new element passes every check and reaches the provider.
  run(ObjectCommandKind::create, new_element);
  EXPECT_EQ(provider_->count("catalog"), 1);
}

TEST_F(RuntimeCommands, CatalogChangeSetsDropMarksAndIdentityAndAddTheFolderFlagOnCreate) {
  const ObjectState saved = run(ObjectCommandKind::update, goods_part());
  ASSERT_TRUE(saved.ok) << utf16_to_utf8(saved.code);
  EXPECT_EQ(provider_->count("catalog"), 1);
  const data::ObjectMutationRequest& request = provider_->last_catalog_request;
  EXPECT_EQ(request.kind, data::mutation_kind::save);
  EXPECT_EQ(request.expected_revision, 17u);
  EXPECT_EQ(request.key.object_identity, u"dbf-id:31");
  ASSERT_EQ(request.changes.size(), 2u);
  EXPECT_EQ(request.changes[0].field, field::LogicalFieldRef::standard_field(1));
  EXPECT_EQ(request.changes[1].field, field::LogicalFieldRef::attribute_field(u"21"));
  EXPECT_EQ(provider_->last_context.request_sequence, 7u);
  EXPECT_EQ(provider_->last_context.idempotency_key, u"k");

  CatalogObjectState group = goods_part();
  group.is_group = true;
  run(ObjectCommandKind::create, group);
  EXPECT_EQ(provider_->last_catalog_request.kind, data::mutation_kind::create);
  ASSERT_EQ(provider_->last_catalog_request.changes.size(), 3u);
  const data::FieldChange& folder = provider_->last_catalog_request.changes.back();
  EXPECT_TRUE(folder.targets_standard_field(5));
  EXPECT_EQ(folder.value.number, u"1");
  group.is_group = false;
  run(ObjectCommandKind::create, group);
  EXPECT_EQ(provider_->last_catalog_request.changes.back().value.number, u"2");
  group.fields.push_back(field_with(field::LogicalFieldRef::standard_field(5), u"1"));
  run(ObjectCommandKind::create, group);
  ASSERT_EQ(provider_->last_catalog_request.changes.size(), 3u);
  EXPECT_EQ(provider_->last_catalog_request.changes.back().value.text, u"1");
}

TEST_F(RuntimeCommands, FixtureBasesTakeEachCatalogKindThroughItsOwnOperation) {
  provider_->fixture_writes = true;
  struct Case {
    ObjectCommandKind kind;
    const char* slot;
  };
  for (const Case& test_case : std::vector<Case>{{ObjectCommandKind::create, "create"},
                                                 {ObjectCommandKind::update, "apply"},
                                                 {ObjectCommandKind::mark_delete, "mark"},
                                                 {ObjectCommandKind::unmark_delete, "mark"},
                                                 {ObjectCommandKind::physical_delete, "delete"}}) {
    const int before = provider_->count(test_case.slot);
    run(test_case.kind, goods_part(), std::nullopt, true);
    EXPECT_EQ(provider_->count(test_case.slot), before + 1) << test_case.slot;
    if (test_case.kind == ObjectCommandKind::mark_delete) {
      EXPECT_TRUE(provider_->last_mark_request.mark);
    }
    if (test_case.kind == ObjectCommandKind::unmark_delete) {
      EXPECT_FALSE(provider_->last_mark_request.mark);
    }
  }
  EXPECT_EQ(provider_->last_create_request.kind, u"catalog");
  EXPECT_EQ(provider_->count("catalog"), 0);
  provider_->fixture_writes = false;
  run(ObjectCommandKind::unmark_delete, goods_part());
  EXPECT_EQ(provider_->last_catalog_request.kind, data::mutation_kind::clear_delete_mark);
  EXPECT_EQ(provider_->count("catalog"), 1);
}

TEST_F(RuntimeCommands, TheAnswerShowsTheObjectAsStored) {
  value::Reference typed = goods_element(u"dbf-id:31");
  typed.type_detail = u"Справочник.Товары";
  CatalogObjectState part = goods_part();
  part.reference = typed;
  const ObjectState saved = run(ObjectCommandKind::update, part);
  ASSERT_TRUE(saved.ok);
  EXPECT_TRUE(saved.committed);
  EXPECT_EQ(saved.revision, 99u);
  EXPECT_EQ(saved.catalog->reference.type_detail, u"Справочник.Товары");
  EXPECT_EQ(reloads_, 1);

  reload_code_ = u"storage-busy";
  const ObjectState unread = run(ObjectCommandKind::update, part);
  EXPECT_FALSE(unread.ok);
  EXPECT_EQ(unread.code, u"storage-busy");
  EXPECT_TRUE(unread.committed && unread.storage_may_have_changed);

  // A physical deletion answers with the caller's own copy and reads nothing.
  reloads_ = 0;
  const ObjectState deleted = run(ObjectCommandKind::physical_delete, part, std::nullopt, true);
  ASSERT_TRUE(deleted.ok);
  EXPECT_EQ(reloads_, 0);
  EXPECT_EQ(deleted.catalog->fields.size(), part.fields.size());
  EXPECT_EQ(deleted.catalog->flags[1], 0);
  EXPECT_EQ(provider_->last_catalog_request.kind, data::mutation_kind::permanent_delete);

  struct Case {
    std::u16string code;
    bool committed;
    bool may_have_changed;
  };
  for (const Case& test_case : std::vector<Case>{{u"revision-conflict", false, false},
                                                 {u"native-transport-failed", false, true},
                                                 {u"native-response-incomplete", false, true},
                                                 {u"catalog-code-duplicate", false, false},
                                                 {u"revision-conflict", true, true}}) {
    provider_->mutation.ok = false;
    provider_->mutation.code = test_case.code;
    provider_->mutation.committed = test_case.committed;
    const ObjectState failed = run(ObjectCommandKind::update, part);
    EXPECT_EQ(failed.code, test_case.code);
    EXPECT_EQ(failed.storage_may_have_changed, test_case.may_have_changed)
        << utf16_to_utf8(test_case.code);
    EXPECT_FALSE(failed.catalog.has_value());
  }
  // A kind outside the table is a save.
  provider_->mutation.ok = true;
  run(static_cast<ObjectCommandKind>(9), part);
  EXPECT_EQ(provider_->last_catalog_request.kind, data::mutation_kind::save);
}

TEST_F(RuntimeCommands, DocumentChecksComeInTheirOrder) {
  DocumentObjectState untyped = receipt_part();
  untyped.reference.type_scope.clear();
  DocumentObjectState native_line = receipt_part();
  native_line.lines[1].fields[0].value.has_reference = true;
  native_line.lines[1].fields[0].value.reference = native_reference();
  DocumentObjectState unread = receipt_part();
  unread.revision = 0;
  DocumentObjectState partial = receipt_part();
  partial.lines_complete = false;
  DocumentObjectState with_postings = receipt_part();
  with_postings.posting_parts.postings.emplace_back();
  DocumentObjectState with_entries = receipt_part();
  with_entries.posting_parts.accounting_record.emplace().entries.emplace_back();
  DocumentObjectState new_partial = partial;
  new_partial.reference.storage.clear();
  new_partial.reference.empty = true;
  new_partial.reference.identity_mode = value::identity_mode::none;
  struct Case {
    const char* name;
    ObjectCommandKind kind;
    DocumentObjectState part;
    std::u16string code;
    std::u16string message;
  };
  const std::vector<Case> cases = {
      {"no document type", ObjectCommandKind::update, untyped, u"identity-required",
       u"у документа не указан вид или metadata identity"},
      {"native line value", ObjectCommandKind::toggle_postings, native_line,
       u"native-reference-storage-unavailable",
       u"provider не поддерживает сохранение native CObjID"},
      {"no revision", ObjectCommandKind::post, unread, u"revision-required",
       u"для изменения документа нужна ожидаемая ревизия"},
      {"partial create", ObjectCommandKind::create, new_partial, u"aggregate-incomplete",
       u"нельзя изменить документ с неполной табличной частью"},
      {"partial unpost", ObjectCommandKind::unpost, partial, u"aggregate-incomplete",
       u"нельзя изменить документ с неполной табличной частью"},
      {"delete unconfirmed", ObjectCommandKind::physical_delete, partial,
       u"maintenance-confirmation-required",
       u"для окончательного удаления требуется явное подтверждение"},
      // The writer takes no entries from a card yet: they are refused, never dropped.
      {"postings", ObjectCommandKind::update, with_postings, u"document-posting-parts-unsupported",
       u"проводки и периодические значения документа из формы пока не записываются"},
      {"operation entries", ObjectCommandKind::update, with_entries,
       u"document-posting-parts-unsupported",
       u"проводки и периодические значения документа из формы пока не записываются"},
  };
  for (const Case& test_case : cases) {
    const ObjectState state = run(test_case.kind, std::nullopt, test_case.part);
    EXPECT_EQ(state.code, test_case.code) << test_case.name;
    EXPECT_EQ(state.message, test_case.message) << test_case.name;
  }
  EXPECT_EQ(provider_->writes(), 0);
  // Marks, deletions and the posting toggle do not need the whole table part.
  for (ObjectCommandKind kind : {ObjectCommandKind::mark_delete, ObjectCommandKind::unmark_delete,
                                 ObjectCommandKind::toggle_postings}) {
    EXPECT_TRUE(run(kind, std::nullopt, partial).ok) << static_cast<int>(kind);
  }
  EXPECT_TRUE(run(ObjectCommandKind::physical_delete, std::nullopt, partial, true).ok);

  // Posting parameters belong to post only, and are refused after every other check.
  ObjectCommand unpost;
  unpost.kind = ObjectCommandKind::unpost;
  unpost.document = receipt_part();
  unpost.posting = PostingInvocation{1, std::nullopt};
  const int writes = provider_->writes();
  const ObjectState refused = runtime_->execute_object_command(unpost, kCommandContext);
  EXPECT_EQ(refused.code, u"document-posting-invocation-invalid");
  EXPECT_EQ(refused.message, u"параметры проведения допустимы только для команды проведения");
  unpost.document->revision = 0;
  EXPECT_EQ(runtime_->execute_object_command(unpost, kCommandContext).code, u"revision-required");
  EXPECT_EQ(provider_->writes(), writes);
}

TEST_F(RuntimeCommands, DocumentRequestsCarryHeaderLinesAndTheRepostFlag) {
  DocumentObjectState posted = receipt_part();
  posted.flags[object_flag::posted] = 1;
  posted.repost_on_write = true;
  ASSERT_TRUE(run(ObjectCommandKind::update, std::nullopt, posted).ok);
  EXPECT_EQ(provider_->count("document"), 1);
  const data::DocumentMutationRequest& request = provider_->last_document_request;
  EXPECT_EQ(request.kind, data::mutation_kind::save);
  EXPECT_EQ(request.expected_revision, 23u);
  EXPECT_EQ(request.key.qualifier, u"50");
  EXPECT_EQ(request.header_changes.size(), 1u);
  ASSERT_EQ(request.line_changes.size(), 2u);
  EXPECT_EQ(request.line_changes[1].changes.size(), 1u);
  EXPECT_TRUE(request.repost_on_write);
  EXPECT_EQ(provider_->last_context.correlation, u"c");

  ObjectCommand post;
  post.kind = ObjectCommandKind::post;
  post.document = posted;
  post.posting = PostingInvocation{3, std::nullopt};
  runtime_->execute_object_command(post, kCommandContext);
  EXPECT_EQ(provider_->last_document_request.kind, data::mutation_kind::post);
  EXPECT_FALSE(provider_->last_document_request.repost_on_write);

  run(ObjectCommandKind::toggle_postings, std::nullopt, posted);
  EXPECT_TRUE(provider_->last_document_request.header_changes.empty());
  EXPECT_TRUE(provider_->last_document_request.line_changes.empty());

  provider_->fixture_writes = true;
  run(ObjectCommandKind::update, std::nullopt, posted);
  EXPECT_EQ(provider_->count("aggregate"), 1);
}

// Posting parameters reach the provider unchanged with a post, and only with a post: every
// other kind that carries them is refused before anything is written, and a request without
// them holds 0 and no language value (never what an earlier command left).
TEST_F(RuntimeCommands, PostingParametersReachTheWriterOnlyWithAPost) {
  const PostingInvocation with_argument{7, module::RuntimeValue::from_text("Оперативно")};
  const PostingInvocation negative{-1, std::nullopt};
  struct Case {
    const char* name;
    ObjectCommandKind kind;
    std::optional<PostingInvocation> posting;
    bool written;
    int32_t provider_kind;
    int64_t value;
    const char* language_text;  // nullptr: no language value
  };
  const std::vector<Case> cases = {
      {"post with both", ObjectCommandKind::post, with_argument, true, data::mutation_kind::post, 7,
       "Оперативно"},
      {"post with value only", ObjectCommandKind::post, negative, true, data::mutation_kind::post,
       -1, nullptr},
      {"post without", ObjectCommandKind::post, std::nullopt, true, data::mutation_kind::post, 0,
       nullptr},
      {"save without", ObjectCommandKind::update, std::nullopt, true, data::mutation_kind::save, 0,
       nullptr},
      {"unpost without", ObjectCommandKind::unpost, std::nullopt, true, data::mutation_kind::unpost,
       0, nullptr},
      {"toggle without", ObjectCommandKind::toggle_postings, std::nullopt, true,
       data::mutation_kind::toggle_posting, 0, nullptr},
      {"save with", ObjectCommandKind::update, with_argument, false, 0, 0, nullptr},
      {"create with", ObjectCommandKind::create, negative, false, 0, 0, nullptr},
      {"unpost with", ObjectCommandKind::unpost, with_argument, false, 0, 0, nullptr},
      {"toggle with", ObjectCommandKind::toggle_postings, negative, false, 0, 0, nullptr},
      {"mark with", ObjectCommandKind::mark_delete, with_argument, false, 0, 0, nullptr},
  };
  for (const Case& test_case : cases) {
    ObjectCommand command;
    command.kind = test_case.kind;
    command.document = receipt_part();
    command.posting = test_case.posting;
    provider_->mutation.object.key = make_object_key(command.document->reference);
    data::DocumentMutationRequest stale;
    stale.posting_value = 99;
    stale.posting_language_value = module::RuntimeValue::from_integer(99);
    provider_->last_document_request = stale;
    const int writes = provider_->writes();
    const ObjectState state = runtime_->execute_object_command(command, kCommandContext);
    if (!test_case.written) {
      EXPECT_EQ(state.code, u"document-posting-invocation-invalid") << test_case.name;
      EXPECT_EQ(provider_->writes(), writes) << test_case.name;
      continue;
    }
    ASSERT_EQ(provider_->writes(), writes + 1) << test_case.name;
    const data::DocumentMutationRequest& request = provider_->last_document_request;
    EXPECT_EQ(request.kind, test_case.provider_kind) << test_case.name;
    EXPECT_EQ(request.posting_value, test_case.value) << test_case.name;
    if (test_case.language_text == nullptr) {
      EXPECT_FALSE(request.posting_language_value.has_value()) << test_case.name;
    } else {
      ASSERT_TRUE(request.posting_language_value.has_value()) << test_case.name;
      EXPECT_EQ(request.posting_language_value->text(), test_case.language_text) << test_case.name;
    }
  }
}

TEST_F(RuntimeCommands, ADocumentIsReloadedWholeAfterItsWrite) {
  reload_code_ = u"storage-busy";
  const ObjectState unread = run(ObjectCommandKind::update, std::nullopt, receipt_part());
  EXPECT_EQ(unread.code, u"storage-busy");
  EXPECT_TRUE(unread.committed && unread.storage_may_have_changed);
  // The write is stored, so a busy base is asked again for a while before it is reported.
  EXPECT_GT(reloads_, 1);

  reloads_ = 0;
  const ObjectState deleted =
      run(ObjectCommandKind::physical_delete, std::nullopt, receipt_part(), true);
  ASSERT_TRUE(deleted.ok);
  EXPECT_EQ(reloads_, 0);
  EXPECT_EQ(deleted.document->lines.size(), 2u);

  reload_code_ = u"ok";
  const ObjectState saved = run(ObjectCommandKind::update, std::nullopt, receipt_part());
  ASSERT_TRUE(saved.ok) << utf16_to_utf8(saved.code);
  EXPECT_EQ(saved.revision, 99u);
  EXPECT_EQ(saved.document->revision, 98u);
  EXPECT_EQ(saved.document->flags[0], 0);

  provider_->mutation.object.key.metadata_identity.clear();
  ObjectCommand save;
  save.document = receipt_part();
  EXPECT_EQ(runtime_->execute_object_command(save, kCommandContext).message,
            u"провайдер вернул противоречивую ссылочную identity документа");
}

}  // namespace runtime_commands_test
}  // namespace pelmora77::object_runtime
