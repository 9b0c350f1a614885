// Picture gallery files and date field roles of form descriptions.
#include "metadata/forms/form_pictures_and_dates.h"

#include "core/text/text.h"
#include "core/value/applied/value_date_number.h"
#include "metadata/model/name_keys.h"
#include "platform/file_system.h"

#include <filesystem>

namespace pelmora77::form {

namespace {

bool is_regular_file(const std::u16string& path) {
  platform::PathInfo info;
  return platform::path_info(path, &info) && info.kind == platform::PathKind::file;
}

bool contains(std::u16string_view text, std::u16string_view part) {
  return text.find(part) != std::u16string_view::npos;
}

bool contains_any(std::u16string_view text, std::initializer_list<std::u16string_view> parts) {
  for (std::u16string_view part : parts) {
    if (contains(text, part)) return true;
  }
  return false;
}

bool ends_with_any(std::u16string_view text, std::initializer_list<std::u16string_view> ends) {
  for (std::u16string_view end : ends) {
    if (text.ends_with(end)) return true;
  }
  return false;
}

int32_t module_role(const FormControl& control, const std::u16string& module) {
  for (const std::u16string* name : {&control.data_path, &control.name}) {
    if (name->empty()) continue;
    const std::u16string assigned = normalize_match_text(*name, true) + u"=";
    if (contains(module, assigned + u"началопериодаби()")) return date_role_period_start;
    if (contains(module, assigned + u"конецпериодаби()")) return date_role_period_end;
    if (contains(module, assigned + u"рабочаядата()")) return date_role_working_date;
  }
  return date_role_none;
}

const std::u16string& key_text(const FormControl& control) {
  return control.data_path.empty() ? control.name : control.data_path;
}

int32_t name_role(const FormControl& control) {
  const std::u16string key = normalize_match_text(key_text(control), true);
  const std::u16string text = normalize_match_text(
      key_text(control) + u" " + control.caption + u" " + control.text_21 + u" " + control.text_22,
      false);
  const bool start = contains_any(text, {u"начал", u"с дат", u"begin", u"from"}) ||
                     ends_with_any(key, {u"датас", u"дата1", u"date1", u"период1", u"period1"});
  const bool end = contains_any(text, {u"конец", u"оконч", u"по дат", u"end", u"until"}) ||
                   ends_with_any(key, {u"датапо", u"дата2", u"date2", u"период2", u"period2"});
  if (start != end) return start ? date_role_period_start : date_role_period_end;
  if (key == u"дата" || key == u"date" ||
      contains_any(text, {u"на дату", u"рабочая дата", u"as of date"})) {
    return date_role_working_date;
  }
  return date_role_none;
}

}  // namespace

std::optional<std::u16string> resolve_picture_reference(const std::u16string& gallery_folder,
                                                        uint32_t picture_number) {
  if (gallery_folder.empty() || picture_number == 0) return std::nullopt;
  static constexpr char16_t hex_digits[] = u"0123456789abcdef";
  std::u16string base = u"__Picture.";
  for (int shift = 28; shift >= 0; shift -= 4)
    base.push_back(hex_digits[(picture_number >> shift) & 0xF]);
  const std::filesystem::path folder =
      std::filesystem::path(gallery_folder) / std::filesystem::path(u"PictureGallery");
  for (std::u16string_view extension : {u".bmp", u".ico", u".wmf"}) {
    const std::u16string path =
        (folder / std::filesystem::path(base + std::u16string(extension))).u16string();
    if (is_regular_file(path)) return path;
  }
  return std::nullopt;
}

std::vector<std::pair<int32_t, int32_t>> classify_date_fields(
    const ObjectFormDescription& description) {
  const std::u16string module = normalize_match_text(description.module_text, true);
  std::vector<std::pair<int32_t, int32_t>> roles;
  std::vector<std::u16string> keys;
  for (size_t index = 0; index < description.controls.size(); ++index) {
    const FormControl& control = description.controls[index];
    if (control.fixed || control.value_type != value_type_date) continue;
    if (control.data_path.empty() && control.name.empty()) continue;
    int32_t role = module_role(control, module);
    if (role == date_role_none) role = name_role(control);
    roles.emplace_back(static_cast<int32_t>(index), role);
    keys.push_back(normalize_match_text(key_text(control), true));
  }
  for (size_t first = 0; first < roles.size(); ++first) {
    for (size_t second = 0; second < roles.size(); ++second) {
      if (first == second || keys[first].empty() || keys[second].empty()) continue;
      if (!contains(module, u"ввестипериод(" + keys[first] + u"," + keys[second])) continue;
      roles[first].second = date_role_period_start;
      roles[second].second = date_role_period_end;
    }
  }
  if (roles.size() == 2 && roles[0].second == date_role_none && roles[1].second == date_role_none &&
      contains(module, u"периодстр(" + keys[0] + u"," + keys[1])) {
    roles[0].second = date_role_period_start;
    roles[1].second = date_role_period_end;
  }
  return roles;
}

std::u16string normalize_match_text(std::u16string_view text, bool drop_white_space) {
  std::u16string normalized;
  normalized.reserve(text.size());
  for (char16_t c : text) {
    if (drop_white_space && application::is_wide_space(c)) continue;
    if ((c >= u'A' && c <= u'Z') || (c >= 0x0410 && c <= 0x042F)) {
      c = static_cast<char16_t>(c + 0x20);
    } else if (c == 0x0401) {
      c = 0x0451;
    } else if (c >= 0x80) {
      c = value::to_lower_case(&c, 1)[0];
    }
    normalized.push_back(c);
  }
  return normalized;
}

std::optional<value::V7Value> select_date_by_role(int32_t role, const value::V7Value& working_date,
                                                  const value::V7Value& period_start,
                                                  const value::V7Value& period_end) {
  switch (role) {
    case date_role_working_date:
      return working_date;
    case date_role_period_start:
      return period_start;
    case date_role_period_end:
      return period_end;
    default:
      return std::nullopt;
  }
}

bool is_empty_date(const value::V7Value& value) {
  value::V7Date date;  // preset to 0001-01-01
  if (!value::read_date_value(value, date)) return false;
  return date.year < 2;
}

}  // namespace pelmora77::form
