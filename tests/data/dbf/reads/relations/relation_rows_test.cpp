#include "data/dbf/reads/relations/relation_rows.h"

#include <gtest/gtest.h>

#include <string>

#include "core/value/applied/v7_value.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

TEST(RelationCellValue, ReadsEachStoredFormOfADocumentReference) {
  RelationFieldDescriptor one_kind;
  one_kind.value_kind = value::kind::document_reference;
  one_kind.document_kind = u"200";
  RelationFieldDescriptor any_document;
  any_document.value_kind = value::kind::document_reference;
  RelationFieldDescriptor any_catalog;
  any_catalog.value_kind = value::kind::catalog_reference;
  const struct {
    const char* name;
    const RelationFieldDescriptor* field;
    std::string raw;
    std::u16string text;
    int32_t kind;
    const char16_t* metadata;
    bool empty;
  } cases[] = {
      {"identity of the one kind", &one_kind, "    A1   ", u"A1", value::kind::document_reference,
       u"200", false},
      {"blank identity", &one_kind, "         ", u"", value::kind::document_reference, u"", true},
      {"kind and identity", &any_document, "  5K    A1   ", u"5K    A1",
       value::kind::document_reference, u"200", false},
      {"a catalog of open kind", &any_catalog, "  5K    A1   ", u"5K    A1",
       value::kind::catalog_reference, u"200", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const value::V7Value value = relation_cell_value(DecodedRelationCell{c.text, c.raw, c.field});
    EXPECT_EQ(value.kind, c.kind);
    EXPECT_EQ(value.reference.metadata, c.metadata);
    EXPECT_EQ(value.reference.empty, c.empty);
  }
  // Nine bytes of an unknown kind name no document.
  EXPECT_EQ(test::error_of([&] {
              relation_cell_value(DecodedRelationCell{u"A1", "    A1   ", &any_document});
            }),
            "invalid relation reference identity");
}

}  // namespace
}  // namespace pelmora77::data
