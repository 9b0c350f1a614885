// Forms for objects that have none: a generated element form, a generated list form, and the
// list columns derived from the fixed columns of a parsed form (falling back to the generated
// list when none qualifies). The list form is the list window's description of a list.
#pragma once

#include "metadata/forms/object_form.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pelmora77::form {

struct ListColumn {
  std::u16string caption;
  std::u16string data_path;
  int32_t width = 0;  // dialog units
  bool visible = false;
  bool enabled = false;
  bool shown = false;
  std::u16string reserved_text;
  SourceLocation location;
  std::u16string text_13;
  int32_t value_type = 0;
  int32_t value_length = 0;
  int32_t value_precision = 0;
  // Only for a static control that shows no model field ("0") but has a data path.
  std::u16string formula;
  int32_t control_index = -1;  // -1 for the generated column
};

struct ListFormDescription {
  std::u16string object_name;
  std::u16string form_name;
  std::u16string caption;
  std::vector<ListColumn> columns;
  bool has_columns = false;
  // A fallback: generated, or derived from an invalid or generated element form.
  bool generated = false;
  std::u16string reserved_text;
};

// Form name "default", one edit field for "Наименование", 384 by 90 dialog units.
ObjectFormDescription generate_default_form(const std::u16string& object_name,
                                            const std::u16string& caption);
// One "Наименование" column; an empty form name becomes "default-list".
ListFormDescription generate_default_list_form(const std::u16string& object_name,
                                               const std::u16string& form_name,
                                               const std::u16string& caption);
ListFormDescription list_form_from_description(const ObjectFormDescription& description,
                                               const std::u16string& object_name,
                                               const std::u16string& form_name,
                                               const std::u16string& caption);

}  // namespace pelmora77::form
