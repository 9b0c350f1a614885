// The folder flag of catalog rows.
#include "data/dbf/writes/encoding/catalog_folder_flag.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/value/applied/v7_value.h"
#include "data/dbf/bindings/name_keys.h"
#include "storage/images/dbf_storage_image.h"

namespace pelmora77::data {

void write_catalog_folder_flag(own_document_storage::Image& image, uint32_t row,
                               std::string_view column, const value::V7Value& value) {
  if (value.kind == value::kind::undefined || value.kind == value::kind::empty) return;
  std::u16string code;
  if (value.kind == value::kind::boolean) {
    code = value.boolean ? u"1" : u"2";
  } else if (value.kind == value::kind::number) {
    code = trim_white_space(value.number);
    std::replace(code.begin(), code.end(), u',', u'.');
  }
  if (code != u"1" && code != u"2") {
    throw std::runtime_error(std::string(column) +
                             ": catalog folder flag requires typed boolean or numeric 1/2");
  }
  image.write_field_text(row, column, code);
}

}  // namespace pelmora77::data
