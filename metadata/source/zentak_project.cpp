// The unpacking tool's project file and the resolution of source paths through it. The byte
// reader looks at the file as bytes (Windows-1251 case folding of keys, strict line ends) and
// only ever answers a result record; the text reader used for publication targets reads it as
// decoded lines. Both keep every mapped file inside "Unpack" and away from links.
#include "metadata/source/zentak_project.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "core/failure.h"

#include "core/text/cp1251.h"
#include "metadata/compound/cp1251_encoder.h"
#include "metadata/source/file_system_error.h"
#include "metadata/source/source_text.h"
#include "metadata/source/src_workspace.h"
#include "metadata/source/windows_path.h"
#include "platform/file_system.h"

namespace pelmora77::source {
namespace {

[[noreturn]] void fail(const std::string& code) { throw Failure(code); }

bool is_blank(char16_t unit) { return unit == u' ' || unit == u'\t'; }
bool is_blank_byte(char byte) { return byte == ' ' || byte == '\t'; }

std::u16string trim_blanks(std::u16string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && is_blank(text[begin])) ++begin;
  while (end > begin && is_blank(text[end - 1])) --end;
  return std::u16string(text.substr(begin, end - begin));
}

std::string_view trim_blank_bytes(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && is_blank_byte(text[begin])) ++begin;
  while (end > begin && is_blank_byte(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::u16string ascii_upper(std::u16string_view text) {
  std::u16string upper(text);
  for (char16_t& unit : upper) {
    if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - 32);
  }
  return upper;
}

bool is_project_separator(char16_t unit) { return unit == u'/' || unit == u'\\'; }

// Split at every separator; empty elements stay.
std::vector<std::u16string> split_keeping_empty(std::u16string_view text) {
  std::vector<std::u16string> elements(1);
  for (const char16_t unit : text) {
    if (is_project_separator(unit)) {
      elements.emplace_back();
    } else {
      elements.back().push_back(unit);
    }
  }
  return elements;
}

bool is_comment_start(char16_t unit) {
  return unit == u';' || unit == u'#' || unit == u'/' || unit == u'=';
}

UnpackMappingResult error_result(const char* code) {
  UnpackMappingResult result;
  result.code = code;
  return result;
}

bool has_allowed_extension(std::u16string_view path) {
  const size_t slash = path.find_last_of(u"/\\");
  const size_t dot = path.rfind(u'.');
  if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash)) {
    return false;
  }
  const std::u16string extension = ascii_upper(path.substr(dot));
  return extension == u".FRM" || extension == u".1S" || extension == u".FLS" ||
         extension == u".MDP" || extension == u".TXT";
}

std::u16string zentak_code(const std::string& code) {
  std::string text = "zentak-" + code;
  std::replace(text.begin(), text.end(), '_', '-');
  return std::u16string(text.begin(), text.end());
}

[[noreturn]] void raise_mapping_error(const UnpackMappingResult& result, std::string_view bytes) {
  const std::string& code = result.code;
  if (code == "ambiguous_key") fail("zentak-key-ambiguous");
  if (code == "mapping_empty") fail("zentak-mapping-empty");
  if (code == "prm_eol_invalid") fail("src-resource-must-use-crlf");
  if (code == "prm_encoding_bom") {
    fail(bytes.substr(0, 3) == "\xEF\xBB\xBF" ? "src-resource-utf8-bom-forbidden"
                                              : "src-resource-encoding-bom-forbidden");
  }
  if (code == "prm_invalid_byte") {
    const auto offset = static_cast<size_t>(result.offending_offset);
    if (offset < bytes.size() && static_cast<unsigned char>(bytes[offset]) == 0x98) {
      fail("src-resource-invalid-cp1251-byte");
    }
    fail("src-resource-control-byte-forbidden:offset=" + std::to_string(offset));
  }
  if (code == "path_rooted") fail("zentak-path-absolute");
  if (code == "path_parent_component") fail("zentak-path-traversal");
  if (code == "extension_forbidden") fail("zentak-extension-forbidden");
  const std::u16string other = zentak_code(code);
  fail(std::string(other.begin(), other.end()));
}

bool is_within(const std::u16string& path, const std::u16string& base) {
  return is_within_root(path, base);
}

platform::PathInfo info_of(const std::u16string& path, const char* operation) {
  platform::PathInfo info;
  if (!platform::path_info(path, &info)) throw_file_system_error(operation);
  return info;
}

// A file reached from the project folder without links and inside "Unpack".
void check_unpacked_file(const SrcWorkspace& workspace, const std::u16string& candidate) {
  const std::u16string unpack = join_path(workspace.project_root, {u"Unpack"});
  if (!is_within(candidate, unpack) ||
      info_of(candidate, "status").kind != platform::PathKind::file ||
      leaves_root_or_crosses_link(candidate, workspace.project_root)) {
    fail("zentak-source-unavailable");
  }
}

// Steps shared by both resolvers: the path's own checks, then whether a project file is to be
// read at all. True with *out set when the source tree itself answers.
bool resolve_in_tree(const SrcWorkspace& workspace, std::u16string* out,
                     const std::u16string& relative, std::u16string* key, std::string* prm) {
  if (relative.empty() || has_windows_root(relative)) fail("src-resource-path-invalid");
  const auto elements = relative_path_elements(relative);
  for (const auto& element : elements) {
    if (is_parent_element(element)) fail("src-resource-traversal");
  }
  *out = join_path(workspace.root, elements);
  *key = unpack_query_key(relative);
  if (workspace.project_root.empty() || key->empty()) return true;
  const std::u16string path = join_path(workspace.project_root, {u"Zentak.prm"});
  const platform::PathInfo info = info_of(path, "exists");
  if (info.kind == platform::PathKind::missing) return true;
  if (info.kind != platform::PathKind::file ||
      leaves_root_or_crosses_link(path, workspace.project_root) ||
      info.size > max_project_file_size) {
    fail("zentak-prm-unavailable");
  }
  if (info.size == 0) return true;
  std::vector<uint8_t> bytes;
  if (!platform::read_whole_file(path, max_project_file_size, &bytes)) {
    fail("zentak-prm-unavailable");
  }
  prm->assign(bytes.begin(), bytes.end());
  return prm->empty();
}

}  // namespace

std::u16string decode_cp1251_bytes(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  for (const char byte : bytes) {
    const auto unit = static_cast<unsigned char>(byte);
    text.push_back(unit == 0x98 ? char16_t{0x98} : text::cp1251_unit(unit));
  }
  return text;
}

std::string encode_cp1251(std::u16string_view text) {
  std::string bytes = text::encode_cp1251(text);
  if (bytes.find('\x98') != std::string::npos) {
    throw std::runtime_error("text contains a character unavailable in CP1251");
  }
  return bytes;
}

unsigned char upper_cp1251_byte(unsigned char byte) {
  if ((byte >= 'a' && byte <= 'z') || byte >= 0xE0) return static_cast<unsigned char>(byte - 0x20);
  static constexpr std::array<std::pair<unsigned char, unsigned char>, 15> pairs{{
      {0x83, 0x81},
      {0x90, 0x80},
      {0x9A, 0x8A},
      {0x9C, 0x8C},
      {0x9D, 0x8D},
      {0x9E, 0x8E},
      {0x9F, 0x8F},
      {0xA2, 0xA1},
      {0xB3, 0xB2},
      {0xB4, 0xA5},
      {0xB8, 0xA8},
      {0xBA, 0xAA},
      {0xBC, 0xA3},
      {0xBE, 0xBD},
      {0xBF, 0xAF},
  }};
  for (const auto& [lower, upper] : pairs) {
    if (byte == lower) return upper;
  }
  return byte;
}

std::string upper_cp1251(std::string_view bytes) {
  std::string upper(bytes);
  for (char& byte : upper) {
    byte = static_cast<char>(upper_cp1251_byte(static_cast<unsigned char>(byte)));
  }
  return upper;
}

bool is_valid_entry_key(std::string_view key) {
  if (key.empty() || is_comment_start(static_cast<unsigned char>(key[0]))) return false;
  return std::none_of(key.begin(), key.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || byte == '=' || byte == 0x98;
  });
}

std::string check_path_component(std::u16string_view element) {
  if (element.empty() || element == u".") return {};
  if (element.back() == u' ' || element.back() == u'.') return "path_ambiguous_component";
  for (const char16_t unit : element) {
    if (unit < 0x20 || std::u16string_view(u"\"<>|?*:").find(unit) != std::u16string_view::npos) {
      return "path_invalid_char";
    }
  }
  const std::u16string stem = ascii_upper(element.substr(0, element.find(u'.')));
  if (stem == u"CON" || stem == u"PRN" || stem == u"AUX" || stem == u"NUL") {
    return "path_device_component";
  }
  if (stem.size() == 4 && (stem.compare(0, 3, u"COM") == 0 || stem.compare(0, 3, u"LPT") == 0) &&
      stem[3] >= u'1' && stem[3] <= u'9') {
    return "path_device_component";
  }
  return {};
}

UnpackBinding make_unpack_binding(const std::u16string& name, const std::u16string& root,
                                  bool strip_prefix) {
  UnpackBinding binding{name, {}, strip_prefix, false};
  const auto invalid = [&] {
    binding.name.clear();
    binding.root.clear();
    binding.valid = false;
    return binding;
  };
  if (name.empty() || root.empty()) return invalid();
  std::u16string prefix;
  size_t rest = 0;
  const auto letter = [](char16_t unit) {
    return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z');
  };
  if (root.size() >= 3 && letter(root[0]) && root[1] == u':' && is_project_separator(root[2])) {
    prefix = std::u16string{root[0], u':', u'/'};
    rest = 3;
  } else if (root.size() >= 2 && is_project_separator(root[0]) && is_project_separator(root[1]) &&
             (root.size() == 2 || (root[2] != u'?' && root[2] != u'.'))) {
    prefix = u"//";
    rest = 2;
#ifndef _WIN32
  } else if (is_project_separator(root[0])) {
    // The native build's own absolute paths start with one "/".
    prefix = u"/";
    rest = 1;
#endif
  } else {
    return invalid();
  }
  std::vector<std::u16string> elements;
  for (auto& element : split_keeping_empty(std::u16string_view(root).substr(rest))) {
    if (element.empty() || element == u".") continue;
    if (element == u".." || !check_path_component(element).empty()) return invalid();
    elements.push_back(std::move(element));
  }
  if (prefix == u"//" && elements.size() < 2) return invalid();
  binding.root = prefix;
  for (size_t i = 0; i < elements.size(); ++i) {
    if (i > 0) binding.root += u'/';
    binding.root += elements[i];
  }
  binding.valid = true;
  return binding;
}

UnpackMappingResult inspect_prm_bytes(std::string_view bytes, int line_end_policy) {
  UnpackMappingResult result;
  if (bytes.size() > max_project_file_size) {
    result.code = "prm_too_large";
    return result;
  }
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF" || bytes.substr(0, 2) == "\xFF\xFE" ||
      bytes.substr(0, 2) == "\xFE\xFF") {
    result.code = "prm_encoding_bom";
    return result;
  }
  bool crlf = false;
  bool lf = false;
  bool cr = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == '\r') {
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
        crlf = true;
        ++i;
      } else {
        cr = true;
      }
    } else if (byte == '\n') {
      lf = true;
    } else if (byte == 0x98 || (byte < 0x20 && byte != '\t')) {
      result.code = "prm_invalid_byte";
      result.offending_offset = static_cast<int32_t>(i);
      return result;
    }
  }
  const int kinds = int{crlf} + int{lf} + int{cr};
  result.line_end_kind = kinds == 0  ? "none"
                         : kinds > 1 ? "mixed"
                         : crlf      ? "crlf"
                         : lf        ? "lf"
                                     : "cr";
  if (line_end_policy == crlf_only && kinds > 0 && result.line_end_kind != "crlf") {
    result.code = "prm_eol_invalid";
  }
  return result;
}

void scan_prm_entries(std::string_view bytes, std::string_view upper_key,
                      std::vector<PrmLineDiagnostic>* diagnostics, UnpackMappingResult* result,
                      std::string* value) {
  int32_t number = 0;
  size_t at = 0;
  while (at <= bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = bytes.size();
    ++number;
    const std::string_view line = trim_blank_bytes(bytes.substr(at, end - at));
    if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() &&
        bytes[end + 1] == '\n') {
      ++end;
    }
    at = end + 1;
    if (line.empty() || is_comment_start(static_cast<unsigned char>(line[0]))) continue;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      diagnostics->push_back({"ignored_line", {number}, -1});
      continue;
    }
    const std::string_view key = trim_blank_bytes(line.substr(0, equals));
    if (!is_valid_entry_key(key)) {
      diagnostics->push_back({"entry_key_invalid", {number}, -1});
      continue;
    }
    if (upper_cp1251(key) != upper_key) continue;
    result->matching_lines.push_back(number);
    *value = std::string(trim_blank_bytes(line.substr(equals + 1)));
  }
}

UnpackMappingResult normalize_mapped_path(const UnpackBinding& binding, std::u16string_view given) {
  if (!binding.valid) return error_result("binding_invalid");
  const std::u16string written = trim_blanks(given);
  std::u16string value = written;
  if (!value.empty() && (value.front() == u'"' || value.back() == u'"')) {
    if (value.size() < 2 || value.front() != u'"' || value.back() != u'"') {
      return error_result("mapping_quote_invalid");
    }
    value = value.substr(1, value.size() - 2);
  }
  if (value.find(u'"') != std::u16string::npos) return error_result("mapping_quote_invalid");
  if (value.empty()) return error_result("mapping_empty");
  if (is_project_separator(value[0]) || (value.size() > 1 && value[1] == u':')) {
    return error_result("path_rooted");
  }
  auto elements = split_keeping_empty(value);
  for (const auto& element : elements) {
    if (element == u"..") return error_result("path_parent_component");
  }
  for (const auto& element : elements) {
    const std::string code = check_path_component(element);
    if (!code.empty()) return error_result(code.c_str());
  }
  try {
    encode_cp1251(value);
  } catch (const std::exception&) {
    return error_result("path_invalid_char");
  }
  if (elements.back().empty() || elements.back() == u".") return error_result("path_not_file");
  if (binding.strip_prefix && ascii_upper(elements.front()) == u"UNPACK") {
    elements.erase(elements.begin());
  }
  std::u16string joined;
  for (const auto& element : elements) {
    if (element.empty() || element == u".") continue;
    if (!joined.empty()) joined += u'/';
    joined += element;
  }
  if (joined.empty()) return error_result("path_not_file");
  if (!has_allowed_extension(joined)) return error_result("extension_forbidden");
  UnpackMappingResult result;
  result.status = "mapped";
  result.value_as_written = written;
  result.mapped_path = joined;
  result.binding_name = binding.name;
  result.binding_root = binding.root;
  result.full_path = binding.root;
  if (result.full_path.empty() || result.full_path.back() != u'/') result.full_path += u'/';
  result.full_path += joined;
  return result;
}

UnpackMappingResult map_unpack_key(std::string_view bytes, std::u16string_view query_key,
                                   const UnpackBinding& binding, int line_end_policy) {
  std::string key;
  try {
    key = encode_cp1251(trim_blanks(query_key));
  } catch (const std::exception&) {
    return error_result("query_key_invalid");
  }
  if (!is_valid_entry_key(key)) return error_result("query_key_invalid");
  if (!binding.valid) return error_result("binding_invalid");
  UnpackMappingResult inspected = inspect_prm_bytes(bytes, line_end_policy);
  if (!inspected.code.empty()) return inspected;
  UnpackMappingResult scanned;
  std::string value;
  scan_prm_entries(bytes, upper_cp1251(key), &scanned.diagnostics, &scanned, &value);
  scanned.line_end_kind = inspected.line_end_kind;
  if (scanned.matching_lines.empty()) {
    scanned.status = "no_mapping";
    return scanned;
  }
  if (scanned.matching_lines.size() > 1) {
    scanned.code = "ambiguous_key";
    return scanned;
  }
  UnpackMappingResult result = normalize_mapped_path(binding, decode_cp1251_bytes(value));
  result.line_end_kind = inspected.line_end_kind;
  result.matching_lines = std::move(scanned.matching_lines);
  result.diagnostics = std::move(scanned.diagnostics);
  return result;
}

std::u16string unpack_query_key(std::u16string_view relative_path) {
  const auto elements = relative_path_elements(relative_path);
  if (elements.size() != 3 && elements.size() != 4) return {};
  static const std::array<std::pair<std::u16string_view, std::u16string_view>, 5> kinds{{
      {u"Документы", u"Документ"},
      {u"Справочники", u"Справочник"},
      {u"Отчеты", u"Отчет"},
      {u"Обработки", u"Обработка"},
      {u"ЖурналыДокументов", u"Журнал"},
  }};
  std::u16string kind;
  for (const auto& [folder, word] : kinds) {
    if (names_equal_ignoring_case(elements[0], folder)) kind = word;
  }
  if (kind.empty()) return {};
  const std::u16string base = kind + u"." + elements[1] + u".";
  const std::u16string& last = elements.back();
  if (elements.size() == 3 && kind == u"Документ" &&
      (names_equal_ignoring_case(last, u"МодульДокумента.1s") ||
       names_equal_ignoring_case(last, u"МодульПроведения.1s"))) {
    return base + u"Модуль Документа";
  }
  std::u16string suffix;
  if (names_equal_ignoring_case(last, u"Форма.frm")) suffix = u".Диалог";
  if (names_equal_ignoring_case(last, u"МодульФормы.1s")) suffix = u".Модуль";
  if (suffix.empty()) return {};
  if (elements.size() == 3) return base + u"Форма" + suffix;
  const std::u16string& form = elements[2];
  if (names_equal_ignoring_case(form, u"ФормаГруппы")) return base + u"Форма группы" + suffix;
  if (form.size() > 4 && names_equal_ignoring_case(form.substr(form.size() - 4), u".fls")) {
    const std::u16string name = form.substr(0, form.size() - 4);
    if (names_equal_ignoring_case(name, u"ФормаСписка")) return base + u"Форма списка" + suffix;
    return base + name + suffix;
  }
  return {};
}

bool open_zentak_project(SrcWorkspace& workspace, const std::u16string& given) {
  workspace.last_error.clear();
  workspace.project_root.clear();
  try {
    std::u16string folder;
    if (!platform::weakly_canonical_path(given, &folder))
      throw_file_system_error("weakly_canonical");
    if (info_of(join_path(folder, {u"1Zu7.MD"}), "status").kind == platform::PathKind::file) {
      workspace.project_root = folder;
    }
    const std::u16string prm = join_path(folder, {u"Zentak.prm"});
    const std::u16string unpack = join_path(folder, {u"Unpack"});
    const platform::PathInfo prm_info = info_of(prm, "exists");
    const platform::PathInfo unpack_info = info_of(unpack, "exists");
    if (prm_info.kind == platform::PathKind::missing) return true;
    if (prm_info.kind != platform::PathKind::file || leaves_root_or_crosses_link(prm, folder)) {
      fail("zentak-project-root-invalid");
    }
    if (prm_info.size == 0 && unpack_info.kind == platform::PathKind::missing) {
      workspace.project_root = folder;
      return true;
    }
    if (unpack_info.kind != platform::PathKind::directory ||
        leaves_root_or_crosses_link(unpack, folder)) {
      fail("zentak-project-root-invalid");
    }
    workspace.project_root = folder;
    return true;
  } catch (const std::exception& error) {
    workspace.last_error = utf8_to_wide_strict(error.what());
    return false;
  }
}

void resolve_src_read_path(const SrcWorkspace& workspace, std::u16string* out,
                           const std::u16string& relative_path) {
  std::u16string key;
  std::string prm;
  if (resolve_in_tree(workspace, out, relative_path, &key, &prm)) return;
  const UnpackBinding binding =
      make_unpack_binding(u"workspace", join_path(workspace.project_root, {u"Unpack"}), true);
  const UnpackMappingResult result = map_unpack_key(prm, key, binding, crlf_only);
  if (result.status == "no_mapping") return;
  if (result.status != "mapped") raise_mapping_error(result, prm);
  std::vector<std::u16string> elements{u"Unpack"};
  for (auto& element : split_path_elements(result.mapped_path)) elements.push_back(element);
  const std::u16string candidate = join_path(workspace.project_root, elements);
  check_unpacked_file(workspace, candidate);
  *out = candidate;
}

void resolve_src_target(const SrcWorkspace& workspace, std::u16string* out,
                        const std::u16string& relative_path) {
  std::u16string key;
  std::string prm;
  if (resolve_in_tree(workspace, out, relative_path, &key, &prm)) return;
  // A UTF-16 mark passes the text rules byte by byte, but the byte reader refuses it: without
  // this the publication would write the tree's file while reads come from the mapped one.
  if (prm.substr(0, 2) == "\xFF\xFE" || prm.substr(0, 2) == "\xFE\xFF") {
    fail("src-resource-encoding-bom-forbidden");
  }
  check_src_text_rules(prm);
  const std::u16string text = text::decode_cp1251(prm);
  std::u16string value;
  bool matched = false;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find(u'\n', at);
    if (end == std::u16string::npos) end = text.size();
    const std::u16string line =
        trim_text_whitespace(std::u16string_view(text).substr(at, end - at));
    at = end + 1;
    if (line.empty() || line[0] == u';' || line[0] == u'/' || line[0] == u'#' || line[0] == u'=') {
      continue;
    }
    const size_t equals = line.find(u'=');
    if (equals == std::u16string::npos) continue;
    if (!names_equal_ignoring_case(trim_text_whitespace(line.substr(0, equals)), key)) continue;
    if (matched) fail("zentak-key-ambiguous");
    matched = true;
    value = trim_text_whitespace(line.substr(equals + 1));
    if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"') {
      value = value.substr(1, value.size() - 2);
    }
    if (value.empty()) fail("zentak-mapping-empty");
  }
  if (!matched) return;
  if (has_windows_root(value)) fail("zentak-path-absolute");
  auto elements = relative_path_elements(value);
  for (const auto& element : elements) {
    if (is_parent_element(element)) fail("zentak-path-traversal");
  }
  // An element Windows reads as a device, a stream or with its trailing dots dropped names no
  // file of the project.
  for (const auto& element : elements) {
    if (!is_portable_element(element)) fail("zentak-source-unavailable");
  }
  if (!elements.empty() && names_equal_ignoring_case(elements.front(), u"Unpack")) {
    elements.erase(elements.begin());
  }
  elements.insert(elements.begin(), u"Unpack");
  const std::u16string candidate = join_path(workspace.project_root, elements);
  check_unpacked_file(workspace, candidate);
  if (!has_allowed_extension(candidate)) fail("zentak-extension-forbidden");
  *out = candidate;
}

}  // namespace pelmora77::source
