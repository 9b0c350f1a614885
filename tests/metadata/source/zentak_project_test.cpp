#include "metadata/source/zentak_project.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "metadata/source/publication_run.h"
#include "metadata/source/src_workspace.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::source {
namespace {

namespace fs = std::filesystem;
using test::wide;

// Справочник.Номенклатура.Форма.Диалог in Windows-1251, and the same in lower case.
const std::string catalog_key =
    "\xD1\xEF\xF0\xE0\xE2\xEE\xF7\xED\xE8\xEA.\xCD\xEE\xEC\xE5\xED\xEA\xEB\xE0\xF2\xF3\xF0\xE0."
    "\xD4\xEE\xF0\xEC\xE0.\xC4\xE8\xE0\xEB\xEE\xE3";
const std::u16string catalog_query = u"Справочник.Номенклатура.Форма.Диалог";

std::string lower_cp1251(std::string text) {
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0xC0 && byte <= 0xDF) c = static_cast<char>(byte + 0x20);
  }
  return text;
}

UnpackBinding test_binding(bool strip = true) {
  return make_unpack_binding(u"workspace", u"C:/Base/Unpack", strip);
}

TEST(ZentakMapping, ProjectFileLinesAndTheirResults) {
  const std::string k = catalog_key;
  const struct {
    const char* label;
    std::string bytes;
    const char* status;
    const char* code;
    std::u16string mapped;
  } cases[] = {
      {"plain entry", k + "=Forms/Item.frm\r\n", "mapped", "", u"Forms/Item.frm"},
      {"blanks around key and value", " \t" + k + " \t=\t Forms/Item.frm \t\r\n", "mapped", "",
       u"Forms/Item.frm"},
      {"lower-case Cyrillic key", lower_cp1251(k) + "=Forms/Item.frm\r\n", "mapped", "",
       u"Forms/Item.frm"},
      {"quoted value", k + "=\"Forms/Item.frm\"\r\n", "mapped", "", u"Forms/Item.frm"},
      {"Unpack prefix and backslashes", k + "=Unpack\\Forms\\Item.frm\r\n", "mapped", "",
       u"Forms/Item.frm"},
      {"doubled separator", k + "=Forms//Item.frm\r\n", "mapped", "", u"Forms/Item.frm"},
      {"dot elements", k + "=./Forms/./Item.frm\r\n", "mapped", "", u"Forms/Item.frm"},
      {"mixed-case extension", k + "=Forms/Item.Frm\r\n", "mapped", "", u"Forms/Item.Frm"},
      {"each allowed extension", k + "=a.1S\r\n", "mapped", "", u"a.1S"},
      {"comment lines skipped",
       ";" + k + "=x.frm\r\n#" + k + "=x.frm\r\n/" + k + "=x.frm\r\n=" + k + "\r\n" + k +
           "=y.txt\r\n",
       "mapped", "", u"y.txt"},
      {"comment after leading blank", " #" + k + "=x.frm\r\n", "no_mapping", "", u""},
      {"line without equals", k + "\r\n", "no_mapping", "", u""},
      {"other key", "Other=x.frm\r\n", "no_mapping", "", u""},
      {"empty file", "", "no_mapping", "", u""},
      {"no line end", k + "=x.frm", "mapped", "", u"x.frm"},
      {"duplicate key with equal values", k + "=x.frm\r\n" + k + "=x.frm\r\n", "error",
       "ambiguous_key", u""},
      {"duplicate key in other case", k + "=x.frm\r\n" + lower_cp1251(k) + "=y.frm\r\n", "error",
       "ambiguous_key", u""},
      {"LF line ends", k + "=x.frm\n", "error", "prm_eol_invalid", u""},
      {"mixed line ends", "a=b\r\n" + k + "=x.frm\n", "error", "prm_eol_invalid", u""},
      {"lone CR", k + "=x.frm\r", "error", "prm_eol_invalid", u""},
      {"UTF-8 mark", "\xEF\xBB\xBF" + k + "=x.frm\r\n", "error", "prm_encoding_bom", u""},
      {"UTF-16 mark", "\xFF\xFE" + k + "=x.frm\r\n", "error", "prm_encoding_bom", u""},
      {"control byte", k + "=x\x01.frm\r\n", "error", "prm_invalid_byte", u""},
      {"byte 0x98", k + "=x\x98.frm\r\n", "error", "prm_invalid_byte", u""},
      {"one-sided quote", k + "=\"x.frm\r\n", "error", "mapping_quote_invalid", u""},
      {"quote inside", k + "=a\"b.frm\r\n", "error", "mapping_quote_invalid", u""},
      {"two quotes", k + "=\"\"\r\n", "error", "mapping_empty", u""},
      {"empty value", k + "=  \r\n", "error", "mapping_empty", u""},
      {"rooted value", k + "=/x.frm\r\n", "error", "path_rooted", u""},
      {"drive value", k + "=C:x.frm\r\n", "error", "path_rooted", u""},
      {"parent element", k + "=a/../x.frm\r\n", "error", "path_parent_component", u""},
      {"device name", k + "=a/CON.frm\r\n", "error", "path_device_component", u""},
      {"COM port", k + "=com1.txt\r\n", "error", "path_device_component", u""},
      {"element ending in a dot", k + "=a./x.frm\r\n", "error", "path_ambiguous_component", u""},
      {"invalid character", k + "=a/x?.frm\r\n", "error", "path_invalid_char", u""},
      {"ends in a separator", k + "=a/x.frm/\r\n", "error", "path_not_file", u""},
      {"only the prefix", k + "=Unpack/\r\n", "error", "path_not_file", u""},
      {"forbidden extension", k + "=a/x.mxl\r\n", "error", "extension_forbidden", u""},
      {"no extension", k + "=a/x\r\n", "error", "extension_forbidden", u""},
  };
  for (const auto& c : cases) {
    const auto result = map_unpack_key(c.bytes, catalog_query, test_binding(), crlf_only);
    EXPECT_EQ(result.status, c.status) << c.label;
    EXPECT_EQ(result.code, c.code) << c.label;
    EXPECT_EQ(result.mapped_path, c.mapped) << c.label;
  }
}

TEST(ZentakMapping, ResultCarriesLinesDiagnosticsAndTheFullPath) {
  auto result = map_unpack_key("junk line\r\n" + catalog_key + "= Unpack/F/a.frm \r\n",
                               u"  " + catalog_query + u"\t", test_binding(), crlf_only);
  EXPECT_EQ(result.status, "mapped");
  EXPECT_EQ(result.line_end_kind, "crlf");
  EXPECT_EQ(result.matching_lines, std::vector<int32_t>{2});
  ASSERT_EQ(result.diagnostics.size(), 1u);
  EXPECT_EQ(result.diagnostics[0].code, "ignored_line");
  EXPECT_EQ(result.diagnostics[0].line_numbers, std::vector<int32_t>{1});
  EXPECT_EQ(result.value_as_written, u"Unpack/F/a.frm");
  EXPECT_EQ(result.binding_root, u"C:/Base/Unpack");
  EXPECT_EQ(result.full_path, u"C:/Base/Unpack/F/a.frm");
  // Without the strip flag the element stays part of the path.
  result = map_unpack_key(catalog_key + "=Unpack/a.frm\r\n", catalog_query, test_binding(false),
                          crlf_only);
  EXPECT_EQ(result.mapped_path, u"Unpack/a.frm");
  // An invalid key on a line is reported, not matched.
  std::vector<PrmLineDiagnostic> diagnostics;
  UnpackMappingResult scanned;
  std::string value;
  scan_prm_entries(
      "a\x7F"
      "b=x\r\n",
      "A\x7F"
      "B",
      &diagnostics, &scanned, &value);
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0].code, "entry_key_invalid");
  EXPECT_TRUE(scanned.matching_lines.empty());
}

TEST(ZentakMapping, ByteChecksOfTheWholeFile) {
  EXPECT_EQ(inspect_prm_bytes(std::string(max_project_file_size, 'a'), crlf_only).code, "");
  EXPECT_EQ(inspect_prm_bytes(std::string(max_project_file_size + 1, 'a'), crlf_only).code,
            "prm_too_large");
  EXPECT_EQ(inspect_prm_bytes("a\nb\n", crlf_only).line_end_kind, "lf");
  EXPECT_EQ(inspect_prm_bytes("a\r\nb\n", crlf_only).line_end_kind, "mixed");
  EXPECT_EQ(inspect_prm_bytes("a\nb\n", 0).code, "");
  const auto clean = inspect_prm_bytes("a\tb", crlf_only);
  EXPECT_EQ(clean.code, "");
  EXPECT_EQ(clean.line_end_kind, "none");
  const auto bad = inspect_prm_bytes("ab\r\nc\x01", crlf_only);
  EXPECT_EQ(bad.code, "prm_invalid_byte");
  EXPECT_EQ(bad.offending_offset, 5);
  EXPECT_EQ(bad.line_end_kind, "none");
  EXPECT_EQ(map_unpack_key("a=b.frm", u"", test_binding(), crlf_only).code, "query_key_invalid");
  EXPECT_EQ(map_unpack_key("a=b.frm", u"#a", test_binding(), crlf_only).code, "query_key_invalid");
  EXPECT_EQ(map_unpack_key("a=b.frm", u"a€☺", test_binding(), crlf_only).code, "query_key_invalid");
  EXPECT_EQ(map_unpack_key("a=b.frm", u"a", UnpackBinding{}, crlf_only).code, "binding_invalid");
}

TEST(ZentakMapping, BindingRootsAndCaseFolding) {
  const struct {
    std::u16string root;
    bool valid;
    std::u16string normalized;
  } cases[] = {
      {u"C:\\Base\\.\\Unpack", true, u"C:/Base/Unpack"},
      {u"\\\\server\\share\\Unpack", true, u"//server/share/Unpack"},
      {u"\\\\server", false, u""},
      {u"\\\\?\\C:\\x", false, u""},
      {u"C:Base", false, u""},
      {u"Base/Unpack", false, u""},
      {u"C:/Base/../Unpack", false, u""},
      {u"C:/Base/NUL/Unpack", false, u""},
  };
  for (const auto& c : cases) {
    const auto binding = make_unpack_binding(u"workspace", c.root, true);
    EXPECT_EQ(binding.valid, c.valid);
    EXPECT_EQ(binding.root, c.normalized);
  }
  EXPECT_FALSE(make_unpack_binding(u"", u"C:/x", true).valid);
  EXPECT_EQ(upper_cp1251_byte(0xB8), 0xA8);  // ё
  EXPECT_EQ(upper_cp1251_byte(0xFF), 0xDF);  // я
  EXPECT_EQ(upper_cp1251_byte(0xA2), 0xA1);
  EXPECT_EQ(upper_cp1251_byte('q'), 'Q');
  EXPECT_EQ(upper_cp1251_byte(0xA8), 0xA8);
  EXPECT_EQ(decode_cp1251_bytes("\x98\xC0"), std::u16string(u"\u0098А"));
  EXPECT_ANY_THROW(encode_cp1251(u"\u0098"));
  EXPECT_EQ(encode_cp1251(u"Ёж"), "\xA8\xE6");
}

TEST(ZentakQueryKey, KeysOfSourcePaths) {
  const struct {
    std::u16string path;
    std::u16string key;
  } cases[] = {
      {u"Справочники/Номенклатура/Форма.frm", u"Справочник.Номенклатура.Форма.Диалог"},
      {u"справочники/Номенклатура/форма.FRM", u"Справочник.Номенклатура.Форма.Диалог"},
      {u"Документы/Счет/МодульДокумента.1s", u"Документ.Счет.Модуль Документа"},
      {u"Документы/Счет/МодульПроведения.1s", u"Документ.Счет.Модуль Документа"},
      {u"Справочники/Банки/МодульДокумента.1s", u""},
      {u"Отчеты/Остатки/МодульФормы.1s", u"Отчет.Остатки.Форма.Модуль"},
      {u"Обработки/Загрузка/Форма.frm", u"Обработка.Загрузка.Форма.Диалог"},
      {u"Справочники/Банки/ФормаГруппы/Форма.frm", u"Справочник.Банки.Форма группы.Диалог"},
      {u"ЖурналыДокументов/Основной/ФормаСписка.fls/МодульФормы.1s",
       u"Журнал.Основной.Форма списка.Модуль"},
      {u"Справочники/Банки/Выбор.fls/Форма.frm", u"Справочник.Банки.Выбор.Диалог"},
      {u"Справочники/Банки/Прочее/Форма.frm", u""},
      {u"Справочники/Банки/Описание.txt", u""},
      {u"Перечисления/Виды/Форма.frm", u""},
      {u"Справочники/Форма.frm", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(unpack_query_key(c.path), c.key);
}

// A project folder around a canonical source tree, with a mapped form under "Unpack".
struct Project {
  test::TempDir dir;
  fs::path src = dir / "Src";
  fs::path unpack = dir / "Unpack";
  const std::u16string form = u"Справочники/Номенклатура/Форма.frm";

  Project() {
    fs::create_directories(src / u"Интерфейсы");
    fs::create_directories(src / u"Права");
    fs::create_directories(src / u"Справочники" / u"Номенклатура");
    fs::create_directories(unpack / "Forms");
    test::write_file(src / u"ОбъектыМетаданных.txt", "x\r\n");
    test::write_file(src / u"Справочники" / u"Номенклатура" / u"Форма.frm", "tree\r\n");
    test::write_file(unpack / "Forms" / "Item.frm", "unpacked\r\n");
  }

  void project_file(const std::string& bytes) { test::write_file(dir / "Zentak.prm", bytes); }

  SrcWorkspace open() {
    SrcWorkspace workspace;
    EXPECT_TRUE(check_src_root(workspace, wide(src)))
        << std::string(workspace.last_error.begin(), workspace.last_error.end());
    return workspace;
  }

  // What both resolvers raise for the form, or the file they name.
  std::pair<std::string, std::string> resolve_both(const SrcWorkspace& workspace) {
    std::pair<std::string, std::string> results;
    std::u16string out;
    results.first = test::error_of([&] { resolve_src_read_path(workspace, &out, form); });
    if (results.first.empty()) results.first = fs::path(out).filename().string();
    results.second = test::error_of([&] { resolve_src_target(workspace, &out, form); });
    if (results.second.empty()) results.second = fs::path(out).filename().string();
    return results;
  }
};

TEST(ZentakProject, DetectionOfTheProjectFolder) {
  {
    Project project;  // only "Unpack" beside the tree
    const auto workspace = project.open();
    EXPECT_TRUE(workspace.project_root.empty());
  }
  {
    Project project;
    project.project_file("");
    fs::remove_all(project.unpack);
    const auto workspace = project.open();
    EXPECT_EQ(fs::path(workspace.project_root), fs::weakly_canonical(project.dir.path()));
  }
  {
    Project project;
    test::write_file(project.dir / "1Zu7.MD", "md");
    fs::remove_all(project.unpack);
    const auto workspace = project.open();
    EXPECT_FALSE(workspace.project_root.empty());
  }
  {
    Project project;
    project.project_file("a=b\r\n");
    fs::remove_all(project.unpack);
    test::write_file(project.unpack, "not a folder");
    SrcWorkspace workspace;
    EXPECT_FALSE(check_src_root(workspace, wide(project.src)));
    EXPECT_EQ(workspace.last_error, u"zentak-project-invalid");
    EXPECT_FALSE(workspace.valid);
  }
}

TEST(ZentakProject, BothResolversThroughTheProjectFile) {
  const std::string k = catalog_key;
  const struct {
    const char* label;
    std::string bytes;
    const char* read;
    const char* target;
  } cases[] = {
      {"mapped", k + "=Unpack\\Forms\\Item.frm\r\n", "Item.frm", "Item.frm"},
      {"quoted", k + "=\"Forms/Item.frm\"\r\n", "Item.frm", "Item.frm"},
      {"no mapping", "Other=Forms/Item.frm\r\n", "Форма.frm", "Форма.frm"},
      {"comment", " #" + k + "=Forms/Item.frm\r\n", "Форма.frm", "Форма.frm"},
      {"empty file", "", "Форма.frm", "Форма.frm"},
      {"ambiguous", k + "=Forms/Item.frm\r\n" + k + "=Forms/Item.frm\r\n", "zentak-key-ambiguous",
       "zentak-key-ambiguous"},
      {"LF line ends", k + "=Forms/Item.frm\n", "src-resource-must-use-crlf",
       "src-resource-must-use-crlf"},
      {"UTF-16 mark", "\xFF\xFE" + k + "=x.frm\r\n", "src-resource-encoding-bom-forbidden",
       "src-resource-encoding-bom-forbidden"},
      {"UTF-8 mark", "\xEF\xBB\xBF" + k + "=x.frm\r\n", "src-resource-utf8-bom-forbidden",
       "src-resource-utf8-bom-forbidden"},
      {"one-sided quote", k + "=\"Forms/Item.frm\r\n", "zentak-mapping-quote-invalid",
       "zentak-source-unavailable"},
      {"empty value", k + "=\"\"\r\n", "zentak-mapping-empty", "zentak-mapping-empty"},
      {"absolute", k + "=/etc/x.frm\r\n", "zentak-path-absolute", "zentak-path-absolute"},
      {"traversal", k + "=../Src/x.frm\r\n", "zentak-path-traversal", "zentak-path-traversal"},
      {"missing file", k + "=Forms/None.frm\r\n", "zentak-source-unavailable",
       "zentak-source-unavailable"},
      {"forbidden extension", k + "=Forms/Item.mxl\r\n", "zentak-extension-forbidden",
       "zentak-source-unavailable"},
      {"device name", k + "=Forms/NUL.frm\r\n", "zentak-path-device-component",
       "zentak-source-unavailable"},
  };
  for (const auto& c : cases) {
    Project project;
    project.project_file(c.bytes);
    const auto workspace = project.open();
    const auto [read, target] = project.resolve_both(workspace);
    EXPECT_EQ(read, c.read) << c.label;
    EXPECT_EQ(target, c.target) << c.label;
  }
}

TEST(ZentakProject, AMappedFormIsReadAndPublishedThroughTheMapping) {
  Project project;
  test::write_file(project.unpack / "Forms" / "Item.mxl", "x");
  project.project_file(catalog_key + "=Forms/Item.frm\r\n");
  auto workspace = project.open();
  std::u16string text;
  ASSERT_TRUE(read_src_resource(workspace, project.form, &text))
      << std::string(workspace.last_error.begin(), workspace.last_error.end());
  EXPECT_EQ(text, u"unpacked\r\n");
  ASSERT_TRUE(begin_publication(workspace, 3, {u"src/" + project.form}));
  test::write_file(project.unpack / "Forms" / "Item.frm", "published\r\n");
  ASSERT_TRUE(finish_publication(workspace, 3, false, {}));
  EXPECT_EQ(test::read_file(project.unpack / "Forms" / "Item.frm"), "unpacked\r\n");
  EXPECT_EQ(test::read_file(project.src / u"Справочники" / u"Номенклатура" / u"Форма.frm"),
            "tree\r\n");
}

TEST(ZentakProject, AProjectFileOverTheLimitMakesMappedReadsUnavailable) {
  Project project;
  std::string bytes = catalog_key + "=Forms/Item.frm\r\n";
  bytes.resize(max_project_file_size, ' ');
  project.project_file(bytes);
  auto workspace = project.open();
  EXPECT_EQ(project.resolve_both(workspace).first, "Item.frm");
  bytes.push_back(' ');
  project.project_file(bytes);
  EXPECT_EQ(project.resolve_both(workspace).first, "zentak-prm-unavailable");
}

}  // namespace
}  // namespace pelmora77::source
