// Field writes of catalog creates and saves: the stored form of each kind of column, the code in
// the table's code page, the hierarchy columns, the refusals, and the changes that are skipped
// and reported instead of written.
#include <gtest/gtest.h>

#include "core/value/runtime/context_reference.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/writes/catalogs/catalog_field_writes.h"
#include "data/dbf/writes/encoding/catalog_blob_field.h"
#include "metadata/model/application_model.h"
#include "storage/images/dbf_storage_image.h"
#include "tests/data/dbf/writes/catalogs/catalog_write_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using test::error_of;
using namespace test::catalog_writes;

constexpr uint32_t kElementRow = 1;

class CatalogFieldWritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = write_goods_table(dir_.path());
    test::DbfSpec blob;
    blob.fields = {{"FIELDID", 'C', 4}, {"OBJID", 'C', 9}, {"BLOCKNO", 'N', 4}, {"BLOCK", 'C', 80}};
    test::write_dbf(dir_ / "1SBLOB.DBF", blob);
    blob_images_.base_directory = test::wide(dir_.path());
    context_.encoding.model = &model_;
    context_.bindings = bindings_.get();
    context_.catalog = &model_.objects[0];
    context_.image = image_.get();
    context_.row = kElementRow;
    context_.skipped = &skipped_;
    context_.blob_images = &blob_images_;
    context_.storage_identity = "     2   ";
  }

  void save(const field::LogicalFieldRef& field, const value::V7Value& value) {
    write_catalog_field_on_save(context_, FieldChange(field, value));
  }
  void create(const field::LogicalFieldRef& field, const value::V7Value& value) {
    write_catalog_field_on_create(context_, FieldChange(field, value));
  }
  std::string column(const std::string& name) {
    return test::text(image_->field_bytes(kElementRow, name, false));
  }

  test::TempDir dir_;
  application::ApplicationModel model_ = goods_catalog_model();
  std::shared_ptr<BindingRegistry> bindings_ = goods_catalog_bindings();
  std::unique_ptr<own_document_storage::Image> image_;
  std::vector<SkippedCatalogField> skipped_;
  BlobImageHolder blob_images_;
  CatalogFieldWriteContext context_;
};

struct CatalogStoredFormCase {
  const char* name;
  field::LogicalFieldRef field;
  value::V7Value value;
  std::string column;
  std::string stored;
};

TEST_F(CatalogFieldWritesTest, EachKindOfColumnStoresItsForm) {
  const std::vector<CatalogStoredFormCase> cases = {
      {"grouped number with a comma", goods_attribute(u"45"), catalog_text(u"1\u00a0234,50"),
       "SP45", "   1234.50"},
      {"number value", goods_attribute(u"45"), catalog_number(u"-7.5"), "SP45", "     -7.50"},
      {"blank number", goods_attribute(u"45"), catalog_text(u" "), "SP45", "      0.00"},
      {"date", goods_attribute(u"46"), catalog_date(u"2024-03-15 00:00:00"), "SP46", "20240315"},
      {"dotted date with a short year", goods_attribute(u"46"), catalog_text(u"15.03.49"), "SP46",
       "20490315"},
      {"empty date", goods_attribute(u"46"), catalog_date(u""), "SP46", "        "},
      {"typed catalog attribute", goods_attribute(u"47"), goods_catalog_reference(""), "SP47",
       "     0   "},
      {"reference with its kind", goods_attribute(u"48"), goods_catalog_reference("     2   "),
       "SP48", "   X     2   "},
      {"empty reference with its kind", goods_attribute(u"48"), goods_catalog_reference(""), "SP48",
       "   X     0   "},
      {"enumeration value by name", goods_attribute(u"49"), catalog_unit(u"Штука"), "SP49",
       "    1P   "},
      {"enumeration value by identity", goods_attribute(u"49"), catalog_unit(u"61"), "SP49",
       "    1P   "},
      {"empty enumeration value", goods_attribute(u"49"), catalog_unit(u""), "SP49", "         "},
      {"blank universal value", goods_attribute(u"50"), catalog_text(u""), "SP50",
       std::string(23, ' ')},
      {"boolean in a character column", goods_attribute(u"51"), catalog_boolean(true), "SP51",
       "1" + std::string(19, ' ')},
      {"text", goods_attribute(u"51"), catalog_text(u"Сорт"), "SP51",
       "\xd1\xee\xf0\xf2" + std::string(16, ' ')},
      {"undefined in a character column", goods_attribute(u"51"), value::make_undefined_v7_value(),
       "SP51", std::string(20, ' ')},
      {"group flag", standard_field_ref(5), catalog_boolean(true), "ISFOLDER", "1"},
      {"element flag", standard_field_ref(5), catalog_boolean(false), "ISFOLDER", "2"},
      {"parent by reference", standard_field_ref(3), goods_catalog_reference("     1   "),
       "PARENTID", "     1   "},
      {"parent by storage identity", standard_field_ref(3),
       catalog_text(make_dbf_identity("     1   ")), "PARENTID", "     1   "},
      {"parent by the ID of a row", standard_field_ref(3), catalog_text(u"     1   "), "PARENTID",
       "     1   "},
      {"no parent", standard_field_ref(3), catalog_text(u"0"), "PARENTID", "     0   "},
      {"description", standard_field_ref(2), catalog_text(u"Гвозди"), "DESCR",
       "\xc3\xe2\xee\xe7\xe4\xe8" + std::string(19, ' ')},
  };
  for (const CatalogStoredFormCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A table of its own per case: an open table cannot be rewritten on every system.
    const std::filesystem::path folder = dir_ / c.name;
    std::filesystem::create_directory(folder);
    image_ = write_goods_table(folder);
    context_.image = image_.get();
    save(c.field, c.value);
    EXPECT_EQ(column(c.column), c.stored);
  }
}

// A column declared for one catalog takes that catalog's elements and refuses another's, as the
// bindings built from the model declare it (reference kind and catalog identity).
TEST_F(CatalogFieldWritesTest, ATypedCatalogColumnTakesOnlyItsCatalog) {
  save(goods_attribute(u"55"), goods_catalog_reference("     2   "));
  EXPECT_EQ(column("SP55"), "     2   ");
  value::V7Value other = goods_catalog_reference("     1   ");
  other.reference.metadata = u"34";
  EXPECT_NE(error_of([&] {
              save(goods_attribute(u"55"), other);
            }).find("reference metadata does not match field"),
            std::string::npos);
  EXPECT_EQ(column("SP55"), "     2   ");
}

// A zero keeps its type: it is no blank value in a universal column.
TEST_F(CatalogFieldWritesTest, AFilledUniversalValueIsTaggedAsAValue) {
  save(goods_attribute(u"50"), catalog_number(u"0"));
  EXPECT_EQ(column("SP50"), "N0" + std::string(21, ' '));
  EXPECT_EQ(column("TSP50"), "1  ");
}

// A document reference in a universal column is tagged "0  ", every other value "1  ": the same
// stored bytes and tag as the document writer gives the same reference (its own test writes
// "O1  3F     5   " and "0  " for it).
TEST_F(CatalogFieldWritesTest, AUniversalDocumentReferenceIsTaggedAsTheDocumentWriterTagsIt) {
  value::V7Value document;
  document.kind = value::kind::document_reference;
  document.has_reference = true;
  document.reference = *make_context_reference(value::kind::document_reference, u"document", u"123",
                                               make_dbf_identity("     5   "), u"document", {});
  save(goods_attribute(u"50"), document);
  EXPECT_EQ(column("SP50"), "O1  3F     5   " + std::string(8, ' '));
  EXPECT_EQ(column("TSP50"), "0  ");
}

struct CatalogRefusalCase {
  const char* name;
  field::LogicalFieldRef field;
  value::V7Value value;
  std::string message;
};

TEST_F(CatalogFieldWritesTest, SavesRefuseWhatTheRowCannotHold) {
  field::LogicalFieldRef mixed = goods_attribute(u"45");
  mixed.number = 1;
  value::V7Value untyped_reference;
  untyped_reference.kind = value::kind::catalog_reference;
  value::V7Value unnamed_unit = catalog_unit(u"Метр");
  const std::vector<CatalogRefusalCase> cases = {
      {"inconsistent field", mixed, catalog_number(u"1"), "catalog field is not persistable"},
      {"presentation", field::LogicalFieldRef::named_field(u"Товар"), catalog_text(u"x"),
       "catalog field is not persistable"},
      {"identity", standard_field_ref(13), catalog_text(u"     9   "),
       "catalog system storage field is not updated by this operation: ID"},
      {"unconfirmed long text", goods_attribute(u"54"), catalog_text(u"x"),
       "catalog BLOB binding is unconfirmed"},
      {"number with a letter", goods_attribute(u"45"), catalog_text(u"12a"),
       "SP45: invalid numeric value: 12a"},
      {"no date", goods_attribute(u"46"), catalog_text(u"вчера"),
       "SP46: date must be YYYY-MM-DD;physical=SP46;kind=4;text=вчера"},
      {"reference without its type", goods_attribute(u"48"), untyped_reference,
       "reference field requires a typed reference: SP48"},
      {"unknown enumeration value", goods_attribute(u"49"), unnamed_unit,
       "enumeration field logical value is missing: SP49"},
      {"parent that is no row", standard_field_ref(3), catalog_text(u"    99   "),
       "catalog hierarchy needs a typed reference or canonical storage key;physical=PARENTID;"
       "kind=4;text=    99   "},
      {"owner column missing", standard_field_ref(4), goods_catalog_reference("     1   "),
       "catalog field has no confirmed storage binding: logical-field-unresolved;metadata=;"
       "system=4;physical=PARENTEXT"},
      {"blank code", standard_field_ref(1), catalog_text(u"   "), "catalog code is empty"},
      {"code outside the code page", standard_field_ref(1), catalog_text(u"Ā-1"),
       "catalog code has a character outside Windows-1251;physical=CODE;kind=4;text=Ā-1"},
      {"code too long", standard_field_ref(1), catalog_text(u"ABCDEFGHI"),
       "storage value exceeds field width"},
  };
  for (const CatalogRefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_of([&] { save(c.field, c.value); }), c.message);
  }
}

TEST_F(CatalogFieldWritesTest, ACodeIsStoredInTheTablesCodePageRightAligned) {
  // The same code with other spaces around it is no change.
  save(standard_field_ref(1), catalog_text(u"  A-01 "));
  EXPECT_TRUE(image_->changed_rows().empty());
  save(standard_field_ref(1), catalog_text(u"Б-02"));
  EXPECT_EQ(column("CODE"), "    \xc1-02");
  // A stored Cyrillic code, however padded, compares equal to the same code given again.
  image_->write_field(kElementRow, "CODE", "\xc1-02    ");
  save(standard_field_ref(1), catalog_text(u"Б-02"));
  EXPECT_EQ(column("CODE"), "\xc1-02    ");
}

TEST_F(CatalogFieldWritesTest, ChangesWithoutAColumnAreSkippedAndReported) {
  save(goods_attribute(u"52"), catalog_text(u"lost"));
  save(goods_attribute(u"99"), catalog_text(u"unknown"));
  EXPECT_TRUE(image_->changed_rows().empty());
  ASSERT_EQ(skipped_.size(), 2u);
  EXPECT_EQ(skipped_[0].field, goods_attribute(u"52"));
  EXPECT_EQ(skipped_[0].reason, u"dd-field-unconfirmed");
  EXPECT_EQ(skipped_[1].field, goods_attribute(u"99"));
  EXPECT_EQ(skipped_[1].reason, u"logical-field-unresolved");
}

TEST_F(CatalogFieldWritesTest, ALongTextGoesToTheWriterOutsideTheRow) {
  save(goods_attribute(u"53"), catalog_text(u"long"));
  EXPECT_TRUE(image_->changed_rows().empty());
  ASSERT_NE(blob_images_.image, nullptr);
  ASSERT_EQ(blob_images_.image->row_count, 1u);
  EXPECT_EQ(test::text(blob_images_.image->field_bytes(0, "OBJID", false)), "     2   ");
}

TEST_F(CatalogFieldWritesTest, ACreateLeavesStorageManagedColumnsToTheCatalogWriter) {
  EXPECT_EQ(error_of([&] { create(standard_field_ref(13), catalog_text(u"     9   ")); }),
            "catalog identity is storage managed");
  EXPECT_EQ(error_of([&] { create(standard_field_ref(6), catalog_boolean(true)); }), "");
  // A code the request leaves open is assigned later; a blank one is never written.
  EXPECT_EQ(error_of([&] { create(standard_field_ref(1), value::make_undefined_v7_value()); }), "");
  EXPECT_EQ(error_of([&] { create(standard_field_ref(1), catalog_text(u"")); }), "");
  EXPECT_TRUE(image_->changed_rows().empty());
  EXPECT_EQ(error_of([&] { create(standard_field_ref(1), catalog_text(u"  ")); }),
            "catalog code is empty");
  create(standard_field_ref(1), catalog_text(u"Ж-7"));
  EXPECT_EQ(column("CODE"), "     \xc6-7");
}

TEST_F(CatalogFieldWritesTest, AFlatCatalogTakesOnlyTheElementFlag) {
  test::DbfSpec spec;
  spec.fields = {{"ID", 'C', 9}, {"CODE", 'C', 5}, {"DESCR", 'C', 10}};
  spec.rows = {{false, {"     1   ", "    1", "Flat"}}};
  test::write_dbf(dir_ / "SC34.DBF", spec);
  application::MetadataObject flat;
  flat.id = u"34";
  flat.kind = u"catalog";
  flat.name = u"Склады";
  flat.level_count = 1;
  model_.objects.push_back(flat);
  const std::unique_ptr<own_document_storage::Image> image =
      own_document_storage::parse_dbf_record_layout(test::wide(dir_ / "SC34.DBF"));
  context_.catalog = &model_.objects.back();
  context_.image = image.get();
  context_.row = 0;
  const struct {
    value::V7Value value;
    std::string message;
  } cases[] = {
      {catalog_boolean(false), ""},
      {catalog_number(u"2"), ""},
      {catalog_text(u" 2,0 "), ""},
      {catalog_boolean(true), "flat catalog does not support groups"},
      {catalog_number(u"1"), "flat catalog does not support groups"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of([&] { create(standard_field_ref(5), c.value); }), c.message);
  }
  EXPECT_TRUE(image->changed_rows().empty());
}

}  // namespace
}  // namespace pelmora77::data
