// Captions and reference keys of decoded document fields, and the code field lookup.
#include "data/dbf/reads/document_field_annotation.h"

#include <gtest/gtest.h>

#include <memory>

#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/values/storage_value_tests.h"
#include "metadata/model/application_model.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

application::MetadataParameter annotation_attribute(const char16_t* id, const char16_t* name,
                                                    bool table_part) {
  application::MetadataParameter attribute;
  attribute.id = id;
  attribute.name = name;
  attribute.table_part = table_part;
  return attribute;
}

// Document kind 50: header attribute 7 "Sum", line attribute 8 "Goods", attribute 9 captioned by
// its binding "Bound". Catalog 33 holds element 1 with code 00001.
class DocumentFieldAnnotationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto model = std::make_shared<application::ApplicationModel>();
    application::MetadataObject document;
    document.id = u"50";
    document.kind = u"document";
    document.name = u"Приход";
    document.attributes = {annotation_attribute(u"7", u"Sum", false),
                           annotation_attribute(u"8", u"Goods", true),
                           annotation_attribute(u"9", u"Model name", false)};
    application::MetadataObject goods;
    goods.id = u"33";
    goods.kind = u"catalog";
    goods.name = u"Товары";
    model->objects = {document, goods};

    auto bindings = std::make_shared<BindingRegistry>();
    BindingEntry bound;
    bound.object_kind_code = 1;
    bound.owner_code = 1;
    bound.identity = u"50";
    bound.field = field::LogicalFieldRef::attribute_field(u"9");
    bound.name = u"Bound";
    bindings->add(bound);

    test::DbfSpec catalog;
    catalog.fields = {{"ID", 'C', 9}, {"CODE", 'C', 5}};
    catalog.rows = {{false, {"     1   ", "00001"}}};
    test::write_dbf(dir_ / "SC33.DBF", catalog);

    ProviderSetup setup;
    setup.base_directory = test::wide(dir_.path());
    setup.dictionary_map.catalog_tables[u"33"] = test::wide(dir_ / "SC33.DBF");
    setup.model = model;
    setup.bindings = bindings;
    provider_ = std::make_unique<DbfApplicationDataProvider>(std::move(setup));
  }

  static DecodedDocumentField decoded(field::LogicalFieldRef field, std::u16string text = {}) {
    DecodedDocumentField result;
    result.field = std::move(field);
    result.text = std::move(text);
    result.caption = u"stale";
    result.key_kind = 9;
    result.key_text = u"stale";
    return result;
  }

  test::TempDir dir_;
  std::unique_ptr<DbfApplicationDataProvider> provider_;
};

TEST_F(DocumentFieldAnnotationTest, CaptionsComeFromTheBindingElseFromTheAttributeOfThePart) {
  using field::LogicalFieldRef;
  DecodedDocumentField goods = decoded(LogicalFieldRef::attribute_field(u"7"));
  goods.value.kind = value::kind::catalog_reference;
  goods.value.has_reference = true;
  goods.value.reference.object_kind = u"catalog";
  goods.value.reference.metadata = u"33";
  goods.value.reference.identity_mode = value::identity_mode::storage;
  goods.value.reference.storage = u"dbf-id:202020202031202020";
  std::vector<DecodedDocumentField> header = {
      goods, decoded(LogicalFieldRef::attribute_field(u"8")),
      decoded(LogicalFieldRef::attribute_field(u"9")), decoded(LogicalFieldRef::standard_field(7))};
  annotate_document_fields(header, DocumentPart::header, u"50", *provider_);
  EXPECT_EQ(header[0].caption, u"Sum");
  EXPECT_EQ(header[0].key_kind, reference_key_kind::catalog_code);
  EXPECT_EQ(header[0].key_object_name, u"Товары");
  EXPECT_EQ(header[0].key_text, u"00001");
  EXPECT_EQ(header[1].caption, u"");  // a line attribute in the header
  EXPECT_EQ(header[2].caption, u"Bound");
  for (const DecodedDocumentField& field : header) {
    if (&field == &header[0]) continue;
    EXPECT_EQ(field.key_kind, 0);
    EXPECT_EQ(field.key_text, u"");
  }
  EXPECT_EQ(header[3].caption, u"");

  std::vector<DecodedDocumentField> lines = {decoded(LogicalFieldRef::attribute_field(u"8")),
                                             decoded(LogicalFieldRef::attribute_field(u"7"))};
  annotate_document_fields(lines, DocumentPart::lines, u"50", *provider_);
  EXPECT_EQ(lines[0].caption, u"Goods");
  EXPECT_EQ(lines[1].caption, u"");
}

TEST_F(DocumentFieldAnnotationTest, CodeFieldsAreFoundByTrimmedTextInAnyCase) {
  using field::LogicalFieldRef;
  const std::vector<DecodedDocumentField> fields = {
      decoded(LogicalFieldRef::standard_field(2), u"ab-1"),
      decoded(LogicalFieldRef::standard_field(1), u"  Ab-1  "),
      decoded(LogicalFieldRef::standard_field(1), u"Б-2")};
  EXPECT_EQ(find_row_by_code_text(fields, u"aB-1"), &fields[1]);
  EXPECT_EQ(find_row_by_code_text(fields, u"б-2"), &fields[2]);
  EXPECT_EQ(find_row_by_code_text(fields, u"c-3"), nullptr);
}

}  // namespace
}  // namespace pelmora77::data
