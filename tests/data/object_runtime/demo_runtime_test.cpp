// The object runtime over the provider of the demo base: goods elements load with their parent,
// change and save with the revision they were read at; a stale revision conflicts; documents load
// with all their lines or a page of them; lists of the goods and of the receipts page through the
// runtime with checked references.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/text/text.h"
#include "core/value/applied/value_date_number.h"
#include "core/value/runtime/context_reference.h"
#include "data/constants/constant_reads.h"
#include "data/constants/constant_value_source.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/session/data_session.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/object_runtime/object_runtime.h"
#include "data/object_runtime/object_state_helpers.h"
#include "platform/child_process.h"
#include "platform/process_info.h"
#include "storage/dbf/dbf_table.h"
#include "storage/transaction/system_failure.h"
#include "tests/data/dbf/demo_base_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::object_runtime {
namespace demo_runtime_test {

using test::wide;

const ObjectMutationContext kDemoContext{u"session", u"user", u"correlation", u"key", 1};

class DemoRuntime : public ::testing::Test {
 protected:
  DemoRuntime() {
    test::write_demo_base_into(dir_.path());
    auto model =
        std::make_shared<application::ApplicationModel>(demo::demo_model(test::demo_description()));
    session_ = data::open_data_session(wide(dir_.path()), model, 1);
    provider_ = session_->create_provider(wide(dir_ / "settings"));
    provider_->session_token();
    runtime_ = make_session_object_runtime(*session_, provider_);
  }

  // The identity bytes of the first live goods row whose ISFOLDER is `folder` ("1" or "2").
  std::string goods_identity(const char* folder) const {
    const database::Table table = database::read_table(dir_ / "SC20.DBF", true);
    const size_t id = *database::find_field_index(table, "ID");
    const size_t flag = *database::find_field_index(table, "ISFOLDER");
    for (const database::Row& row : table.rows) {
      if (!row.deleted && row.values[flag].raw == folder) return row.values[id].raw;
    }
    ADD_FAILURE() << "no goods row with ISFOLDER " << folder;
    return {};
  }

  // A receipt (kind 50) with at least three lines.
  std::string receipt_with_lines() const {
    const database::Table lines = database::read_table(dir_ / "DT50.DBF", true);
    std::map<std::string, int> counts;
    for (const database::Row& row : lines.rows) {
      if (!row.deleted) ++counts[row.values[0].raw];
    }
    for (const auto& [identity, count] : counts) {
      if (count >= 3) return identity;
    }
    ADD_FAILURE() << "no receipt with three lines";
    return {};
  }

  static value::Reference goods(const std::string& identity) {
    return *make_context_reference(value::kind::catalog_reference, u"catalog", u"20",
                                   data::make_dbf_identity(identity), {}, {});
  }
  static value::Reference receipt(const std::string& identity) {
    return *make_context_reference(value::kind::document_reference, u"document", u"50",
                                   data::make_dbf_identity(identity), u"50", {});
  }

  test::TempDir dir_;
  std::shared_ptr<data::DbfApplicationDataSession> session_;
  std::shared_ptr<data::DbfApplicationDataProvider> provider_;
  std::shared_ptr<IObjectRuntime> runtime_;
};

FieldValue* field_of(std::vector<FieldValue>& fields, int32_t number) {
  for (FieldValue& field : fields) {
    if (field.field == field::LogicalFieldRef::standard_field(number)) return &field;
  }
  return nullptr;
}

TEST_F(DemoRuntime, AGoodsElementLoadsChangesSavesAndAStaleRevisionConflicts) {
  const value::Reference element = goods(goods_identity("2"));
  const ObjectState loaded = runtime_->load_catalog_object(element);
  ASSERT_TRUE(loaded.ok) << utf16_to_utf8(loaded.code) << " " << utf16_to_utf8(loaded.message);
  ASSERT_TRUE(loaded.catalog.has_value());
  EXPECT_EQ(loaded.catalog->reference, element);
  EXPECT_FALSE(loaded.catalog->is_group);
  EXPECT_EQ(loaded.catalog->parent.metadata, u"20");
  EXPECT_FALSE(loaded.catalog->parent.empty);  // the demo goods sit in folders
  EXPECT_GE(loaded.revision, 1u);

  ObjectCommand save;
  save.kind = ObjectCommandKind::update;
  save.catalog = loaded.catalog;
  FieldValue* description = field_of(save.catalog->fields, standard_field::description);
  ASSERT_NE(description, nullptr);
  description->value = value::V7Value{};
  description->value.kind = value::kind::string;
  description->value.text = u"Переименованный товар";
  const ObjectState saved = runtime_->execute_object_command(save, kDemoContext);
  ASSERT_TRUE(saved.ok) << utf16_to_utf8(saved.code) << " " << utf16_to_utf8(saved.message);
  EXPECT_TRUE(saved.committed);
  EXPECT_FALSE(saved.storage_may_have_changed);
  EXPECT_NE(saved.revision, loaded.revision);
  ASSERT_TRUE(saved.catalog.has_value());
  const FieldValue* stored = find_field_value(saved.catalog->fields, standard_field::description);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(v7value_text(stored->value), u"Переименованный товар");

  // The same command again still carries the revision it was read at.
  const ObjectState stale = runtime_->execute_object_command(save, kDemoContext);
  EXPECT_FALSE(stale.ok);
  EXPECT_EQ(stale.code, u"revision-conflict");
  EXPECT_FALSE(stale.committed || stale.storage_may_have_changed);
  EXPECT_FALSE(stale.catalog.has_value());

  // A fresh load sees the saved text and its revision.
  const ObjectState again = runtime_->load_catalog_object(element);
  ASSERT_TRUE(again.ok);
  EXPECT_EQ(again.revision, saved.revision);
}

}  // namespace demo_runtime_test
}  // namespace pelmora77::object_runtime

namespace pelmora77::object_runtime {
namespace demo_runtime_test {

// A price set through the element's save is what a constants source that read before the save
// reads after it: the writer tells the process's sources that 1SCONST changed.
TEST_F(DemoRuntime, APeriodicPriceSavedWithItsElementIsReadBackByAnOpenConstantsSource) {
  const value::Reference element = goods("     A   ");
  const application::MetadataParameter* price = nullptr;
  for (const application::MetadataObject& object : session_->model()->objects) {
    for (const application::MetadataParameter& attribute : object.attributes) {
      if (object.name == u"Товары" && attribute.name == u"ЦенаПродажи") price = &attribute;
    }
  }
  ASSERT_NE(price, nullptr);
  constant::DbfConstantValueSource source(wide(dir_.path()));
  const auto price_on = [&](const char16_t* date) {
    return constant::read_constant_value(source, *price, element, date, std::nullopt).value.number;
  };
  const std::u16string march = price_on(u"2026-04-10");

  const ObjectState loaded = runtime_->load_catalog_object(element);
  ASSERT_TRUE(loaded.ok) << utf16_to_utf8(loaded.code);
  ObjectCommand save;
  save.kind = ObjectCommandKind::update;
  save.catalog = loaded.catalog;
  save.catalog->fields.clear();
  PeriodicEntry entry;
  entry.attribute = price->id;
  entry.date = u"2026-04-01";
  entry.value = value::make_number_value(value::Decimal(false, "12345", 2));
  save.catalog->periodic_entries = {entry};
  const ObjectState saved = runtime_->execute_object_command(save, kDemoContext);
  ASSERT_TRUE(saved.ok) << utf16_to_utf8(saved.code) << " " << utf16_to_utf8(saved.message);
  EXPECT_EQ(price_on(u"2026-04-10"), u"123.45");
  EXPECT_EQ(price_on(u"2026-03-31"), march);
}

TEST_F(DemoRuntime, AReceiptLoadsWithAllItsLinesOrOnePage) {
  const value::Reference document = receipt(receipt_with_lines());
  const ObjectState loaded = runtime_->load_document(document);
  ASSERT_TRUE(loaded.ok) << utf16_to_utf8(loaded.code) << " " << utf16_to_utf8(loaded.message);
  ASSERT_TRUE(loaded.document.has_value());
  const DocumentObjectState& part = *loaded.document;
  EXPECT_EQ(part.reference, document);
  ASSERT_GE(part.lines.size(), 3u);
  EXPECT_TRUE(part.lines_complete);
  EXPECT_FALSE(part.has_more_lines);
  EXPECT_EQ(part.line_total, part.lines.size());
  for (size_t i = 0; i < part.lines.size(); ++i) {
    EXPECT_EQ(part.lines[i].line_number, static_cast<int64_t>(i + 1));
    EXPECT_EQ(part.lines[i].reference.object_kind, u"document-line");
    EXPECT_FALSE(part.lines[i].fields.empty());
  }
  // The provider hands the time out as "hh:mm:ss", not in its stored form: no position key.
  EXPECT_TRUE(part.position_key.empty());
  const FieldValue* date = find_field_value(part.fields, standard_field::date);
  ASSERT_NE(date, nullptr);
  EXPECT_EQ(date->value.kind, value::kind::date);
  const FieldValue* time = find_field_value(part.fields, standard_field::time);
  ASSERT_NE(time, nullptr);
  // The date carries the document's time.
  EXPECT_EQ(date->value.date.substr(11), v7value_text(time->value));

  // A page of two lines leaves a cursor; following it reads the rest.
  const ObjectState first = runtime_->read_document_table_page(document, {}, 2, std::nullopt);
  ASSERT_TRUE(first.ok) << utf16_to_utf8(first.code);
  ASSERT_EQ(first.document->lines.size(), 2u);
  EXPECT_TRUE(first.document->has_more_lines);
  EXPECT_FALSE(first.document->lines_complete);
  EXPECT_FALSE(first.document->line_cursor.empty());
  const ObjectState rest =
      runtime_->read_document_table_page(document, first.document->line_cursor, 100, std::nullopt);
  ASSERT_TRUE(rest.ok);
  EXPECT_EQ(rest.document->lines.size(), part.lines.size() - 2);
  EXPECT_FALSE(rest.document->lines_complete);  // it did not start at the first line

  const DocumentHeader header = runtime_->read_document_header(document);
  ASSERT_TRUE(header.ok) << utf16_to_utf8(header.code) << " " << utf16_to_utf8(header.message);
  EXPECT_EQ(header.header->revision, loaded.revision);
}

TEST_F(DemoRuntime, ListsOfGoodsAndReceiptsCarryCheckedReferences) {
  ListPageRequest goods_page;
  goods_page.target.kind = u"catalog";
  goods_page.target.identifier = u"20";
  goods_page.common.set_page_size(50);
  const ListPage page = runtime_->read_list_page(goods_page);
  ASSERT_EQ(page.code, u"ok") << utf16_to_utf8(page.message);
  ASSERT_FALSE(page.rows.empty());
  EXPECT_FALSE(page.columns.empty());
  for (const ListRow& row : page.rows) {
    EXPECT_EQ(row.reference.object_kind, u"catalog");
    EXPECT_EQ(row.row_reference.metadata, u"20");
    ASSERT_TRUE(runtime_->load_catalog_object(row.reference).ok);
  }

  ListPageRequest receipts;
  receipts.target.kind = u"document";
  receipts.target.identifier = u"50";
  receipts.common.set_page_size(10);
  const ListPage documents = runtime_->read_list_page(receipts);
  ASSERT_EQ(documents.code, u"ok") << utf16_to_utf8(documents.message);
  ASSERT_FALSE(documents.rows.empty());
  const ObjectState opened = runtime_->load_document(documents.rows.front().reference);
  EXPECT_TRUE(opened.ok) << utf16_to_utf8(opened.code) << " " << utf16_to_utf8(opened.message);
}

TEST_F(DemoRuntime, AReadViewEndsWithTheFirstWriteAndBelongsToItsRuntime) {
  const value::Reference element = goods(goods_identity("2"));
  const RuntimeReadView view = runtime_->acquire_read_view();
  ASSERT_NE(view.lease_number, 0u);
  EXPECT_TRUE(runtime_->is_read_view_current(view));
  EXPECT_TRUE(runtime_->load_catalog_object_in_read_view(element, view).ok);
  const std::shared_ptr<IObjectRuntime> other = make_session_object_runtime(*session_, provider_);
  const ObjectState foreign = other->load_catalog_object_in_read_view(element, view);
  EXPECT_EQ(foreign.code, u"provider-read-view-stale-or-unavailable");
  EXPECT_TRUE(foreign.message.empty());

  ObjectCommand mark;
  mark.kind = ObjectCommandKind::mark_delete;
  mark.catalog = runtime_->load_catalog_object(element).catalog;
  const ObjectState marked = runtime_->execute_object_command(mark, kDemoContext);
  ASSERT_TRUE(marked.ok) << utf16_to_utf8(marked.code) << " " << utf16_to_utf8(marked.message);
  EXPECT_NE(marked.catalog->flags[object_flag::marked], 0);
  EXPECT_EQ(runtime_->load_catalog_object_in_read_view(element, view).code,
            u"provider-read-view-stale-or-unavailable");
  EXPECT_GT(runtime_->acquire_read_view().lease_number, view.lease_number);
}

// A receipt saved through the runtime is written by the provider's document writer and
// reloaded whole; until that writer is attached the slot reports itself unavailable.
TEST_F(DemoRuntime, AReceiptSavesThroughTheDocumentWriter) {
  const value::Reference document = receipt(receipt_with_lines());
  const ObjectState loaded = runtime_->load_document(document);
  ASSERT_TRUE(loaded.ok);
  ObjectCommand save;
  save.kind = ObjectCommandKind::update;
  save.document = loaded.document;
  const ObjectState saved = runtime_->execute_object_command(save, kDemoContext);
  if (saved.code == data::kSlotUnavailableCode) GTEST_SKIP() << "document writer not attached";
  ASSERT_TRUE(saved.ok) << utf16_to_utf8(saved.code) << " " << utf16_to_utf8(saved.message);
  EXPECT_TRUE(saved.committed);
  ASSERT_TRUE(saved.document.has_value());
  EXPECT_EQ(saved.document->lines.size(), loaded.document->lines.size());
  EXPECT_TRUE(saved.document->lines_complete);
  // The revision read before the save is stale now.
  EXPECT_EQ(runtime_->execute_object_command(save, kDemoContext).code, u"revision-conflict");
}

// Posting is answered by the document writer; until it is attached the slot reports itself
// unavailable and the test says so instead of passing.
TEST_F(DemoRuntime, PostingAReceiptIsAnsweredClosed) {
  const ObjectState loaded = runtime_->load_document(receipt(receipt_with_lines()));
  ASSERT_TRUE(loaded.ok);
  ObjectCommand post;
  post.kind = ObjectCommandKind::post;
  post.document = loaded.document;
  const ObjectState posted = runtime_->execute_object_command(post, kDemoContext);
  if (posted.code == data::kSlotUnavailableCode) GTEST_SKIP() << "document writer not attached";
  EXPECT_FALSE(posted.ok);
  EXPECT_EQ(posted.code, u"Закрыто");
  EXPECT_EQ(posted.message, u"Закрыто");
  EXPECT_FALSE(posted.committed || posted.storage_may_have_changed);
}

// Posting parameters travel with a post to the writer, which still answers post and unpost
// "Закрыто" and writes nothing.
TEST_F(DemoRuntime, PostingParametersDoNotOpenPosting) {
  const ObjectState loaded = runtime_->load_document(receipt(receipt_with_lines()));
  ASSERT_TRUE(loaded.ok);
  ObjectCommand post;
  post.kind = ObjectCommandKind::post;
  post.document = loaded.document;
  post.posting = PostingInvocation{1, module::RuntimeValue::from_boolean(true)};
  const ObjectState posted = runtime_->execute_object_command(post, kDemoContext);
  EXPECT_EQ(posted.code, u"Закрыто");
  EXPECT_FALSE(posted.ok || posted.committed || posted.storage_may_have_changed);
  ObjectCommand unpost = post;
  unpost.kind = ObjectCommandKind::unpost;
  unpost.posting.reset();
  const ObjectState unposted = runtime_->execute_object_command(unpost, kDemoContext);
  EXPECT_EQ(unposted.code, u"Закрыто");
  EXPECT_EQ(unposted.message, u"Закрыто");
  EXPECT_FALSE(unposted.ok || unposted.committed);
  // Nothing was written: the revision the card read still saves.
  ObjectCommand save = post;
  save.kind = ObjectCommandKind::update;
  save.posting.reset();
  const ObjectState saved = runtime_->execute_object_command(save, kDemoContext);
  EXPECT_TRUE(saved.ok) << utf16_to_utf8(saved.code) << " " << utf16_to_utf8(saved.message);
}

}  // namespace demo_runtime_test
}  // namespace pelmora77::object_runtime

namespace pelmora77::object_runtime {
namespace demo_runtime_test {

std::u16string race_helper_path() {
  const std::filesystem::path self = database::to_fs_path(platform::current_executable_path());
#ifdef _WIN32
  return wide(self.parent_path() / "data_runtime_race_helper.exe");
#else
  return wide(self.parent_path() / "data_runtime_race_helper");
#endif
}

// Two processes load the same element, wait until both have it, then save it: one save is
// stored and the other is refused as a conflict, and the element holds the winner's text.
TEST_F(DemoRuntime, TwoProcessesRacingOnOneElementEndWithOneWriteAndOneConflict) {
  const std::string identity = goods_identity("2");
  const std::u16string storage = data::make_dbf_identity(identity);
  const std::filesystem::path description =
      test::source_folder().parent_path() / "tools" / "demo_base" / "data" / "demo_base.txt";
  const std::filesystem::path go = dir_ / "go";
  platform::ChildProcess children[2];
  const char16_t* texts[2] = {u"first", u"second"};
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(children[i].start(
        race_helper_path(), {u"save", wide(dir_.path()), wide(description), storage, texts[i],
                             wide(dir_ / (std::string("ready-") + std::to_string(i))), wide(go)}));
  }
  for (int wait = 0; wait < 6000; ++wait) {
    if (std::filesystem::exists(dir_ / "ready-0") && std::filesystem::exists(dir_ / "ready-1")) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(std::filesystem::exists(dir_ / "ready-0") &&
              std::filesystem::exists(dir_ / "ready-1"));
  std::ofstream(go) << "go";
  std::vector<uint32_t> codes;
  for (platform::ChildProcess& child : children) {
    const std::optional<uint32_t> code = child.wait(120000);
    ASSERT_TRUE(code.has_value()) << "helper did not finish";
    codes.push_back(*code);
  }
  const std::vector<uint32_t> by_helper = codes;
  std::sort(codes.begin(), codes.end());
  // Exactly one write and one conflict: never two writes (one would be lost), never two
  // conflicts (a stored write answered as refused), never another failure.
  const auto answers = [&] {
    std::string all;
    for (int i = 0; i < 2; ++i) {
      const std::filesystem::path log = dir_ / (std::string("ready-") + std::to_string(i) + ".log");
      all += "\nhelper " + std::to_string(i) + " answered:\n" +
             (std::filesystem::exists(log) ? test::read_file(log) : std::string("nothing"));
    }
    return all;
  };
  ASSERT_EQ(codes, (std::vector<uint32_t>{0, 2})) << codes[0] << " " << codes[1] << answers();

  provider_->reset_caches();
  const ObjectState stored = runtime_->load_catalog_object(goods(identity));
  ASSERT_TRUE(stored.ok);
  const std::u16string text =
      v7value_text(find_field_value(stored.catalog->fields, standard_field::description)->value);
  EXPECT_EQ(text, texts[by_helper[0] == 0 ? 0 : 1]) << "the stored text is the written one";
}

}  // namespace demo_runtime_test
}  // namespace pelmora77::object_runtime
