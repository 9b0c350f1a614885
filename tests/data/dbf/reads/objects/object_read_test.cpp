// Object and document reads through the provider on the demo base: a catalog element with its
// long text and revision, a document header with its journal row, a window of its lines compared
// with what python3-dbf reads from the same table, the journal form of a key, the identity and
// IDLINE seeks with no fallback, and the refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "core/text/text.h"
#include "core/value/runtime/context_reference.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/reads/objects/native_readback.h"
#include "data/dbf/reads/objects/object_read.h"
#include "data/dbf/reads/objects/object_system_row.h"
#include "data/dbf/session/data_session.h"
#include "data/dbf/values/dbf_identity.h"
#include "metadata/rights/session_access.h"
#include "storage/dbf/dbf_field_text.h"
#include "storage/transaction/system_failure.h"
#include "tests/data/dbf/demo_base_fixture.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace object_read_test {

using test::error_of;
using test::wide;

std::string cell_text(const std::u16string& text) {
  std::u16string trimmed = text;
  while (!trimmed.empty() && trimmed.back() == u' ') trimmed.pop_back();
  while (!trimmed.empty() && trimmed.front() == u' ') trimmed.erase(trimmed.begin());
  return utf16_to_utf8(trimmed);
}

std::string command_output(const std::string& command, const std::filesystem::path& folder) {
  const std::filesystem::path out = folder / "tool-output.txt";
  const int status = std::system((command + " > '" + out.string() + "' 2>&1").c_str());
  std::string text = test::read_file(out);
  std::filesystem::remove(out);
  EXPECT_EQ(status, 0) << command << "\n" << text;
  return text;
}

class ObjectReads : public ::testing::Test {
 protected:
  ObjectReads() {
    test::write_demo_base_into(dir_.path());
    auto model =
        std::make_shared<application::ApplicationModel>(demo::demo_model(test::demo_description()));
    session_ = open_data_session(wide(dir_.path()), model, 1);
    provider_ = session_->create_provider(wide(dir_ / "settings"));
  }

  // The identity of the table's row `index` (0-based, in file order).
  std::string row_identity(const char* table, const char* column, size_t index) const {
    const database::Table rows = database::read_table(dir_ / table, true);
    const int32_t at = static_cast<int32_t>(database::require_field_index(rows.fields, column));
    return rows.rows.at(index).values[static_cast<size_t>(at)].raw;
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

  static DocumentReadRequest receipt_request(const std::string& identity) {
    DocumentReadRequest request;
    request.key = ObjectKey{u"document", u"50", make_dbf_identity(identity), {}};
    for (const char16_t* id : {u"53", u"54", u"55", u"56"}) {
      request.line_fields.push_back(field::LogicalFieldRef::attribute_field(id));
    }
    return request;
  }

  test::TempDir dir_;
  std::shared_ptr<DbfApplicationDataSession> session_;
  std::shared_ptr<DbfApplicationDataProvider> provider_;
};

// The diagnostic without its presentation's elapsed time, which differs between two reads.
std::u16string without_elapsed(std::u16string diagnostic) {
  const size_t at = diagnostic.find(u";elapsed-ms=");
  if (at == std::u16string::npos) return diagnostic;
  const size_t end = diagnostic.find(u';', at + 1);
  diagnostic.erase(at, end == std::u16string::npos ? std::u16string::npos : end - at);
  return diagnostic;
}

const FieldValue* value_of(const ObjectRecord& record, const field::LogicalFieldRef& ref) {
  for (size_t i = 0; i < record.fields.size() && i < record.values.size(); ++i) {
    if (record.fields[i].field == ref) return &record.values[i];
  }
  return nullptr;
}

TEST_F(ObjectReads, ACatalogElementComesWithItsRevisionAndLongTextThroughTheIdentityTag) {
  // Row 6 of the goods is an element whose comment lives in 1SBLOB.
  const ObjectKey key{u"catalog", u"20", make_dbf_identity(row_identity("SC20.DBF", "ID", 6)), {}};
  provider_->session_token();  // the settings folder made by the fixture moves the storage once
  const ObjectRecord record = provider_->read_object(key);
  ASSERT_EQ(record.code, u"ok") << utf16_to_utf8(record.message);
  EXPECT_GE(record.revision, 1u);
  EXPECT_FALSE(record.journal_flag.has_value());
  const FieldValue* comment = value_of(record, field::LogicalFieldRef::attribute_field(u"24"));
  ASSERT_NE(comment, nullptr);
  EXPECT_EQ(utf16_to_utf8(comment->display),
            "Комментарий 7: поставка по договору, хранить в сухом месте");
  const FieldValue* code = value_of(record, field::LogicalFieldRef::standard_field(1));
  ASSERT_NE(code, nullptr);
  EXPECT_FALSE(code->display.empty());
  // No fallback: the identity tag found the row and exactly one row was read.
  EXPECT_NE(record.diagnostic.find(u";seek=cdx-identity;seek-tag=ID;seek-nodes="),
            std::u16string::npos)
      << utf16_to_utf8(record.diagnostic);
  EXPECT_NE(record.diagnostic.find(u";scanned-rows=1"), std::u16string::npos);
  EXPECT_EQ(record.diagnostic.find(u"seek=dbf-equality"), std::u16string::npos);

  const ObjectRecord again = provider_->read_object(key);
  EXPECT_EQ(again.diagnostic, record.diagnostic + u";record-cache=hit");
  EXPECT_EQ(again.revision, record.revision);
  provider_->reset_caches();
  EXPECT_EQ(without_elapsed(provider_->read_object(key).diagnostic),
            without_elapsed(record.diagnostic));
  // The card is presented: its parent is the folder's description with a typed value, and the
  // statistics follow the seek.
  const FieldValue* parent = value_of(record, field::LogicalFieldRef::standard_field(3));
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(parent->value.kind, value::kind::catalog_reference);
  EXPECT_EQ(parent->identity.rfind(u"dbf-id:", 0), 0u);
  EXPECT_FALSE(parent->display.empty());
  EXPECT_NE(record.diagnostic.find(u";presentation;rows=" +
                                   utf8_to_utf16(std::to_string(record.values.size())) + u";"),
            std::u16string::npos)
      << utf16_to_utf8(record.diagnostic);
}

TEST_F(ObjectReads, ADocumentHeaderCarriesItsJournalRowAndTheJournalKeyReadsTheSame) {
  const std::string identity = receipt_with_lines();
  const ObjectKey key{u"document", u"50", make_dbf_identity(identity), {}};
  const ObjectRecord record = provider_->read_object(key);
  ASSERT_EQ(record.code, u"ok") << utf16_to_utf8(record.message);
  EXPECT_GE(record.revision, 1u);
  EXPECT_TRUE(record.journal_flag.has_value());
  EXPECT_NE(value_of(record, field::LogicalFieldRef::standard_field(8)), nullptr);  // DATE
  EXPECT_NE(value_of(record, field::LogicalFieldRef::standard_field(7)), nullptr);  // DOCNO
  EXPECT_NE(record.diagnostic.find(u";journal-seek=cdx-identity;seek=cdx-identity"),
            std::u16string::npos)
      << utf16_to_utf8(record.diagnostic);

  provider_->reset_caches();
  const ObjectRecord through_journal =
      provider_->read_object(ObjectKey{u"journal", u"", key.object_identity, {}});
  ASSERT_EQ(through_journal.code, u"ok");
  EXPECT_EQ(through_journal.key.metadata_identity, u"50");
  EXPECT_EQ(through_journal.revision, record.revision);
  EXPECT_EQ(without_elapsed(through_journal.diagnostic), without_elapsed(record.diagnostic));
  // The counterparty of the header is presented by its description.
  const FieldValue* partner = value_of(record, field::LogicalFieldRef::attribute_field(u"51"));
  ASSERT_NE(partner, nullptr);
  EXPECT_EQ(partner->value.kind, value::kind::catalog_reference);
  EXPECT_TRUE(partner->value.presentation.resolved);
  EXPECT_FALSE(partner->display.empty());
  EXPECT_EQ(through_journal.values.size(), record.values.size());
}

TEST_F(ObjectReads, RefusalsCarryTheKeyAndNothingElse) {
  struct Case {
    ObjectKey key;
    const char16_t* code;
    const char16_t* message;
  };
  const Case cases[] = {
      {{u"catalog", u"20", u"record:99999", {}}, u"catalog-item-not-found", u"строка отсутствует"},
      {{u"catalog", u"20", u"not-an-identity", {}},
       u"catalog-item-not-found",
       u"строка отсутствует"},
      {{u"catalog", u"20", u"dbf-id:2020202020202020FF", {}},
       u"catalog-item-not-found",
       u"строка отсутствует"},
      {{u"document", u"50", u"record:99999", {}}, u"provider-unavailable", u"строка отсутствует"},
      {{u"catalog", u"999", u"record:0", {}},
       u"provider-unavailable",
       u"физическое хранилище объекта не подтверждено"},
      {{u"register", u"20", u"record:0", {}},
       u"provider-unavailable",
       u"физическое хранилище объекта не подтверждено"},
      {{u"journal", u"", u"dbf-id:2020202020202020FF", {}},
       u"provider-unavailable",
       u"строка журнала не найдена"},
  };
  for (const Case& c : cases) {
    const ObjectRecord record = provider_->read_object(c.key);
    SCOPED_TRACE(utf16_to_utf8(c.key.kind + u" " + c.key.object_identity));
    EXPECT_EQ(record.code, c.code);
    EXPECT_EQ(record.message, c.message);
    EXPECT_EQ(record.key.object_identity, c.key.object_identity);
    EXPECT_TRUE(record.fields.empty());
    EXPECT_EQ(record.revision, 0u);
  }
  // A stale read view is refused before the read.
  auto lease = provider_->acquire_read_view();
  provider_->count_committed_write();
  EXPECT_EQ(provider_->read_object_in_read_view({u"catalog", u"20", u"record:0", {}}, lease).code,
            u"provider-read-view-stale-or-unavailable");
}

TEST_F(ObjectReads, ALineWindowIsWhatPython3DbfReadsFromTheSameTable) {
  const std::string identity = receipt_with_lines();
  DocumentReadRequest request = receipt_request(identity);
  const DocumentRead whole = provider_->read_document_header_fields(request);
  ASSERT_EQ(whole.code, u"ok") << utf16_to_utf8(whole.message);
  EXPECT_EQ(whole.header.code, u"ok");
  EXPECT_EQ(whole.revision, whole.header.revision);
  EXPECT_EQ(whole.line_schema.code, u"ok");
  ASSERT_GE(whole.lines.rows.size(), 3u);
  EXPECT_EQ(whole.lines.total, whole.lines.rows.size());
  EXPECT_FALSE(whole.lines.has_more);
  EXPECT_EQ(whole.lines.plan.rfind(u"seek=cdx-idline;seek-nodes=", 0), 0u)
      << utf16_to_utf8(whole.lines.plan);

  request.line_page_size = 2;
  request.line_window_offset = 1;
  request.window_offset_given = 1;
  const DocumentRead window = provider_->read_document_header_fields(request);
  ASSERT_EQ(window.code, u"ok") << utf16_to_utf8(window.message);
  ASSERT_EQ(window.lines.rows.size(), 2u);
  EXPECT_EQ(window.lines.position, 1u);
  EXPECT_EQ(window.lines.total, whole.lines.total);
  EXPECT_EQ(window.lines.has_more, whole.lines.total > 3);
  EXPECT_NE(window.lines.plan.find(u";scanned-rows=2"), std::u16string::npos);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(window.lines.rows[i].identity, whole.lines.rows[i + 1].identity);
    EXPECT_EQ(window.lines.rows[i].line_number, whole.lines.rows[i + 1].line_number);
    // Each line's goods are presented by the item's description.
    const FieldValue& goods = window.lines.rows[i].cells[0];
    EXPECT_EQ(goods.value.kind, value::kind::catalog_reference);
    EXPECT_TRUE(goods.value.presentation.resolved);
    EXPECT_FALSE(goods.display.empty());
  }
  // Two lines of four presented cells.
  EXPECT_NE(window.lines.plan.find(u";presentation;rows=8;"), std::u16string::npos)
      << utf16_to_utf8(window.lines.plan);

#ifndef _WIN32
  if (!test::outside_tool_present(
          std::system("/usr/bin/python3 -c 'import dbf' > /dev/null 2>&1") == 0, "python3-dbf")) {
    return;
  }
  std::string hex;
  for (const char c : identity) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(c));
    hex += pair;
  }
  const std::string script =
      "import dbf\n"
      "t = dbf.Table('" +
      (dir_ / "DT50.DBF").string() +
      "'); t.open()\n"
      "key = bytes.fromhex('" +
      hex +
      "').decode('cp1251')\n"
      "rows = sorted((r for r in t if not dbf.is_deleted(r) and r.iddoc == key), "
      "key=lambda r: r.lineno)\n"
      "for r in rows[1:3]:\n"
      "    print('%d|%s|%.6f|%.6f|%.6f' % (r.lineno, r.sp53.strip(), r.sp54, r.sp55, r.sp56))\n";
  test::write_file(dir_ / "lines.py", script);
  const std::string expected =
      command_output("/usr/bin/python3 '" + (dir_ / "lines.py").string() + "'", dir_.path());
  std::ostringstream ours;
  for (const DataRow& row : window.lines.rows) {
    char numbers[128];
    std::snprintf(
        numbers, sizeof numbers, "%.6f|%.6f|%.6f", std::stod(cell_text(row.cells[1].display)),
        std::stod(cell_text(row.cells[2].display)), std::stod(cell_text(row.cells[3].display)));
    ours << row.line_number << "|" << cell_text(row.cells[0].stored) << "|" << numbers << "\n";
  }
  EXPECT_EQ(ours.str(), expected);
#endif
}

// The table part as plain columns: the receipt's lines (goods, quantity, price, sum) project,
// and the projection holds the lines the document read shows, presented the same way.
TEST_F(ObjectReads, ALineProjectionListsTheDocumentsLinesAsTheDocumentReadDoes) {
  // The demo model types the goods as a reference to a catalog of known kind: the column
  // projects. Typed by the type word alone, which means any catalog, it does not.
  RecordSelectionRequest kind;
  kind.metadata_identity = u"50";
  const LineSchemaAnswer schema = provider_->describe_document_line_schema(kind);
  EXPECT_EQ(schema.code, u"ok");
  EXPECT_TRUE(schema.supported);
  EXPECT_TRUE(schema.complete);
  auto untyped =
      std::make_shared<application::ApplicationModel>(demo::demo_model(test::demo_description()));
  for (application::MetadataObject& object : untyped->objects) {
    for (application::MetadataParameter& attribute : object.attributes) {
      if (object.id == u"50" && attribute.id == u"53") {
        attribute.reference_kind.clear();
        attribute.reference_resolved = false;
      }
    }
  }
  const auto untyped_provider = open_data_session(wide(dir_.path()), untyped, 1)
                                    ->create_provider(wide(dir_ / "settings-untyped"));
  const LineSchemaAnswer any_catalog = untyped_provider->describe_document_line_schema(kind);
  EXPECT_EQ(any_catalog.code, u"ok");
  EXPECT_FALSE(any_catalog.supported);
  EXPECT_TRUE(any_catalog.complete);
  kind.metadata_identity = u"999";
  EXPECT_EQ(provider_->describe_document_line_schema(kind).code, u"unsupported");

  const std::string identity = receipt_with_lines();
  const DocumentRead read = provider_->read_document_header_fields(receipt_request(identity));
  ASSERT_EQ(read.code, u"ok") << utf16_to_utf8(read.message);
  RecordSelectionRequest owner;
  FilterCondition condition;
  condition.field = field::LogicalFieldRef::standard_field(13);
  condition.has_field = true;
  condition.value.has_typed = true;
  condition.value.typed.kind = value::kind::document_reference;
  condition.value.typed.has_reference = true;
  condition.value.typed.reference = *make_context_reference(
      value::kind::document_reference, u"document", u"50", make_dbf_identity(identity), u"50", {});
  owner.set_filter(condition);
  const std::vector<field::LogicalFieldRef> fields = receipt_request(identity).line_fields;
  const LineProjection projection = provider_->read_document_line_projection(u"50", fields, owner);
  ASSERT_EQ(projection.code, u"ok") << utf16_to_utf8(projection.message);
  ASSERT_EQ(projection.rows.size(), read.lines.rows.size());
  for (size_t i = 0; i < projection.rows.size(); ++i) {
    const LineProjectionRow& line = projection.rows[i];
    const DataRow& expected = read.lines.rows[i];
    EXPECT_EQ(line.document_identity, make_dbf_identity(identity));
    EXPECT_EQ(line.line_number, expected.line_number);
    ASSERT_EQ(line.values.size(), fields.size());
    for (size_t c = 0; c < fields.size(); ++c) {
      EXPECT_EQ(line.values[c].display, expected.cells[c].display);
      EXPECT_EQ(line.values[c].value.kind, expected.cells[c].value.kind);
    }
  }

  struct Case {
    const char* what;
    std::u16string kind;
    std::function<void(RecordSelectionRequest&)> change;
    std::u16string code;
  };
  const Case cases[] = {
      {"no owner", u"50", [](RecordSelectionRequest& r) { r = RecordSelectionRequest{}; },
       u"document-line-projection-unavailable"},
      {"an empty owner reference", u"50",
       [](RecordSelectionRequest& r) {
         FilterCondition empty = r.filter();
         empty.value.typed.reference.empty = true;
         r.set_filter(empty);
       },
       u"document-line-projection-unavailable"},
      {"an owner identity of another width", u"50",
       [](RecordSelectionRequest& r) {
         FilterCondition wide_owner = r.filter();
         wide_owner.value.typed.reference.storage = u"dbf-id:2020";
         r.set_filter(wide_owner);
       },
       u"document-line-projection-unavailable"},
      {"an unknown kind", u"999", [](RecordSelectionRequest&) {},
       u"document-line-projection-unavailable"},
      {"an owner field the part lacks", u"50",
       [](RecordSelectionRequest& r) {
         FilterCondition other = r.filter();
         other.field = field::LogicalFieldRef::attribute_field(u"99999");
         r.set_filter(other);
       },
       u"logical-field-unresolved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordSelectionRequest changed = owner;
    c.change(changed);
    const LineProjection refused =
        provider_->read_document_line_projection(c.kind, fields, changed);
    EXPECT_EQ(refused.code, c.code);
    EXPECT_TRUE(refused.rows.empty());
  }

  auto policy = std::make_shared<security::SessionPolicy>();
  policy->evaluate = [](const security::Resource& resource) {
    return resource.kind == u"document" ? security::Verdict{1, "denied"} : security::Verdict{};
  };
  security::publish_session_policy(provider_->base_directory(), policy);
  const LineProjection denied = provider_->read_document_line_projection(u"50", fields, owner);
  security::revoke_session_policy(provider_->base_directory());
  EXPECT_EQ(denied.code, u"access_denied");
  EXPECT_TRUE(denied.rows.empty());
}

TEST_F(ObjectReads, WithoutAUsableIdlineTagTheEqualityReadGivesTheSameWindow) {
  const std::string identity = receipt_with_lines();
  DocumentReadRequest request = receipt_request(identity);
  request.line_page_size = 2;
  request.line_window_offset = 1;
  request.window_offset_given = 1;
  const DocumentRead indexed = provider_->read_document_header_fields(request);
  std::filesystem::remove(dir_ / "DT50.CDX");
  const DocumentRead scanned = provider_->read_document_header_fields(request);
  ASSERT_EQ(scanned.code, u"ok") << utf16_to_utf8(scanned.message);
  EXPECT_EQ(scanned.lines.plan.find(u"seek=cdx-idline"), std::u16string::npos);
  ASSERT_EQ(scanned.lines.rows.size(), indexed.lines.rows.size());
  for (size_t i = 0; i < scanned.lines.rows.size(); ++i) {
    EXPECT_EQ(scanned.lines.rows[i].identity, indexed.lines.rows[i].identity);
    EXPECT_EQ(scanned.lines.rows[i].cells[1].display, indexed.lines.rows[i].cells[1].display);
  }
  EXPECT_EQ(scanned.lines.total, indexed.lines.total);
  EXPECT_EQ(scanned.lines.next_cursor, indexed.lines.next_cursor);
}

TEST_F(ObjectReads, LineWindowsAndHeaderProjectionsRefuseWhatTheyCannotServe) {
  const std::string identity = receipt_with_lines();
  DocumentReadRequest request = receipt_request(identity);
  const uint64_t total = provider_->read_document_header_fields(request).lines.total;

  // A window starting at the end is empty; one line beyond is out of range.
  request.window_offset_given = 1;
  request.line_window_offset = total;
  const DocumentRead at_end = provider_->read_document_header_fields(request);
  EXPECT_EQ(at_end.code, u"ok");
  EXPECT_TRUE(at_end.lines.rows.empty());
  EXPECT_FALSE(at_end.lines.has_more);
  request.line_window_offset = total + 1;
  EXPECT_EQ(provider_->read_document_header_fields(request).message,
            u"document line cursor is out of range");
  request.line_window_offset = uint64_t{1} << 32;
  EXPECT_EQ(provider_->read_document_header_fields(request).message,
            u"document line window offset is out of platform range");
  request.line_window_offset = 0;
  request.line_cursor = u"cursor-v2:plan-v2-1:1";
  const DocumentRead both = provider_->read_document_header_fields(request);
  EXPECT_EQ(both.code, u"provider-error");
  EXPECT_EQ(both.lines.code, u"provider-error");
  EXPECT_EQ(both.header.code, u"ok");
  EXPECT_EQ(both.message, u"document line cursor and window offset are mutually exclusive");

  // Paging by cursor walks the same lines.
  DocumentReadRequest paged = receipt_request(identity);
  paged.line_page_size = 1;
  const DocumentRead first = provider_->read_document_header_fields(paged);
  ASSERT_TRUE(first.lines.has_more);
  paged.line_cursor = first.lines.next_cursor;
  const DocumentRead second = provider_->read_document_header_fields(paged);
  ASSERT_EQ(second.lines.rows.size(), 1u);
  EXPECT_EQ(second.lines.position, 1u);
  EXPECT_GT(second.lines.rows[0].line_number, first.lines.rows[0].line_number);

  // Header projection: a standard field the header lacks is "Отсутствует"; an undeclared
  // attribute and a malformed reference are refused.
  DocumentReadRequest header = receipt_request(identity);
  header.header_fields = {field::LogicalFieldRef::attribute_field(u"51"),
                          field::LogicalFieldRef::standard_field(10)};
  const DocumentRead projected = provider_->read_document_header_fields(header);
  ASSERT_EQ(projected.code, u"ok") << utf16_to_utf8(projected.message);
  ASSERT_EQ(projected.header.fields.size(), 2u);
  EXPECT_EQ(projected.header.values[1].display, u"Отсутствует");
  header.header_fields = {field::LogicalFieldRef::attribute_field(u"99")};
  EXPECT_EQ(provider_->read_document_header_fields(header).message,
            u"запрошенное поле шапки не объявлено для документа");
  field::LogicalFieldRef malformed = field::LogicalFieldRef::standard_field(0);
  header.header_fields = {malformed};
  EXPECT_EQ(provider_->read_document_header_fields(header).message,
            u"запрошено недопустимое логическое поле шапки");
}

// A backend whose attribute probe records the request and answers every member as an object it
// did not type.
class RecordingHooks : public IDataBackendHooks {
 public:
  void describe_capabilities(ProviderCapabilities&) override {}
  NativeReadbackResult probe_attributes(const NativeReadbackRequest& request) override {
    seen = request;
    ++calls;
    NativeReadbackResult answer;
    answer.succeeded = answer.found = true;
    answer.code = u"ok";
    for (const BindingEntry& member : request.members) {
      NativeFieldReadback field;
      field.field = member.field;
      field.aggregate = true;
      field.status = u"worker-object";
      answer.fields.push_back(field);
    }
    return answer;
  }
  NativeReadbackRequest seen;
  int calls = 0;
};

TEST_F(ObjectReads, NativeReadBackBuildsItsRequestFromTheCanonicalRecord) {
  const ObjectKey key{u"catalog", u"20", make_dbf_identity(row_identity("SC20.DBF", "ID", 6)), {}};
  const std::vector<field::LogicalFieldRef> price = {
      field::LogicalFieldRef::attribute_field(u"21")};
  EXPECT_EQ(provider_->read_back_native_object(key, price).code, u"native-readback-unavailable");
  auto hooks = std::make_shared<RecordingHooks>();
  provider_->set_backend_hooks(hooks);
  struct Case {
    ObjectKey key;
    std::vector<field::LogicalFieldRef> fields;
    const char16_t* code;
  };
  const Case refusals[] = {
      {{u"account", u"20", key.object_identity, {}}, price, u"native-readback-unsupported"},
      {key, {}, u"native-readback-request-invalid"},
      {{u"catalog", u"20", u"record:99999", {}}, price, u"catalog-item-not-found"},
      {key,
       {field::LogicalFieldRef::attribute_field(u"99")},
       u"native-readback-binding-unresolved"},
  };
  for (const Case& c : refusals) {
    const NativeReadbackResult result = provider_->read_back_native_object(c.key, c.fields);
    EXPECT_EQ(result.code, c.code);
    EXPECT_FALSE(result.succeeded || result.found);
  }
  EXPECT_EQ(hooks->calls, 0);
  const NativeReadbackResult result = provider_->read_back_native_object(key, price);
  ASSERT_EQ(hooks->calls, 1);
  EXPECT_EQ(hooks->seen.object_name, u"Товары");
  EXPECT_FALSE(hooks->seen.catalog_code.empty());
  ASSERT_EQ(hooks->seen.members.size(), 1u);
  EXPECT_EQ(hooks->seen.members[0].field, price[0]);
  // A number is no reference: the worker's own status stands.
  ASSERT_EQ(result.fields.size(), 1u);
  EXPECT_EQ(result.fields[0].status, u"worker-object");
  provider_->set_backend_hooks(nullptr);
}

TEST(VerstampRevision, Base36WithTheStandardConversionsFailures) {
  EXPECT_EQ(verstamp_revision(u""), 1u);
  EXPECT_EQ(verstamp_revision(u"  0 "), 1u);
  EXPECT_EQ(verstamp_revision(u"Z"), 35u);
  EXPECT_EQ(verstamp_revision(u" 10"), 36u);
  EXPECT_EQ(verstamp_revision(u"1a!"), 46u);
  EXPECT_EQ(error_of([] { verstamp_revision(u"!1"); }), "invalid stoull argument");
  EXPECT_EQ(error_of([] { verstamp_revision(u"ZZZZZZZZZZZZZZZ"); }),
            "stoull argument out of range");
}

}  // namespace object_read_test
}  // namespace pelmora77::data
