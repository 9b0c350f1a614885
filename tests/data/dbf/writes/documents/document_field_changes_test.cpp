// The document field change encoder over a small document kind built in code: header, line,
// journal and 1SBLOB tables, their bindings and the model's attributes.
#include "data/dbf/writes/documents/document_field_changes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/value/applied/v7_value.h"
#include "core/value/runtime/context_reference.h"
#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/dbf/writes/encoding/catalog_blob_field.h"
#include "metadata/model/application_model.h"
#include "storage/images/dbf_storage_image.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using test::error_of;

const std::u16string kDocFieldKind = u"100";
const std::string kDocFieldIdentity = "     5   ";

value::V7Value doc_change_value(int32_t kind, const std::u16string& text = {}) {
  value::V7Value value;
  value.kind = kind;
  if (kind == value::kind::number) {
    value.number = text;
  } else if (kind == value::kind::date) {
    value.date = text;
  } else {
    value.text = text;
  }
  return value;
}

value::V7Value doc_change_reference(int32_t kind, const char16_t* object_kind,
                                    const char16_t* metadata, const std::string& identity) {
  value::V7Value value;
  value.kind = kind;
  value.has_reference = true;
  const std::u16string scope = kind == value::kind::document_reference ? u"document" : u"";
  value.reference =
      *make_context_reference(kind, object_kind, metadata, make_dbf_identity(identity), scope, {});
  return value;
}

FieldChange attribute_change(const char16_t* id, value::V7Value value) {
  return {field::LogicalFieldRef::attribute_field(id), std::move(value)};
}

class DocumentFieldChangesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::DbfSpec header;
    header.fields = {{"IDDOC", 'C', 9}, {"SP10", 'C', 10}, {"SP11", 'N', 5},
                     {"SP12", 'C', 23}, {"TSP12", 'C', 3}, {"SP13", 'D', 8},
                     {"SP14", 'C', 9},  {"SP16", 'C', 10}, {"SP17", 'N', 5}};
    header.rows.push_back(
        {false, {kDocFieldIdentity, "old", "1", "", "", "20240101", "", "x", "0"}});
    test::write_dbf(dir_ / "DH100.DBF", header);
    test::DbfSpec lines;
    lines.fields = {{"IDDOC", 'C', 9}, {"LINENO", 'N', 4}, {"SP30", 'C', 10}};
    lines.rows.push_back({false, {kDocFieldIdentity, "1", "a"}});
    test::write_dbf(dir_ / "DT100.DBF", lines);
    test::DbfSpec journal;
    journal.fields = {{"IDDOC", 'C', 9}, {"SP20", 'C', 10}};
    journal.rows.push_back({false, {"     4   ", "other"}});
    journal.rows.push_back({false, {kDocFieldIdentity, "mine"}});
    test::write_dbf(dir_ / "1SJOURN.DBF", journal);
    test::DbfSpec blob;
    blob.fields = {{"FIELDID", 'C', 4}, {"OBJID", 'C', 9}, {"BLOCKNO", 'N', 4}, {"BLOCK", 'C', 80}};
    test::write_dbf(dir_ / "1SBLOB.DBF", blob);

    header_ = own_document_storage::parse_dbf_record_layout(test::wide(dir_ / "DH100.DBF"));
    lines_ = own_document_storage::parse_dbf_record_layout(test::wide(dir_ / "DT100.DBF"));
    journal_ = own_document_storage::parse_dbf_record_layout(test::wide(dir_ / "1SJOURN.DBF"));
    blobs_.base_directory = test::wide(dir_.path());

    bind(1, u"10", u"SP10", u"S", 10);
    bind(1, u"11", u"SP11", u"N", 5);
    bind(1, u"12", u"SP12", u"U", 0);
    bind(1, u"13", u"SP13", u"D", 0);
    bind(1, u"14", u"SP14", u"B", 0, u"catalog", u"20");
    bind(1, u"16", u"SP16", u"S", 10);
    bind(1, u"17", u"SP17", u"Строка", 0);
    bind(1, u"20", u"SP20", u"S", 10);
    bind(1, u"21", u"", u"S", 0, u"", u"", storage_kind::outside_row);
    bind(2, u"21", u"", u"S", 0, u"", u"", storage_kind::outside_row);
    bind(2, u"30", u"SP30", u"S", 10);
    registry_.add(unconfirmed(1, u"22", u"SP22"));

    application::MetadataObject document;
    document.kind = u"document";
    document.id = kDocFieldKind;
    application::MetadataParameter table_part;
    table_part.id = u"30";
    table_part.table_part = true;
    document.attributes.push_back(table_part);
    model_.objects.push_back(document);

    context_.bindings = &registry_;
    context_.model = &model_;
    context_.journal = journal_.get();
    context_.blobs = &blobs_;
  }

  BindingEntry unconfirmed(int32_t kind_code, const char16_t* id, const char16_t* column) {
    BindingEntry entry;
    entry.object_kind_code = kind_code;
    entry.identity = kDocFieldKind;
    entry.field = field::LogicalFieldRef::attribute_field(id);
    entry.storage_kind = storage_kind::attribute_column;
    entry.column = column;
    return entry;
  }
  void bind(int32_t kind_code, const char16_t* id, const char16_t* column, const char16_t* type,
            int32_t length, const char16_t* reference_kind = u"",
            const char16_t* reference_id = u"", int32_t storage = storage_kind::attribute_column) {
    BindingEntry entry = unconfirmed(kind_code, id, column);
    entry.storage_kind = storage;
    entry.type_text = type;
    entry.type_detail_1 = reference_kind;
    entry.type_detail_2 = reference_id;
    entry.length = length;
    entry.confirmed = true;
    registry_.add(entry);
  }

  void header_write(const std::vector<FieldChange>& changes) {
    make_document_field_change_encoder(context_)(*header_, 0, changes, false, kDocFieldKind, 1,
                                                 kDocFieldIdentity);
  }
  std::string header_field(const char* name) {
    return test::text(header_->field_bytes(0, name, false));
  }

  test::TempDir dir_;
  std::unique_ptr<own_document_storage::Image> header_;
  std::unique_ptr<own_document_storage::Image> lines_;
  std::unique_ptr<own_document_storage::Image> journal_;
  BlobImageHolder blobs_;
  BindingRegistry registry_;
  application::ApplicationModel model_;
  DocumentFieldWriteContext context_;
};

TEST_F(DocumentFieldChangesTest, UniversalColumnsTakeTheValueAndItsTypeTag) {
  struct Case {
    const char* name;
    value::V7Value value;
    std::string stored;
    std::string tag;
  };
  const Case cases[] = {
      {"undefined", doc_change_value(value::kind::undefined), "U" + std::string(22, ' '), "   "},
      {"empty string", doc_change_value(value::kind::string), std::string(23, ' '), "   "},
      {"document",
       doc_change_reference(value::kind::document_reference, u"document", u"123",
                            kDocFieldIdentity),
       "O1  3F     5   " + std::string(8, ' '), "0  "},
      {"number", doc_change_value(value::kind::number, u"5"), "N5" + std::string(21, ' '), "1  "},
  };
  for (const Case& c : cases) {
    header_write({attribute_change(u"12", c.value)});
    EXPECT_EQ(header_field("SP12"), c.stored) << c.name;
    EXPECT_EQ(header_field("TSP12"), c.tag) << c.name;
  }
  const std::string refused = error_of([&] {
    header_write(
        {attribute_change(u"12", doc_change_value(value::kind::string, std::u16string(30, u'x')))});
  });
  EXPECT_EQ(refused, "universal field SP12;kind=4;ref=0;scalar=" + std::string(30, 'x') +
                         ";meta=;document-type=;storage=: universal field value does not fit C23 "
                         "storage");
}

TEST_F(DocumentFieldChangesTest, OrdinaryColumnsByTypeAndValueKind) {
  struct Case {
    const char* name;
    const char16_t* attribute;
    value::V7Value value;
    const char* column;
    std::string stored;
  };
  const Case cases[] = {
      {"text", u"10", doc_change_value(value::kind::string, u"Ёж"), "SP10",
       "\xA8\xE6" + std::string(8, ' ')},
      {"number", u"11", doc_change_value(value::kind::number, u"42"), "SP11", "   42"},
      {"date column, dotted text", u"13", doc_change_value(value::kind::string, u"15.03.24"),
       "SP13", "20240315"},
      {"date column, blank", u"13", doc_change_value(value::kind::empty), "SP13", "        "},
      {"empty date in a text column", u"16",
       doc_change_value(value::kind::date, u"0001-01-01 00:00:00"), "SP16", std::string(10, ' ')},
      {"date in a text column", u"16", doc_change_value(value::kind::date, u"2024-03-15 10:00:00"),
       "SP16", "2024-03-15"},
      {"catalog element", u"14",
       doc_change_reference(value::kind::catalog_reference, u"catalog", u"20", "     7   "), "SP14",
       "     7   "},
  };
  for (const Case& c : cases) {
    header_write({attribute_change(c.attribute, c.value)});
    EXPECT_EQ(header_field(c.column), c.stored) << c.name;
  }
}

TEST_F(DocumentFieldChangesTest, ChangesThatLandElsewhereOrNowhere) {
  // A common attribute goes to the document's journal row; standard fields and table-part
  // attributes are not the header encoder's.
  header_write(
      {attribute_change(u"20", doc_change_value(value::kind::string, u"common")),
       {field::LogicalFieldRef::standard_field(7), doc_change_value(value::kind::string, u"9")},
       attribute_change(u"30", doc_change_value(value::kind::string, u"line"))});
  EXPECT_EQ(test::text(journal_->field_bytes(1, "SP20", false)), "common    ");
  EXPECT_EQ(test::text(journal_->field_bytes(0, "SP20", false)), "other     ");
  EXPECT_EQ(header_field("SP10"), "old       ");
  // A line row writes its own column.
  make_document_field_change_encoder(context_)(
      *lines_, 0, {attribute_change(u"30", doc_change_value(value::kind::string, u"b"))}, true,
      kDocFieldKind, 1, kDocFieldIdentity);
  EXPECT_EQ(test::text(lines_->field_bytes(0, "SP30", false)), "b         ");
  // An unlimited string of the header goes to 1SBLOB.
  header_write({attribute_change(u"21", doc_change_value(value::kind::text, u"long text"))});
  ASSERT_TRUE(blobs_.image);
  EXPECT_EQ(blobs_.image->row_count, 1u);
  EXPECT_EQ(test::text(blobs_.image->field_bytes(0, "OBJID", false)), kDocFieldIdentity);
  // An attribute without a column: a blank value is passed over.
  header_write({attribute_change(u"99", doc_change_value(value::kind::string, u""))});
  EXPECT_FALSE(journal_->overlay.count(0));
}

TEST_F(DocumentFieldChangesTest, ChangesItRefuses) {
  const auto line_write = [&](const std::vector<FieldChange>& changes) {
    make_document_field_change_encoder(context_)(*lines_, 0, changes, true, kDocFieldKind, 1,
                                                 kDocFieldIdentity);
  };
  struct Case {
    const char* name;
    std::function<void()> write;
    std::string error;
  };
  const Case cases[] = {
      {"a column that no table has, value 5",
       [&] {
         header_write({attribute_change(u"99", doc_change_value(value::kind::number, u"5"))});
       },
       "document field has no confirmed storage binding: header:99;logical=;physical=none;"
       "value-kind=6;scalar=;decimal=5;date="},
      {"an unconfirmed binding",
       [&] {
         header_write({attribute_change(u"22", doc_change_value(value::kind::string, u"x"))});
       },
       "document field has no confirmed storage binding: header:22;logical=;physical=SP22;"
       "value-kind=4;scalar=x;decimal=;date="},
      {"a line change of a 1SBLOB attribute",
       [&] { line_write({attribute_change(u"21", doc_change_value(value::kind::text, u"x"))}); },
       "document BLOB field has no confirmed header binding"},
      {"a date column and a text that is no date",
       [&] {
         header_write({attribute_change(u"13", doc_change_value(value::kind::string, u"soon"))});
       },
       "date field requires a valid date: SP13;kind=4;scalar=soon;date="},
      {"an unlimited string on a numeric column",
       [&] {
         header_write({attribute_change(u"17", doc_change_value(value::kind::string, u"x"))});
       },
       "unlimited string requires a confirmed BLOB binding"},
      {"a document in a catalog column",
       [&] {
         header_write({attribute_change(
             u"14", doc_change_reference(value::kind::document_reference, u"document", u"123",
                                         kDocFieldIdentity))});
       },
       "reference field SP14;kind=10;ref=1;scalar=;meta=123;storage=dbf-id:202020202035202020;"
       "declared=B;reference-kind=catalog;reference-id=20: reference metadata does not match "
       "field"},
      {"a reference in a text column",
       [&] {
         header_write(
             {attribute_change(u"10", doc_change_reference(value::kind::catalog_reference,
                                                           u"catalog", u"20", kDocFieldIdentity))});
       },
       "reference field has no storage encoder: "
       "SP10;binding-declared=S;binding-reference-kind=none;"
       "binding-reference-id=none;binding-member=none;model-declared=none;"
       "model-reference-kind=none;model-reference-id=none"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.write), c.error) << c.name;
}

TEST(DocumentDateFieldText, ValuesForADateColumn) {
  struct Case {
    const char* name;
    value::V7Value value;
    std::optional<std::u16string> expected;
  };
  const Case cases[] = {
      {"empty value", doc_change_value(value::kind::empty), u""},
      {"blank text", doc_change_value(value::kind::string, u"  "), u""},
      {"date value", doc_change_value(value::kind::date, u"2024-03-15 10:20:30"), u"2024-03-15"},
      {"date value without a date", doc_change_value(value::kind::date), u""},
      {"full text form", doc_change_value(value::kind::string, u"2024-03-15 00:00:00"),
       u"2024-03-15"},
      {"dotted, two-digit year", doc_change_value(value::kind::text, u" 1.2.49 "), u"2049-02-01"},
      {"dotted, two-digit year 50", doc_change_value(value::kind::scalar, u"1.2.50"),
       u"1950-02-01"},
      {"no date", doc_change_value(value::kind::string, u"31.02.2024"), std::nullopt},
      {"a number", doc_change_value(value::kind::number, u"5"), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(date_field_text(c.value), c.expected) << c.name;
}

}  // namespace
}  // namespace pelmora77::data
