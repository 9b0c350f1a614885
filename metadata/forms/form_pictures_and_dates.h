// Two services the window runtime asks of a parsed form: the file of a picture that a control
// or a window names by number in the configuration's picture gallery, and the role of each date
// field (working date, period start, period end) so that empty date fields can be filled when
// the form opens. Roles are learnt from the form's module text first (assignments from the
// built-in period functions, calls of the period input functions) and from the field's name and
// captions otherwise.
#pragma once

#include "core/value/applied/v7_value.h"
#include "metadata/forms/object_form.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelmora77::form {

enum DateFieldRole : int32_t {
  date_role_none = 0,
  date_role_working_date = 1,
  date_role_period_start = 2,
  date_role_period_end = 3,
};

// "<folder>/PictureGallery/__Picture.<8 lower-case hex digits>" with ".bmp", ".ico" or ".wmf",
// the first that is an existing regular file; empty for an empty folder or picture 0.
std::optional<std::u16string> resolve_picture_reference(const std::u16string& gallery_folder,
                                                        uint32_t picture_number);

// (index in `controls`, role) of every date field that is not a fixed column, in control order.
std::vector<std::pair<int32_t, int32_t>> classify_date_fields(
    const ObjectFormDescription& description);

// Lower-cased (A–Z, А–Я, Ё by the fixed table, anything else by the system's lower case), with
// white space dropped when asked.
std::u16string normalize_match_text(std::u16string_view text, bool drop_white_space);

// The value for the role; none for role 0.
std::optional<value::V7Value> select_date_by_role(int32_t role, const value::V7Value& working_date,
                                                  const value::V7Value& period_start,
                                                  const value::V7Value& period_end);

// A date value whose year is 0 or 1.
bool is_empty_date(const value::V7Value& value);

}  // namespace pelmora77::form
