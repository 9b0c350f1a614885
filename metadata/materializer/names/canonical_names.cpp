// Canonical names of the source tree. The code page work is the program's one strict
// Windows-1251 encoder, the object-name rewrite is the interface tree's check_canonical_name and
// the case key is the model's invariant upper case, so a name the writer makes is the name the
// loader and the interface reader look for.
#include "metadata/materializer/names/canonical_names.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "core/failure.h"
#include "core/text/cp1251.h"
#include "metadata/interfaces/src_file_names.h"
#include "metadata/md/materializer_failure.h"
#include "metadata/model/name_keys.h"
#include "metadata/source/source_text.h"

namespace pelmora77 {

std::u16string canonical_case_key(std::u16string_view name) {
  return application::invariant_upper_name(name);
}

namespace configuration_materializer {
namespace {

bool is_forbidden_in_basename(char16_t unit) {
  if (unit < 0x20) return true;
  switch (unit) {
    case u'<':
    case u'>':
    case u':':
    case u'"':
    case u'/':
    case u'\\':
    case u'|':
    case u'?':
    case u'*':
      return true;
    default:
      return false;
  }
}

// The device names of the shared test plus CLOCK$, which only an exact basename can still hold.
bool is_reserved_basename(std::u16string_view name) {
  if (source::is_windows_reserved_name(name)) return true;
  const std::u16string_view stem = name.substr(0, name.find(u'.'));
  if (stem.size() != 6) return false;
  constexpr std::u16string_view clock = u"CLOCK$";
  for (size_t i = 0; i < stem.size(); ++i) {
    char16_t unit = stem[i];
    if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - u'a' + u'A');
    if (unit != clock[i]) return false;
  }
  return true;
}

}  // namespace

std::vector<uint8_t> to_cp1251(std::u16string_view text) {
  if (text.empty()) return {};
  if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    throw_failure(u"serialized_text_too_large",
                  u"Serialized text exceeds the Win32 conversion limit.");
  }
  const std::optional<std::string> bytes = text::encode_cp1251_strict(text);
  if (!bytes) {
    throw_failure(u"canonical_name_not_cp1251",
                  u"Canonical text contains a character outside CP1251.");
  }
  return std::vector<uint8_t>(bytes->begin(), bytes->end());
}

std::u16string canonical_basename(std::u16string_view name) {
  to_cp1251(name);
  const auto unsafe = [] {
    throw_failure(u"canonical_name_unsafe", u"Logical name is not a safe exact Windows basename.");
  };
  if (name.empty() || name == u"." || name == u"..") unsafe();
  for (const char16_t unit : name) {
    if (is_forbidden_in_basename(unit)) unsafe();
  }
  if (name.back() == u'.' || name.back() == u' ') unsafe();
  if (is_reserved_basename(name)) {
    throw_failure(u"canonical_name_reserved",
                  u"Logical name resolves to a reserved Windows device.");
  }
  return std::u16string(name);
}

std::u16string canonical_object_name(std::u16string_view name) {
  try {
    return check_canonical_name(name);
  } catch (const pelmora77::Failure& failure) {
    const std::string& code = failure.code();
    throw Failure(std::u16string(code.begin(), code.end()),
                  u"Invalid canonical name: " + std::u16string(name));
  }
}

std::u16string object_kind_folder(std::u16string_view kind) {
  if (kind == u"catalog") return u"Справочники";
  if (kind == u"document") return u"Документы";
  if (kind == u"journal") return u"ЖурналыДокументов";
  if (kind == u"report") return u"Отчеты";
  if (kind == u"processing") return u"Обработки";
  return {};
}

}  // namespace configuration_materializer
}  // namespace pelmora77
