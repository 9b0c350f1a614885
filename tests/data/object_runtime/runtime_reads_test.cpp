// The object runtime's reads over a scripted provider: answers without a provider, read views of
// one runtime, catalog element, account and document loads with their identity checks, line
// paging, list pages of each target kind, document candidates and projected lines.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/text/text.h"
#include "core/value/runtime/context_reference.h"
#include "data/object_runtime/object_runtime.h"
#include "data/object_runtime/object_state_helpers.h"
#include "data/object_runtime/provider_object_runtime.h"
#include "tests/data/object_runtime/fake_provider.h"

namespace pelmora77::object_runtime {
namespace runtime_reads_test {

value::Reference goods_ref(const std::u16string& storage) {
  return *make_context_reference(value::kind::catalog_reference, u"catalog", u"20", storage, {},
                                 {});
}

value::Reference receipt_ref(const std::u16string& storage) {
  return *make_context_reference(value::kind::document_reference, u"document", u"50", storage,
                                 u"50", {});
}

data::FieldValue text_cell(const std::u16string& text) {
  data::FieldValue cell;
  cell.display = text;
  cell.stored = text;
  return cell;
}

data::FieldValue reference_cell(const value::Reference& reference) {
  data::FieldValue cell;
  cell.value.kind = value::kind::catalog_reference;
  cell.value.has_reference = true;
  cell.value.reference = reference;
  return cell;
}

data::RecordField column(int32_t number) {
  return data::RecordField{field::LogicalFieldRef::standard_field(number), {}};
}

// A goods element: code, is-folder flag and, when given, its parent.
data::ObjectRecord goods_record(const data::ObjectKey& key, const std::u16string& folder,
                                const std::optional<data::FieldValue>& parent) {
  data::ObjectRecord record;
  record.key = key;
  record.code = u"ok";
  record.revision = 41;
  record.fields = {column(1), column(5)};
  record.values = {text_cell(u"00001"), text_cell(folder)};
  if (parent) {
    record.fields.push_back(column(3));
    record.values.push_back(*parent);
  }
  return record;
}

class RuntimeReads : public ::testing::Test {
 protected:
  RuntimeReads() : provider_(std::make_shared<test::FakeProvider>()) {
    runtime_ = make_provider_object_runtime(provider_, {});
    provider_->object = [](const data::ObjectKey& key) {
      return goods_record(key, u"2", std::nullopt);
    };
  }

  // A receipt of `total` lines read `page` at a time (0: all at once), with date and time.
  void script_receipt(size_t total, size_t page) {
    provider_->document = [total, page](const data::DocumentReadRequest& request) {
      data::DocumentRead read;
      read.code = u"ok";
      read.revision = 9;
      read.header.key = request.key;
      read.header.code = u"ok";
      read.header.fields = {column(8), column(9)};
      read.header.values = {text_cell(u"2024-03-01"), text_cell(u"14:05:09")};
      read.line_schema.columns = {{field::LogicalFieldRef::attribute_field(u"53"), {}}};
      const size_t start = request.line_cursor.empty()
                               ? 0
                               : std::stoul(utf16_to_utf8(request.line_cursor.substr(7)));
      const size_t size = request.line_page_size != 0 ? request.line_page_size : page;
      const size_t end = size == 0 ? total : std::min(total, start + size);
      for (size_t i = start; i < end; ++i) {
        data::DataRow row;
        row.identity = u"dbf-line:" + utf8_to_utf16(std::to_string(i + 1));
        row.key = data::ObjectKey{u"document-line", u"50", row.identity, {}};
        row.line_number = static_cast<int32_t>(i + 1);
        row.cells = {text_cell(u"x")};
        read.lines.rows.push_back(std::move(row));
      }
      read.lines.position = start;
      read.lines.has_more = end < total;
      if (read.lines.has_more)
        read.lines.next_cursor = u"cursor:" + utf8_to_utf16(std::to_string(end));
      return read;
    };
  }

  std::shared_ptr<test::FakeProvider> provider_;
  std::shared_ptr<ProviderObjectRuntime> runtime_;
};

TEST(RuntimeWithoutProvider, AnswersUnavailable) {
  const std::shared_ptr<ProviderObjectRuntime> runtime = make_provider_object_runtime(nullptr, {});
  const value::Reference goods = goods_ref(u"dbf-id:31");
  const value::Reference receipt = receipt_ref(u"dbf-id:31");
  for (const ObjectState& state :
       {runtime->load_catalog_object(goods), runtime->load_account(goods),
        runtime->load_document(receipt), runtime->read_document_table_page(receipt, {}, 5, {})}) {
    EXPECT_EQ(state.code, u"provider-unavailable");
    EXPECT_EQ(state.message, u"object runtime не подключён");
    EXPECT_FALSE(state.ok);
  }
  EXPECT_EQ(runtime->read_document_header(receipt).code, u"provider-unavailable");
  EXPECT_EQ(runtime->read_list_page({}).message, u"object runtime не подключён");
  EXPECT_EQ(runtime->read_document_candidates({}, {}).code, u"unsupported");
  EXPECT_FALSE(runtime->read_document_candidates({}, {}).supported);
  EXPECT_EQ(runtime->read_document_line_projection(u"50", {}, {}).code, u"provider-unavailable");
  EXPECT_TRUE(runtime->read_document_line_projection(u"50", {}, {}).message.empty());
  EXPECT_EQ(runtime->describe_document_line_schema({}).code, u"provider-unavailable");
  EXPECT_EQ(runtime->read_document_journal_row(receipt).message, u"object runtime не подключён");
  const ListTarget target = runtime->resolve_list_target(u"catalog", u"20");
  EXPECT_EQ(target.identifier, u"20");
  EXPECT_FALSE(target.ok);
  EXPECT_TRUE(runtime->session_token().empty());
  EXPECT_EQ(runtime->open_candidate_selection_scope(), nullptr);
  runtime->reset_caches();
  const RuntimeReadView view = runtime->acquire_read_view();
  EXPECT_EQ(view.lease_number, 0u);
  EXPECT_FALSE(runtime->is_read_view_current(view));
}

TEST_F(RuntimeReads, AViewIsCurrentOnlyInItsRuntimeAndUntilTheTokenMoves) {
  const value::Reference goods = goods_ref(u"dbf-id:31");
  const RuntimeReadView view = runtime_->acquire_read_view();
  ASSERT_NE(view.lease_number, 0u);
  EXPECT_EQ(view.owner, runtime_.get());
  EXPECT_TRUE(runtime_->is_read_view_current(view));
  EXPECT_TRUE(runtime_->load_catalog_object_in_read_view(goods, view).ok);
  EXPECT_EQ(provider_->count("read-in-view"), 1);

  const std::shared_ptr<ProviderObjectRuntime> other = make_provider_object_runtime(provider_, {});
  EXPECT_FALSE(other->is_read_view_current(view));
  const ObjectState foreign = other->load_catalog_object_in_read_view(goods, view);
  EXPECT_EQ(foreign.code, u"provider-read-view-stale-or-unavailable");
  EXPECT_TRUE(foreign.message.empty());
  EXPECT_EQ(other->load_document_in_read_view(receipt_ref(u"dbf-id:31"), view).code,
            u"provider-read-view-stale-or-unavailable");
  EXPECT_EQ(other->match_document_relations(receipt_ref(u"dbf-id:31"), {}, view).code,
            u"provider-read-view-stale-or-unavailable");
  EXPECT_EQ(provider_->count("relations"), 0);

  provider_->token = u"dbf-provider-session:fake:2";  // a commit moved the storage
  EXPECT_FALSE(runtime_->is_read_view_current(view));
  EXPECT_EQ(runtime_->load_catalog_object_in_read_view(goods, view).code,
            u"provider-read-view-stale-or-unavailable");
  EXPECT_EQ(provider_->count("read-in-view"), 1);
  EXPECT_GT(runtime_->acquire_read_view().lease_number, view.lease_number);
}

TEST_F(RuntimeReads, CatalogLoadsCheckTheReferenceAndTheParent) {
  value::Reference native;
  native.object_kind = u"catalog";
  native.metadata = u"20";
  native.identity_mode = value::identity_mode::numeric;
  native.numeric_id = 0;  // native number 0 with empty clear: not confirmed
  value::Reference document = receipt_ref(u"dbf-id:31");
  const value::Reference empty_goods =
      *make_context_reference(value::kind::catalog_reference, u"catalog", u"20", {}, {}, {});
  for (const value::Reference& refused : {native, document, empty_goods}) {
    const ObjectState state = runtime_->load_catalog_object(refused);
    EXPECT_EQ(state.code, u"identity-required");
    EXPECT_EQ(state.message, u"для загрузки справочника нужна подтверждённая ссылка");
  }
  EXPECT_EQ(provider_->count("read"), 0);
  native.numeric_id = 7;
  provider_->object = [](const data::ObjectKey&) {
    return goods_record(data::ObjectKey{u"catalog", u"20", u"dbf-id:37", {}}, u"2", std::nullopt);
  };
  EXPECT_TRUE(runtime_->load_catalog_object(native).ok);

  struct Case {
    const char* name;
    std::u16string folder;
    std::optional<data::FieldValue> parent;
    std::u16string code;
    bool group;
    bool empty_parent;
  };
  const value::Reference folder = goods_ref(u"dbf-id:32");
  value::Reference other_catalog = folder;
  other_catalog.metadata = u"30";
  data::FieldValue number_parent = text_cell(u"1");
  number_parent.value.kind = value::kind::number;
  number_parent.value.number = u"1";
  const std::vector<Case> cases = {
      {"no parent field", u"2", std::nullopt, u"ok", false, true},
      {"group", u"1", std::nullopt, u"ok", true, true},
      {"parent in folder", u"2", reference_cell(folder), u"ok", false, false},
      {"parent of another catalog", u"2", reference_cell(other_catalog),
       u"catalog-parent-reference-invalid", false, false},
      {"parent that is no reference", u"2", number_parent, u"catalog-parent-reference-invalid",
       false, false},
  };
  for (const Case& test_case : cases) {
    provider_->object = [&](const data::ObjectKey& key) {
      data::ObjectRecord record = goods_record(key, test_case.folder, test_case.parent);
      record.message = u"не для пользователя";
      return record;
    };
    const value::Reference element = goods_ref(u"dbf-id:31");
    const ObjectState state = runtime_->load_catalog_object(element);
    EXPECT_EQ(state.code, test_case.code) << test_case.name;
    if (!state.ok) {
      EXPECT_EQ(state.message, u"провайдер вернул некорректную ссылку родителя справочника")
          << test_case.name;
      EXPECT_FALSE(state.catalog.has_value());
      continue;
    }
    EXPECT_EQ(state.revision, 41u);
    EXPECT_EQ(state.catalog->is_group, test_case.group) << test_case.name;
    EXPECT_EQ(state.catalog->parent.empty, test_case.empty_parent) << test_case.name;
    EXPECT_EQ(state.catalog->parent.metadata, u"20");
    EXPECT_EQ(state.catalog->flags, (ObjectFlags{0, 1, 0, 0, 0, 0, 0}));
  }
}

TEST_F(RuntimeReads, CatalogLoadsRefuseIdentitiesTheProviderGetsWrong) {
  struct Case {
    const char* name;
    std::function<data::ObjectRecord(const data::ObjectKey&)> answer;
    std::u16string code;
    std::u16string message;
  };
  const std::vector<Case> cases = {
      {"provider failure",
       [](const data::ObjectKey&) {
         data::ObjectRecord record;
         record.code = u"catalog-item-not-found";
         record.message = u"строка отсутствует";
         return record;
       },
       u"catalog-item-not-found", u"строка отсутствует"},
      {"identity without metadata",
       [](const data::ObjectKey& key) {
         data::ObjectRecord record = goods_record(key, u"2", std::nullopt);
         record.key.metadata_identity.clear();
         return record;
       },
       u"invalid-reference-identity", u"провайдер вернул противоречивую ссылочную identity"},
      {"reference field without identity",
       [](const data::ObjectKey& key) {
         value::Reference broken = goods_ref(u"dbf-id:32");
         broken.storage.clear();
         return goods_record(key, u"2", reference_cell(broken));
       },
       u"invalid-reference-identity", u"провайдер вернул ссылочное поле без полной identity"},
  };
  for (const Case& test_case : cases) {
    provider_->object = test_case.answer;
    const ObjectState state = runtime_->load_catalog_object(goods_ref(u"dbf-id:31"));
    EXPECT_EQ(state.code, test_case.code) << test_case.name;
    EXPECT_EQ(state.message, test_case.message) << test_case.name;
    EXPECT_FALSE(state.ok || state.catalog || state.revision != 0) << test_case.name;
  }
}

TEST_F(RuntimeReads, AccountLoadsKeepTheirLogicalTypeAndRefuseAnotherAccount) {
  value::Reference account;
  account.object_kind = u"account";
  account.metadata = u"Основной";
  account.storage = u"41.1";
  account.identity_mode = value::identity_mode::storage;
  account.logical = u"41.1";
  account.type_detail = u"Счет.Основной";
  provider_->object = [](const data::ObjectKey& key) {
    data::ObjectRecord record;
    record.key = key;
    record.code = u"ok";
    record.revision = 3;
    return record;
  };
  const ObjectState loaded = runtime_->load_account(account);
  ASSERT_TRUE(loaded.ok) << utf16_to_utf8(loaded.code);
  EXPECT_EQ(loaded.account->reference.type_detail, u"Счет.Основной");
  EXPECT_EQ(loaded.revision, 3u);

  provider_->object = [](const data::ObjectKey& key) {
    data::ObjectRecord record;
    record.key = key;
    record.key.object_identity = u"41.2";
    record.code = u"ok";
    return record;
  };
  EXPECT_EQ(runtime_->load_account(account).message, u"провайдер вернул другую identity счёта");
  account.empty = true;
  EXPECT_EQ(runtime_->load_account(account).message,
            u"для загрузки счёта нужна подтверждённая ссылка");
}

TEST_F(RuntimeReads, DocumentLoadsJoinDateAndTimeAndFollowTheLineCursor) {
  script_receipt(25, 10);
  const value::Reference receipt = receipt_ref(u"dbf-id:31");
  const ObjectState whole = runtime_->load_document(receipt);
  ASSERT_TRUE(whole.ok) << utf16_to_utf8(whole.code) << utf16_to_utf8(whole.message);
  EXPECT_EQ(provider_->count("document-read"), 3);
  const DocumentObjectState& part = *whole.document;
  EXPECT_EQ(part.lines.size(), 25u);
  EXPECT_TRUE(part.lines_complete);
  EXPECT_EQ(part.line_total, 25u);
  EXPECT_TRUE(part.line_cursor.empty());
  EXPECT_EQ(whole.revision, 9u);
  const FieldValue* date = find_field_value(part.fields, standard_field::date);
  ASSERT_NE(date, nullptr);
  EXPECT_EQ(date->value.kind, value::kind::date);
  EXPECT_EQ(date->value.date, u"2024-03-01 14:05:09");

  const ObjectState page = runtime_->read_document_table_page(receipt, {}, 10, std::nullopt);
  ASSERT_TRUE(page.ok);
  EXPECT_EQ(page.document->lines.size(), 10u);
  EXPECT_TRUE(page.document->has_more_lines);
  EXPECT_EQ(page.document->line_cursor, u"cursor:10");
  EXPECT_FALSE(page.document->lines_complete);
  const ObjectState all = runtime_->read_document_table_page(receipt, {}, 50, std::nullopt);
  EXPECT_TRUE(all.document->lines_complete);
  EXPECT_FALSE(runtime_->read_document_table_page(receipt, {}, 50, 0).document->lines_complete);

  const int reads = provider_->count("document-read");
  const ObjectState zero = runtime_->read_document_table_page(receipt, {}, 0, std::nullopt);
  EXPECT_EQ(zero.code, u"document-page-limit-required");
  EXPECT_EQ(zero.message, u"размер страницы табличной части должен быть больше нуля");
  EXPECT_EQ(provider_->count("document-read"), reads);
}

TEST_F(RuntimeReads, DateAndTimeStayApartUnlessTheTimeIsComplete) {
  for (const std::u16string time : {u"24:00:00", u"14:05", u"14-05-09", u"14:60:00"}) {
    script_receipt(0, 0);
    auto scripted = provider_->document;
    provider_->document = [scripted, time](const data::DocumentReadRequest& request) {
      data::DocumentRead read = scripted(request);
      read.header.values[1] = text_cell(time);
      return read;
    };
    const ObjectState state = runtime_->load_document(receipt_ref(u"dbf-id:31"));
    ASSERT_TRUE(state.ok);
    EXPECT_EQ(v7value_text(find_field_value(state.document->fields, 8)->value), u"2024-03-01")
        << utf16_to_utf8(time);
  }
}

TEST_F(RuntimeReads, DocumentLoadsRefuseCursorsThatDoNotAdvanceAndForeignLines) {
  script_receipt(25, 10);
  auto scripted = provider_->document;
  struct Case {
    const char* name;
    std::function<void(data::DocumentRead&)> spoil;
    std::u16string code;
    std::u16string message;
  };
  const std::vector<Case> cases = {
      {"no cursor", [](data::DocumentRead& read) { read.lines.next_cursor.clear(); },
       u"document-lines-incomplete", u"провайдер не вернул cursor табличной части"},
      {"same cursor", [](data::DocumentRead& read) { read.lines.next_cursor = u"cursor:10"; },
       u"document-lines-incomplete", u"cursor табличной части не продвигается"},
      {"foreign line",
       [](data::DocumentRead& read) {
         if (!read.lines.rows.empty()) read.lines.rows.back().key.metadata_identity = u"60";
       },
       u"invalid-reference-identity", u"провайдер вернул противоречивую identity строки документа"},
      {"header identity",
       [](data::DocumentRead& read) { read.header.key.metadata_identity.clear(); },
       u"invalid-reference-identity",
       u"провайдер вернул противоречивую ссылочную identity документа"},
  };
  for (const Case& test_case : cases) {
    provider_->document = [&](const data::DocumentReadRequest& request) {
      data::DocumentRead read = scripted(request);
      test_case.spoil(read);
      return read;
    };
    const ObjectState state = runtime_->load_document(receipt_ref(u"dbf-id:31"));
    EXPECT_EQ(state.code, test_case.code) << test_case.name;
    EXPECT_EQ(state.message, test_case.message) << test_case.name;
    EXPECT_FALSE(state.document.has_value());
  }
  value::Reference untyped = receipt_ref(u"dbf-id:31");
  untyped.type_scope.clear();
  EXPECT_EQ(runtime_->load_document(untyped).message,
            u"для загрузки документа нужна подтверждённая ссылка");
}

TEST_F(RuntimeReads, AHeaderReadMustReturnTheDocumentItWasAskedFor) {
  provider_->object = [](const data::ObjectKey& key) {
    data::ObjectRecord record;
    record.key = key;
    record.code = u"ok";
    record.revision = 5;
    return record;
  };
  value::Reference receipt = receipt_ref(u"dbf-id:31");
  receipt.type_detail = u"Документ.Приход";
  const DocumentHeader header = runtime_->read_document_header(receipt);
  ASSERT_TRUE(header.ok) << utf16_to_utf8(header.message);
  EXPECT_EQ(header.header->reference, receipt);

  provider_->object = [](const data::ObjectKey& key) {
    data::ObjectRecord record;
    record.key = key;
    record.key.object_identity = u"dbf-id:32";
    record.code = u"ok";
    return record;
  };
  const DocumentHeader moved = runtime_->read_document_header(receipt);
  EXPECT_FALSE(moved.ok || moved.header);
  EXPECT_EQ(moved.message, u"провайдер вернул противоречивую ссылочную identity документа");
  receipt.empty = true;
  EXPECT_EQ(runtime_->read_document_header(receipt).message,
            u"для чтения шапки документа нужна подтверждённая ссылка");
}

// A page of three goods rows with the code column.
data::DataPage goods_page() {
  data::DataPage page;
  page.plan = u"plan-token";
  page.next_cursor = u"cursor-v2:3";
  page.has_more = true;
  page.total = 7;
  for (int i = 1; i <= 3; ++i) {
    data::DataRow row;
    row.identity = u"dbf-id:3" + utf8_to_utf16(std::to_string(i));
    row.key = data::ObjectKey{u"catalog", u"20", row.identity, {}};
    row.is_folder = i == 1;
    row.deletion_mark = i == 2;
    row.cells = {text_cell(u"0000" + utf8_to_utf16(std::to_string(i)))};
    page.rows.push_back(std::move(row));
  }
  return page;
}

TEST_F(RuntimeReads, CatalogAndAccountPagesCarryReferencesCellsAndFlags) {
  provider_->schema.code = u"ok";
  provider_->schema.columns = {{field::LogicalFieldRef::standard_field(1), u"Код"}};
  provider_->page = goods_page();
  ListPageRequest request;
  request.target.kind = u"catalog";
  request.target.identifier = u"20";
  request.parent = goods_ref(u"dbf-id:39");
  request.has_parent = true;
  request.owner = goods_ref(u"dbf-id:38");
  request.has_owner = true;
  const ListPage page = runtime_->read_list_page(request);
  ASSERT_EQ(page.code, u"ok") << utf16_to_utf8(page.message);
  EXPECT_EQ(provider_->count("catalog-page"), 1);
  const data::JournalPageRequest& sent = provider_->last_page_request;
  EXPECT_EQ(sent.metadata_identity, u"20");
  ASSERT_TRUE(sent.filter_field.has_value());
  EXPECT_EQ(sent.filter_field->number, 4);
  EXPECT_EQ(sent.filter_text, u"dbf-id:38");
  ASSERT_EQ(sent.and_conditions.size(), 1u);
  EXPECT_EQ(sent.and_conditions[0].field.number, 3);
  EXPECT_EQ(sent.and_conditions[0].value.typed.reference.storage, u"dbf-id:39");
  EXPECT_EQ(page.tokens,
            (std::vector<std::u16string>{u"list-target-v2;kind=catalog;id=20", u"plan-token"}));
  EXPECT_EQ(page.cursor, u"cursor-v2:3");
  EXPECT_TRUE(page.has_more);
  EXPECT_EQ(page.total, 7u);
  ASSERT_EQ(page.rows.size(), 3u);
  EXPECT_EQ(page.columns.size(), 1u);
  EXPECT_EQ(page.rows[0].cells[0].caption, u"Код");
  EXPECT_EQ(page.rows[0].flags, (ListRowFlags{0, 1, 0, 0, 0, 0, 0, 1, 0}));
  EXPECT_EQ(page.rows[1].flags, (ListRowFlags{0, 1, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(page.rows[2].row_reference.object_kind, u"catalog");

  provider_->target = data::ListTarget{u"account", u"Основной", u"ok", {}, {}};
  request.target.kind = u"account";
  provider_->page.plan.clear();
  const ListPage accounts = runtime_->read_list_page(request);
  ASSERT_EQ(accounts.code, u"ok");
  EXPECT_TRUE(accounts.tokens.empty());
  EXPECT_EQ(provider_->last_page_request.parent, request.parent);
  EXPECT_EQ(accounts.rows[0].row_reference.object_kind, u"account");
  EXPECT_EQ(accounts.rows[0].row_reference.metadata, u"Основной");
}

TEST_F(RuntimeReads, OneBadRowEmptiesThePageButKeepsTargetAndColumns) {
  provider_->schema.code = u"ok";
  provider_->schema.columns = {{field::LogicalFieldRef::standard_field(1), u"Код"}};
  ListPageRequest request;
  request.target.kind = u"catalog";
  request.target.identifier = u"20";
  struct Case {
    const char* name;
    std::function<void(data::DataRow&)> spoil;
    std::u16string message;
  };
  const std::vector<Case> cases = {
      {"row identity", [](data::DataRow& row) { row.key.metadata_identity.clear(); },
       u"провайдер вернул противоречивую ссылочную identity"},
      {"reference cell",
       [](data::DataRow& row) {
         value::Reference broken = goods_ref(u"dbf-id:31");
         broken.storage.clear();
         row.cells[0] = reference_cell(broken);
       },
       u"провайдер вернул ссылочное поле без полной identity"},
  };
  for (const Case& test_case : cases) {
    provider_->page = goods_page();
    test_case.spoil(provider_->page.rows.back());
    const ListPage page = runtime_->read_list_page(request);
    EXPECT_EQ(page.code, u"invalid-reference-identity") << test_case.name;
    EXPECT_EQ(page.message, test_case.message) << test_case.name;
    EXPECT_TRUE(page.rows.empty()) << test_case.name;
    EXPECT_TRUE(page.target.ok);
    EXPECT_EQ(page.columns.size(), 1u);
  }
}

TEST_F(RuntimeReads, JournalAndDocumentListsChooseTheirRequestAndSchema) {
  provider_->schema.code = u"ok";
  provider_->storage_schema.code = u"ok";
  provider_->page = goods_page();
  for (data::DataRow& row : provider_->page.rows) {
    row.key = data::ObjectKey{u"document", u"50", row.identity, {}};
  }
  provider_->target = data::ListTarget{u"journal", u"70", u"ok", {}, {}};
  ListPageRequest request;
  request.target.kind = u"journal";
  request.target.identifier = u"70";
  const ListPage missing = runtime_->read_list_page(request);
  EXPECT_EQ(missing.code, u"journal-definition-unavailable");
  EXPECT_EQ(missing.message, u"определение журнала не передано object runtime");
  EXPECT_EQ(provider_->count("journal-page"), 0);

  application::JournalDefinition journal;
  journal.id = u"70";
  journal.name = u"Основной";
  const std::shared_ptr<ProviderObjectRuntime> with_journals =
      make_provider_object_runtime(provider_, {journal});
  const ListPage journal_page = with_journals->read_list_page(request);
  ASSERT_EQ(journal_page.code, u"ok") << utf16_to_utf8(journal_page.message);
  EXPECT_TRUE(provider_->last_page_request.journal_mode);
  EXPECT_EQ(provider_->last_page_request.journal->name, u"Основной");
  EXPECT_EQ(journal_page.rows[0].reference.object_kind, u"document");

  // The identity column alone of a document list reads the storage schema and gives bare rows.
  provider_->target = data::ListTarget{u"document", u"50", u"ok", {}, {}};
  request.target.kind = u"document";
  request.target.identifier = u"50";
  request.storage_columns_only = true;
  request.common.fields = {field::LogicalFieldRef::standard_field(13)};
  const ListPage identities = runtime_->read_list_page(request);
  ASSERT_EQ(identities.code, u"ok");
  EXPECT_EQ(provider_->count("storage-schema"), 1);
  EXPECT_TRUE(provider_->last_page_request.journal_membership);
  EXPECT_TRUE(provider_->last_page_request.identity_request);
  EXPECT_TRUE(identities.rows[0].cells.empty());
  request.common.fields.push_back(field::LogicalFieldRef::standard_field(7));
  const ListPage two_columns = runtime_->read_list_page(request);
  EXPECT_EQ(provider_->count("storage-schema"), 1);
  EXPECT_FALSE(provider_->last_page_request.identity_request);
  EXPECT_FALSE(two_columns.rows[0].cells.empty());

  provider_->target = data::ListTarget{u"register", u"5", u"ok", {}, {}};
  EXPECT_EQ(runtime_->read_list_page(request).code, u"target-unsupported");
  provider_->target = data::ListTarget{u"catalog", u"99", u"provider-unavailable", u"нет", {}};
  const ListPage unresolved = runtime_->read_list_page(request);
  EXPECT_EQ(unresolved.code, u"provider-unavailable");
  EXPECT_EQ(unresolved.message, u"нет");
}

TEST_F(RuntimeReads, CandidatesAreCheckedAndTakeTheViewsLeaseWithoutATest) {
  EXPECT_EQ(runtime_->read_document_candidates({}, {}).code, u"unsupported");
  provider_->candidates.answered = true;
  provider_->candidates.code = u"ok";
  provider_->candidates.note = u"batches=1";
  for (int i = 0; i < 20; ++i) {
    const std::u16string storage = u"dbf-id:3" + utf8_to_utf16(std::to_string(i));
    provider_->candidates.candidates.push_back(
        {data::ObjectKey{u"document", u"50", storage, {}}, storage});
  }
  const RuntimeReadView view = runtime_->acquire_read_view();
  provider_->token = u"dbf-provider-session:fake:2";
  const DocumentCandidates all = runtime_->read_document_candidates({}, view);
  EXPECT_TRUE(all.supported && all.identities_checked);
  EXPECT_EQ(all.references.size(), 20u);
  EXPECT_EQ(all.detail, u"batches=1");
  EXPECT_EQ(provider_->last_candidate_lease, view.lease);

  provider_->candidates.candidates.back().identity.metadata_identity.clear();
  const DocumentCandidates spoiled = runtime_->read_document_candidates({}, view);
  EXPECT_EQ(spoiled.code, u"invalid-reference-identity");
  EXPECT_TRUE(spoiled.references.empty());
  EXPECT_FALSE(spoiled.identities_checked);
}

TEST_F(RuntimeReads, ProjectedLinesEndWithTheirNumber) {
  provider_->target = data::ListTarget{u"document", u"50", u"ok", {}, {}};
  provider_->projection.code = u"ok";
  provider_->projection.rows = {{u"dbf-id:31", 1, {text_cell(u"a"), text_cell(u"b")}},
                                {u"dbf-id:31", -2, {text_cell(u"c"), text_cell(u"d")}}};
  const std::vector<field::LogicalFieldRef> fields = {
      field::LogicalFieldRef::attribute_field(u"53"),
      field::LogicalFieldRef::attribute_field(u"54")};
  const ListPage page = runtime_->read_document_line_projection(u"50", fields, {});
  ASSERT_EQ(page.code, u"ok");
  EXPECT_TRUE(page.target.ok);
  EXPECT_EQ(page.columns.size(), 2u);
  ASSERT_EQ(page.rows.size(), 2u);
  ASSERT_EQ(page.rows[1].cells.size(), 3u);
  EXPECT_EQ(page.rows[1].cells[2].field, field::LogicalFieldRef::standard_field(12));
  EXPECT_EQ(page.rows[1].cells[2].value.number, u"-2");
  EXPECT_EQ(page.rows[0].flags, (ListRowFlags{0, 0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_TRUE(page.rows[0].row_reference.is_default());

  provider_->projection.rows[1].values.pop_back();
  EXPECT_EQ(runtime_->read_document_line_projection(u"50", fields, {}).code,
            u"document-line-projection-identity-invalid");
  provider_->projection.rows[1].values.push_back(reference_cell(value::Reference{}));
  const ListPage bad_value = runtime_->read_document_line_projection(u"50", fields, {});
  EXPECT_EQ(bad_value.code, u"document-line-projection-value-invalid");
  EXPECT_TRUE(bad_value.rows.empty());
}

}  // namespace runtime_reads_test
}  // namespace pelmora77::object_runtime
