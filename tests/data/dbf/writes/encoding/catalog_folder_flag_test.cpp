// The ISFOLDER codes a catalog create writes for the standard field "Это группа".
#include "data/dbf/writes/encoding/catalog_folder_flag.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/value/applied/v7_value.h"
#include "storage/images/dbf_storage_image.h"
#include "tests/storage/images/catalog_image_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

value::V7Value folder_flag_value(int32_t kind, bool boolean, const std::u16string& number) {
  value::V7Value value;
  value.kind = kind;
  value.boolean = boolean;
  value.number = number;
  return value;
}

TEST(CatalogFolderFlag, CodesByValueAndRefusals) {
  test::TempDir dir;
  test::catalog_images::write_catalog(dir.path(), test::catalog_images::three_elements());
  struct Case {
    const char* name;
    value::V7Value value;
    std::string stored;  // the committed "2" when nothing is written
    std::string error;
  };
  const std::string refused = "ISFOLDER: catalog folder flag requires typed boolean or numeric 1/2";
  const Case cases[] = {
      {"true", folder_flag_value(value::kind::boolean, true, u""), "1", ""},
      {"false", folder_flag_value(value::kind::boolean, false, u""), "2", ""},
      {"number 1", folder_flag_value(value::kind::number, false, u" 1 "), "1", ""},
      {"undefined", folder_flag_value(value::kind::undefined, false, u""), "2", ""},
      {"number 1.0", folder_flag_value(value::kind::number, false, u"1.0"), "2", refused},
      {"number 3", folder_flag_value(value::kind::number, false, u"3"), "2", refused},
      {"text 1", folder_flag_value(value::kind::string, false, u"1"), "2", refused},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<own_document_storage::Image> image =
        own_document_storage::parse_dbf_record_layout(test::wide(dir / "SC1.DBF"));
    EXPECT_EQ(test::error_of([&] { write_catalog_folder_flag(*image, 0, "ISFOLDER", c.value); }),
              c.error)
        << c.name;
    EXPECT_EQ(test::text(image->field_bytes(0, "ISFOLDER", false)), c.stored) << c.name;
  }
}

}  // namespace
}  // namespace pelmora77::data
