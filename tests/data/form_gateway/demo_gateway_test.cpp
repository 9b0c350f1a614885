// The form gateway over the object runtime of the demo base: the card and list operations with
// their answers (posting and unposting answer "Закрыто"), the refusals of rights (the storekeeper
// may not write sales), of form data and of a stale revision; a card edited through typed field
// input, saved and read back; a copy built unsaved and saved as a new element with a new code.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/text/cp1251.h"
#include "core/text/text.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/session/data_session.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/form_gateway/form_field_values.h"
#include "data/form_gateway/form_gateway.h"
#include "data/form_gateway/gateway_rights.h"
#include "data/object_runtime/object_runtime.h"
#include "data/object_runtime/object_state_helpers.h"
#include "metadata/rights/rights_definition.h"
#include "storage/dbf/dbf_table.h"
#include "tests/data/dbf/demo_base_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::application {
namespace demo_gateway_test {

using test::wide;
namespace sf = object_runtime::standard_field;

const FieldEntry* entry_of(const std::vector<FieldEntry>& fields, const field::LogicalFieldRef& f) {
  for (const FieldEntry& entry : fields) {
    if (entry.field == f) return &entry;
  }
  return nullptr;
}

field::LogicalFieldRef standard(int32_t number) {
  return field::LogicalFieldRef::standard_field(number);
}
field::LogicalFieldRef attribute(const char16_t* id) {
  return field::LogicalFieldRef::attribute_field(id);
}

ObjectSessionRecord new_goods() {
  ObjectSessionRecord record;
  record.object_kind = u"catalog";
  record.metadata_id = u"20";
  return record;
}

class DemoGateway : public ::testing::Test {
 protected:
  DemoGateway() {
    test::write_demo_base_into(dir_.path());
    model_ = std::make_shared<ApplicationModel>(demo::demo_model(test::demo_description()));
    session_ = data::open_data_session(wide(dir_.path()), model_, 1);
    provider_ = session_->create_provider(wide(dir_ / "settings"));
    provider_->session_token();
    runtime_ = object_runtime::make_session_object_runtime(*session_, provider_);
    admin_ = make_form_gateway(runtime_, ObjectRightsTable{{}, all_object_rights()});
  }

  // The storekeeper's gateway: the demo base's own rights profile over its model.
  std::shared_ptr<FormGateway> storekeeper() const {
    const std::vector<uint8_t> bytes =
        test::file_bytes(test::source_folder().parent_path() / "tools" / "demo_base" / "Src" /
                         std::filesystem::path(std::u16string(u"Права")) /
                         std::filesystem::path(std::u16string(u"Кладовщик.txt")));
    const ParsedRightsProfile profile =
        parse_rights_profile(text::decode_cp1251(test::text(bytes)), u"Права/Кладовщик.txt");
    EXPECT_TRUE(profile.ok) << utf16_to_utf8(profile.error);
    const RightsDefinition definition =
        build_rights_definition(profile, u"Кладовщик", u"Права/Кладовщик.txt", *model_);
    return make_form_gateway(
        runtime_, build_object_rights_table(
                      *model_,
                      [&definition](const std::u16string& kind, const std::u16string& id) {
                        return rights_in_definition(definition, kind, id);
                      },
                      ObjectRights{}));
  }

  // The identities of the live rows of a table (its first column) whose column `column` holds
  // `value` (every live row without a value).
  std::vector<std::u16string> identities(const char* table, const char* column = nullptr,
                                         const char* value = nullptr) const {
    const database::Table rows = database::read_table(dir_ / table, true);
    std::vector<std::u16string> found;
    for (const database::Row& row : rows.rows) {
      if (row.deleted) continue;
      if (value != nullptr && row.values[*database::find_field_index(rows, column)].raw != value) {
        continue;
      }
      found.push_back(data::make_dbf_identity(row.values[0].raw));
    }
    return found;
  }
  std::u16string first_identity(const char* table, const char* column = nullptr,
                                const char* value = nullptr) const {
    const std::vector<std::u16string> found = identities(table, column, value);
    if (found.empty()) ADD_FAILURE() << "no row in " << table;
    return found.empty() ? std::u16string() : found.front();
  }

  FormOperationRequest request(const ObjectSessionRecord& card, std::u16string operation) {
    FormOperationRequest r;
    r.object_kind = card.object_kind;
    r.metadata_id = card.metadata_id;
    r.storage_id = card.storage_id;
    r.document_type_id = card.document_type_id;
    r.operation = std::move(operation);
    r.revision = card.revision;
    r.request_sequence = ++sequence_;
    r.context.session = u"session";
    r.context.principal = u"Администратор";
    r.context.correlation = u"correlation";
    r.context.idempotency_key = u"key-" + object_runtime::pad_decimal(sequence_, 0);
    r.context.request_sequence = sequence_;
    return r;
  }

  test::TempDir dir_;
  std::shared_ptr<ApplicationModel> model_;
  std::shared_ptr<data::DbfApplicationDataSession> session_;
  std::shared_ptr<data::DbfApplicationDataProvider> provider_;
  std::shared_ptr<object_runtime::IObjectRuntime> runtime_;
  std::shared_ptr<FormGateway> admin_;
  uint64_t sequence_ = 0;
};

#define EXPECT_DONE(result)                                              \
  EXPECT_TRUE((result).ok) << utf16_to_utf8((result).record.code) << " " \
                           << utf16_to_utf8((result).message);           \
  EXPECT_EQ((result).message, u"Объект записан")

TEST_F(DemoGateway, CatalogOperationsWriteAndAStaleRevisionConflicts) {
  const std::u16string element = first_identity("SC20.DBF", "ISFOLDER", "2");
  ObjectSessionRecord card = admin_->load_card({u"catalog", u"20", element, {}});
  ASSERT_EQ(card.code, u"ok") << utf16_to_utf8(card.message);
  EXPECT_TRUE(card.operations.at(u"object.save"));

  FormOperationRequest save = request(card, u"object.save");
  save.fields = {{standard(sf::description), {}}};
  save.fields[0].value.kind = value::kind::string;
  save.fields[0].value.text = u"Гвозди строительные";
  const FormOperationResult saved = admin_->execute_operation(save);
  EXPECT_DONE(saved);
  EXPECT_TRUE(saved.committed);
  EXPECT_NE(saved.revision, card.revision);
  EXPECT_EQ(saved.storage_id, element);
  ASSERT_NE(entry_of(saved.record.fields, standard(sf::description)), nullptr);
  EXPECT_EQ(v7value_text(entry_of(saved.record.fields, standard(sf::description))->value),
            u"Гвозди строительные");

  // The same form again still carries the revision it read: refused, nothing written.
  save.request_sequence = ++sequence_;
  save.context.idempotency_key = u"stale";
  save.context.request_sequence = sequence_;
  const FormOperationResult stale = admin_->execute_operation(save);
  EXPECT_FALSE(stale.ok);
  EXPECT_EQ(stale.record.code, u"revision-conflict");
  EXPECT_FALSE(stale.record.message.empty());
  EXPECT_EQ(stale.message, stale.record.message);
  EXPECT_FALSE(stale.committed);

  card = saved.record;
  const FormOperationResult marked =
      admin_->execute_operation(request(card, u"object.mark_delete"));
  EXPECT_DONE(marked);
  EXPECT_TRUE(marked.record.status.marked);
  const FormOperationResult unmarked =
      admin_->execute_operation(request(marked.record, u"object.unmark_delete"));
  EXPECT_DONE(unmarked);
  EXPECT_FALSE(unmarked.record.status.marked);
  const FormOperationResult toggled =
      admin_->execute_operation(request(unmarked.record, u"object.toggle_delete_mark"));
  EXPECT_DONE(toggled);
  EXPECT_TRUE(toggled.record.status.marked);

  FormOperationRequest group = request(new_goods(), u"catalog.create_group");
  group.fields = {{standard(sf::description), {}}};
  group.fields[0].value.kind = value::kind::string;
  group.fields[0].value.text = u"Новая группа";
  const FormOperationResult created_group = admin_->execute_operation(group);
  EXPECT_DONE(created_group);
  EXPECT_TRUE(created_group.record.status.is_group);
  EXPECT_FALSE(created_group.storage_id.empty());

  // Physical deletion needs the confirmation, then removes the new group.
  FormOperationRequest remove = request(created_group.record, u"object.delete");
  EXPECT_EQ(admin_->execute_operation(remove).record.code, u"maintenance-confirmation-required");
  remove.confirmed = true;
  const FormOperationResult removed = admin_->execute_operation(remove);
  EXPECT_TRUE(removed.ok) << utf16_to_utf8(removed.record.code) << " "
                          << utf16_to_utf8(removed.message);
  EXPECT_NE(admin_->load_card({u"catalog", u"20", created_group.storage_id, {}}).code, u"ok");
}

TEST_F(DemoGateway, DocumentOperationsAnswerAndTheStorekeeperMayNotWriteSales) {
  const std::u16string receipt = first_identity("DH50.DBF");
  const ObjectSessionRecord card = admin_->load_card({u"document", u"50", receipt, {}});
  ASSERT_EQ(card.code, u"ok") << utf16_to_utf8(card.message);
  ASSERT_FALSE(card.rows.empty());
  EXPECT_TRUE(card.lines_complete);

  const FormOperationResult saved = admin_->execute_operation(request(card, u"document.save"));
  EXPECT_DONE(saved);
  const ObjectSessionRecord current = admin_->load_card({u"document", u"50", receipt, {}});
  ASSERT_EQ(current.code, u"ok");
  EXPECT_EQ(current.revision, saved.revision);

  for (const char16_t* operation : {u"document.post", u"document.unpost"}) {
    const FormOperationResult closed = admin_->execute_operation(request(current, operation));
    EXPECT_FALSE(closed.ok) << utf16_to_utf8(operation);
    EXPECT_EQ(closed.record.code, u"Закрыто") << utf16_to_utf8(operation);
    EXPECT_EQ(closed.message, u"Закрыто") << utf16_to_utf8(operation);
    EXPECT_FALSE(closed.committed);
  }
  const FormOperationResult toggled =
      admin_->execute_operation(request(current, u"document.toggle_postings"));
  // The writer's answer is handed on as it is (the demo base keeps no operations table yet);
  // whatever it answers, a refusal stored nothing.
  if (!toggled.ok) {
    EXPECT_FALSE(toggled.record.code.empty());
    EXPECT_EQ(toggled.message, toggled.record.message);
    EXPECT_FALSE(toggled.committed);
  }

  const ObjectSessionRecord fresh = admin_->load_card({u"document", u"50", receipt, {}});
  const FormOperationResult marked =
      admin_->execute_operation(request(fresh, u"document.mark_delete"));
  EXPECT_DONE(marked);
  EXPECT_TRUE(marked.record.status.marked);
  const FormOperationResult unmarked =
      admin_->execute_operation(request(marked.record, u"object.toggle_delete_mark"));
  EXPECT_DONE(unmarked);
  EXPECT_FALSE(unmarked.record.status.marked);

  // Form data with a post is refused before anything is asked of the writer.
  FormOperationRequest post = request(unmarked.record, u"document.post");
  post.fields = unmarked.record.fields;
  const FormOperationResult refused = admin_->execute_operation(post);
  EXPECT_EQ(refused.record.code, u"document-posting-payload-forbidden");
  EXPECT_EQ(refused.message,
            u"Проведение выполняется только по сохранённому документу и не принимает данные "
            u"формы");

  // The storekeeper reads and enters receipts but may not write (or even open) sales.
  const std::shared_ptr<FormGateway> keeper = storekeeper();
  const std::u16string sale = first_identity("DH60.DBF");
  const ObjectSessionRecord sale_card = admin_->load_card({u"document", u"60", sale, {}});
  ASSERT_EQ(sale_card.code, u"ok");
  const FormOperationResult denied =
      keeper->execute_operation(request(sale_card, u"document.save"));
  EXPECT_FALSE(denied.ok);
  EXPECT_EQ(denied.record.code, u"access-denied");
  EXPECT_EQ(denied.message, u"операция запрещена профилем прав");
  EXPECT_EQ(keeper->load_card({u"document", u"60", sale, {}}).code, u"access-denied");
  EXPECT_EQ(admin_->load_card({u"document", u"60", sale, {}}).revision, sale_card.revision);
  const ObjectSessionRecord keeper_receipt = keeper->load_card({u"document", u"50", receipt, {}});
  ASSERT_EQ(keeper_receipt.code, u"ok");
  EXPECT_TRUE(keeper_receipt.operations.at(u"document.copy"));
}

// A goods card edited as a user types (text and number as text, the folder as a reference value),
// saved and read back; a receipt's date and a line quantity typed, its warehouse set as a value.
TEST_F(DemoGateway, ACardEditedThroughFieldInputSavesAndReadsBack) {
  const std::u16string element = first_identity("SC20.DBF", "ISFOLDER", "2");
  ObjectSessionRecord card = admin_->load_card({u"catalog", u"20", element, {}});
  ASSERT_EQ(card.code, u"ok");
  const FieldEntry* description = entry_of(card.fields, standard(sf::description));
  const FieldEntry* price = entry_of(card.fields, attribute(u"21"));
  const FieldEntry* parent = entry_of(card.fields, standard(sf::parent));
  ASSERT_TRUE(description && price && parent);
  const FormScalarInput typed_description =
      parse_form_scalar_input(*description, u"Саморез по дереву", 50, -1);
  const FormScalarInput typed_price = parse_form_scalar_input(*price, u"123,45", 10, 2);
  ASSERT_TRUE(typed_description.ok && typed_price.ok) << typed_description.code << typed_price.code;
  EXPECT_EQ(parse_form_scalar_input(*price, u"1,234", 10, 2).code,
            "form-number-precision-exceeded");
  EXPECT_EQ(parse_form_scalar_input(*parent, u"x", 0, -1).code, "form-scalar-kind-not-editable");

  // Another folder, as the choice form hands it back: a reference value.
  FormListRequest folders;
  folders.kind = u"catalog";
  folders.identifier = u"20";
  folders.common.set_page_size(300);
  const ObjectSessionRecord page = admin_->read_list_page(folders);
  ASSERT_EQ(page.code, u"ok") << utf16_to_utf8(page.message);
  const RowEntry* other_folder = nullptr;
  for (const RowEntry& row : page.rows) {
    if (row.status.is_group && row.storage_id != parent->value.reference.storage) {
      other_folder = &row;
      break;
    }
  }
  ASSERT_NE(other_folder, nullptr);
  FieldEntry new_parent = *parent;
  new_parent.value.reference.storage = other_folder->storage_id;
  new_parent.value.reference.empty = false;
  new_parent.value.reference.identity_mode = value::identity_mode::storage;
  new_parent.value.presentation = {};

  FormOperationRequest save = request(card, u"object.save");
  save.fields = {
      {description->field, typed_description.typed}, {price->field, typed_price.typed}, new_parent};
  const FormOperationResult saved = admin_->execute_operation(save);
  EXPECT_DONE(saved);
  const ObjectSessionRecord back = admin_->load_card({u"catalog", u"20", element, {}});
  ASSERT_EQ(back.code, u"ok");
  EXPECT_EQ(back.revision, saved.revision);
  EXPECT_EQ(v7value_text(entry_of(back.fields, standard(sf::description))->value),
            u"Саморез по дереву");
  EXPECT_EQ(entry_of(back.fields, attribute(u"21"))->value.number, u"123.45");
  EXPECT_EQ(entry_of(back.fields, standard(sf::parent))->value.reference.storage,
            other_folder->storage_id);
  const module::RuntimeValue as_language =
      form_field_to_value(*entry_of(back.fields, attribute(u"21")));
  EXPECT_EQ(as_language.value_kind(), value::kind::number);

  // A receipt: the date retyped (the time kept), a line's quantity typed, the warehouse set.
  const std::u16string receipt = first_identity("DH50.DBF");
  const ObjectSessionRecord document = admin_->load_card({u"document", u"50", receipt, {}});
  ASSERT_EQ(document.code, u"ok");
  const FieldEntry* date = entry_of(document.fields, standard(sf::date));
  const FieldEntry* warehouse = entry_of(document.fields, attribute(u"52"));
  ASSERT_TRUE(date && warehouse);
  // Retyping the same day keeps the time; another day starts at midnight.
  const std::u16string day = date->value.date.substr(8, 2) + u"." + date->value.date.substr(5, 2) +
                             u"." + date->value.date.substr(0, 4);
  EXPECT_EQ(parse_form_scalar_input(*date, day, 0, -1).typed.date, date->value.date);
  const FormScalarInput typed_date = parse_form_scalar_input(*date, u"17.03.2024", 0, -1);
  ASSERT_TRUE(typed_date.ok) << typed_date.code;
  EXPECT_EQ(typed_date.typed.date, u"2024-03-17 00:00:00");
  FieldEntry new_warehouse = *warehouse;
  for (const std::u16string& store : identities("SC40.DBF")) {
    if (store != warehouse->value.reference.storage) new_warehouse.value.reference.storage = store;
  }
  ASSERT_NE(new_warehouse.value.reference.storage, warehouse->value.reference.storage);
  new_warehouse.value.reference.empty = false;
  new_warehouse.value.reference.identity_mode = value::identity_mode::storage;
  new_warehouse.value.presentation = {};
  std::vector<RowEntry> lines = document.rows;
  FieldEntry* quantity = nullptr;
  for (FieldEntry& entry : lines[0].fields) {
    if (entry.field == attribute(u"54")) quantity = &entry;
  }
  ASSERT_NE(quantity, nullptr);
  const FormScalarInput typed_quantity = parse_form_scalar_input(*quantity, u"2,5", 10, 3);
  ASSERT_TRUE(typed_quantity.ok) << typed_quantity.code;
  quantity->value = typed_quantity.typed;

  FormOperationRequest document_save = request(document, u"document.save");
  document_save.fields = {{date->field, typed_date.typed}, new_warehouse};
  document_save.lines = lines;
  document_save.lines_complete = true;
  const FormOperationResult document_saved = admin_->execute_operation(document_save);
  EXPECT_DONE(document_saved);
  const ObjectSessionRecord document_back = admin_->load_card({u"document", u"50", receipt, {}});
  ASSERT_EQ(document_back.code, u"ok");
  EXPECT_EQ(entry_of(document_back.fields, standard(sf::date))->value.date.substr(0, 10),
            u"2024-03-17");
  EXPECT_EQ(entry_of(document_back.fields, attribute(u"52"))->value.reference.storage,
            new_warehouse.value.reference.storage);
  ASSERT_EQ(document_back.rows.size(), document.rows.size());
  EXPECT_EQ(entry_of(document_back.rows[0].fields, attribute(u"54"))->value.number, u"2.500");
}

// A copy is built unsaved, then created as a new element that gets a code of its own.
TEST_F(DemoGateway, ACopySavesAsANewElementWithANewCode) {
  const std::u16string element = first_identity("SC20.DBF", "ISFOLDER", "2");
  const ObjectSessionRecord card = admin_->load_card({u"catalog", u"20", element, {}});
  ASSERT_EQ(card.code, u"ok");
  const FormOperationResult copy = admin_->execute_operation(request(card, u"object.copy"));
  ASSERT_TRUE(copy.ok) << utf16_to_utf8(copy.message);
  EXPECT_EQ(copy.message, u"Создана несохранённая копия");
  EXPECT_FALSE(copy.committed);
  EXPECT_TRUE(copy.record.storage_id.empty());
  EXPECT_EQ(admin_->load_card({u"catalog", u"20", element, {}}).revision, card.revision);

  FormOperationRequest create = request(copy.record, u"catalog.create");
  create.fields = copy.record.fields;
  const FormOperationResult created = admin_->execute_operation(create);
  EXPECT_DONE(created);
  ASSERT_FALSE(created.storage_id.empty());
  EXPECT_NE(created.storage_id, element);
  const ObjectSessionRecord stored = admin_->load_card({u"catalog", u"20", created.storage_id, {}});
  ASSERT_EQ(stored.code, u"ok");
  const std::u16string old_code = v7value_text(entry_of(card.fields, standard(sf::code))->value);
  const std::u16string new_code = v7value_text(entry_of(stored.fields, standard(sf::code))->value);
  EXPECT_FALSE(new_code.empty());
  EXPECT_NE(new_code, old_code);
  EXPECT_EQ(v7value_text(entry_of(stored.fields, standard(sf::description))->value),
            v7value_text(entry_of(card.fields, standard(sf::description))->value));
  EXPECT_EQ(entry_of(stored.fields, standard(sf::parent))->value.reference.storage,
            entry_of(card.fields, standard(sf::parent))->value.reference.storage);
}

}  // namespace demo_gateway_test
}  // namespace pelmora77::application
