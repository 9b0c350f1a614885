#include "tabledoc/moxel_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "tabledoc/moxel_outline.h"
#include "tests/support/moxel_writer.h"

namespace pelmora77::moxel {
namespace {

using test::cp1251;
using test::MoxelFileSpec;

MoxelReadResult read(std::vector<uint8_t> bytes) { return read_binary(std::move(bytes)); }
MoxelReadResult read(const MoxelFileSpec& spec) { return read(test::write_moxel(spec)); }

// A small document that uses every part of the format once.
MoxelFileSpec rich_spec() {
  MoxelFileSpec spec;
  spec.header_bytes[0] = 0x11;
  spec.header_bytes[4] = 0x55;
  spec.header_flag = 0x7E;
  spec.column_count = 4;
  spec.row_count = 6;
  spec.fonts = {{10, "Arial"}, {11, cp1251(u"Шрифт")}};
  spec.strings = {"one", cp1251(u"два")};
  spec.page_header.text = cp1251(u"Шапка страницы");
  spec.page_footer.details = "footer";
  spec.columns = {{1, {.mask = 0x800, .column_width = 80}}, {3, {}}};
  test::MoxelCellSpec bold{.column = 0, .format = {.mask = 0x5, .font_number = 11, .weight = 7}};
  bold.text = cp1251(u"Итого");
  test::MoxelCellSpec tagged{.column = 2};
  tagged.details = "Sum";
  std::vector<uint8_t> extension(23, 0);
  extension[4] = 4;
  extension[13] = 0x34;
  extension[14] = 0x12;
  extension[19] = 3;
  extension[20] = 0xAA;
  tagged.extension = extension;
  spec.rows = {{1, {.mask = 0x400, .row_height = 60}, {bold, tagged}},
               {4, {}, {{.column = 3, .format = {.mask = 0x4000, .text_colour = 55}}}}};
  test::MoxelObjectSpec picture;
  picture.kind = 4;
  picture.geometry[0] = 1;
  picture.geometry[1] = 2;
  picture.geometry[4] = 2;
  picture.geometry[5] = 3;
  picture.class_name = "Chart";
  picture.object_data = {1, 2, 3};
  test::MoxelObjectSpec drawing;
  drawing.kind = 5;
  drawing.kind5_data = {9, 9};
  spec.objects = {picture, drawing};
  spec.merges = {{0, 1, 1, 2}, {3, 5, 3, 5}};
  spec.column_sections = {{1, 2, 7, "Cols"}};
  spec.row_sections = {{0, 1, 0, cp1251(u"Шапка")}, {2, 5, 0, cp1251(u"Строка")}};
  spec.column_breaks = {2};
  spec.row_breaks = {3, 5};
  spec.areas = {{cp1251(u"Итоги"), 1, 2, 3, 0, 1, 2, 4}};
  return spec;
}

TEST(MoxelReader, SmallestVersion7FileIs153BytesAndReadsEmpty) {
  auto bytes = test::write_moxel({});
  ASSERT_EQ(bytes.size(), 153u);
  const auto result = read_binary(std::move(bytes));
  EXPECT_TRUE(bytes.empty());  // taken over
  ASSERT_TRUE(result.status.ok) << result.status.code;
  EXPECT_EQ(result.status.code, "ok");
  EXPECT_EQ(result.document.version, 7);
  EXPECT_TRUE(result.document.cells.empty());
  EXPECT_EQ(result.document.header_footer_bytes.size(), 64u);
  EXPECT_EQ(result.document.string_table_bytes.size(), 4u);
}

TEST(MoxelReader, ReadsEveryPartOfARichDocument) {
  auto spec = rich_spec();
  spec.tail = test::moxel_outline_extension({{0, 1, 0, 1, 4}, {0, 2, 0, 2, 3}, {1, 0, 0, 0, 3}});
  const auto result = read(spec);
  ASSERT_TRUE(result.status.ok) << result.status.code;
  const auto& d = result.document;
  EXPECT_EQ(d.header_bytes[0], 0x11);
  EXPECT_EQ(d.header_bytes[4], 0x55);
  EXPECT_EQ(d.header_flag, 0x7E);
  EXPECT_EQ(d.row_count, 6u);
  EXPECT_EQ(d.column_count, 4u);
  ASSERT_EQ(d.fonts.size(), 2u);
  EXPECT_EQ(d.fonts[1].face_name, u"Шрифт");
  ASSERT_EQ(d.cells.size(), 3u);
  EXPECT_EQ(d.cells[0].text, u"Итого");
  EXPECT_EQ(d.cells[0].font_name, u"Шрифт");
  EXPECT_EQ(d.cells[0].resolved_font_name, u"Шрифт");
  EXPECT_EQ(d.cells[0].weight, 7);
  EXPECT_EQ(d.cells[0].has_stored_format, 1);
  EXPECT_EQ(d.cells[1].details, u"Sum");
  EXPECT_EQ(d.cells[1].extension.valid, 1);
  EXPECT_EQ(d.cells[1].extension.byte4, 4);
  EXPECT_EQ(d.cells[1].extension.value13, 0x1234);
  EXPECT_EQ(d.cells[1].extension.payload, (std::vector<uint8_t>{0xAA, 0, 0}));
  EXPECT_EQ(d.cells[2].row, 4u);
  EXPECT_EQ(d.cells[2].text_colour, 55);
  EXPECT_EQ(d.column_widths, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 80}, {3, 0}}));
  EXPECT_EQ(d.row_heights, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 60}, {4, 0}}));
  ASSERT_EQ(d.objects.size(), 2u);
  EXPECT_EQ(d.objects[0].class_name, (std::vector<uint8_t>{'C', 'h', 'a', 'r', 't'}));
  EXPECT_EQ(d.objects[0].object_data, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(d.objects[0].bottom_row, 3u);
  EXPECT_EQ(d.objects[1].kind5_data, (std::vector<uint8_t>{9, 9}));
  ASSERT_EQ(d.merges.size(), 2u);
  ASSERT_EQ(d.sections.size(), 3u);
  EXPECT_EQ(d.sections[0].axis, 1u);
  EXPECT_EQ(d.sections[0].stored_word, 7u);
  EXPECT_EQ(d.sections[2].name, u"Строка");
  EXPECT_EQ(d.row_page_breaks, (std::vector<uint32_t>{3, 5}));
  EXPECT_EQ(d.column_page_breaks, (std::vector<uint32_t>{2}));
  ASSERT_EQ(d.named_areas.size(), 1u);
  EXPECT_EQ(d.named_areas[0].name, u"Итоги");
  EXPECT_EQ(d.named_areas[0].bottom, 4);
  ASSERT_EQ(d.outline_groups.size(), 3u);
  EXPECT_EQ(d.outline_groups[0].collapsed, 1);
  EXPECT_EQ(d.outline_groups[1].second_flag, 1);
  EXPECT_EQ(d.outline_groups[2].axis, 1u);
}

TEST(MoxelReader, DecodesStoredFormatFields) {
  MoxelFileSpec spec;
  spec.column_count = 1;
  spec.row_count = 1;
  const struct {
    int16_t stored_size;
    int16_t size;
    uint8_t alignment_byte, vertical_code, horizontal, flag, vertical;
  } cases[] = {
      {-40, 10, 0x06, 8, 3, 0, 2}, {-42, 10, 0x22, 24, 1, 1, 1}, {12, 12, 0x04, 7, 2, 0, 0}};
  for (const auto& c : cases) {
    spec.rows = {{0,
                  {},
                  {{.column = 0,
                    .format = {.font_size = c.stored_size,
                               .alignment_byte = c.alignment_byte,
                               .vertical_code = c.vertical_code}}}}};
    const auto result = read(spec);
    ASSERT_TRUE(result.status.ok) << result.status.code;
    const auto& cell = result.document.cells[0];
    EXPECT_EQ(cell.font_size, c.size) << c.stored_size;
    EXPECT_EQ(cell.horizontal_alignment, c.horizontal) << c.stored_size;
    EXPECT_EQ(cell.alignment_flag, c.flag) << c.stored_size;
    EXPECT_EQ(cell.vertical_alignment, c.vertical) << c.stored_size;
  }
}

TEST(MoxelReader, Version6RecordsAre30BytesAndPaddedInTheCell) {
  MoxelFileSpec spec;
  spec.version = 6;
  spec.column_count = 1;
  spec.row_count = 1;
  spec.rows = {{0, {}, {{.column = 0, .format = {.mask = 0x400000, .orientation = 90}}}}};
  const auto bytes = test::write_moxel(spec);
  // The empty file's three records lose 2 bytes each; the row adds its index (4), its record (30),
  // its cell list (2 + 4 + 2) and the cell's record (30).
  EXPECT_EQ(bytes.size(), 153u - 3 * 2 + 4 + 30 + 8 + 30);
  const auto result = read(bytes);
  ASSERT_TRUE(result.status.ok) << result.status.code;
  EXPECT_EQ(result.document.version, 6);
  EXPECT_EQ(result.document.cells[0].stored_format[30], 0);
  EXPECT_EQ(result.document.cells[0].stored_format[31], 0);
}

TEST(MoxelReader, RowListBeyondTheHeaderRaisesTheRowCount) {
  MoxelFileSpec spec;
  spec.column_count = 2;
  spec.row_count = 3;
  spec.rows = {{9, {}, {}}};
  const auto result = read(spec);
  ASSERT_TRUE(result.status.ok) << result.status.code;
  EXPECT_EQ(result.document.row_count, 10u);
}

TEST(MoxelReader, TableDefaultWidthFillsEveryColumn) {
  MoxelFileSpec spec;
  spec.column_count = 3;
  spec.table_format = {.mask = 0x800, .column_width = 50};
  spec.columns = {{1, {.mask = 0x800, .column_width = 70}}, {2, {.mask = 0x800}}};
  const auto result = read(spec);
  ASSERT_TRUE(result.status.ok) << result.status.code;
  EXPECT_EQ(result.document.column_widths,
            (std::vector<std::pair<uint32_t, uint32_t>>{{0, 50}, {1, 70}, {2, 50}}));
}

TEST(MoxelReader, FontReferencesResolveByNumberThenByPosition) {
  MoxelFileSpec spec;
  spec.column_count = 3;
  spec.row_count = 1;
  // Numbers 1 and 7: reference 1 is the number of the first font (not the position of the
  // second); reference 0 is free, so it names position 0.
  spec.fonts = {{1, "First"}, {7, "Second"}};
  spec.rows = {{0,
                {},
                {{.column = 0, .format = {.mask = 1, .font_number = 1}},
                 {.column = 1, .format = {.mask = 1, .font_number = 0}},
                 {.column = 2, .format = {.mask = 1, .font_number = 7}}}}};
  const auto result = read(spec);
  ASSERT_TRUE(result.status.ok) << result.status.code;
  EXPECT_EQ(result.document.cells[0].font_name, u"First");
  EXPECT_EQ(result.document.cells[1].font_name, u"First");
  EXPECT_EQ(result.document.cells[2].font_name, u"Second");
}

TEST(MoxelReader, TextsUseEveryLengthForm) {
  MoxelFileSpec spec;
  spec.column_count = 3;
  spec.row_count = 1;
  const std::string medium(300, 'm');
  const std::string large(70000, 'L');
  spec.rows = {{0, {}, {{.column = 0}, {.column = 1}, {.column = 2}}}};
  spec.rows[0].cells[0].text = "";
  spec.rows[0].cells[1].text = medium;
  spec.rows[0].cells[2].text = large;
  const auto result = read(spec);
  ASSERT_TRUE(result.status.ok) << result.status.code;
  EXPECT_EQ(result.document.cells[1].text.size(), 300u);
  EXPECT_EQ(result.document.cells[2].text.size(), 70000u);
}

TEST(MoxelReader, OneSingleCellMergeIsAccepted) {
  MoxelFileSpec spec;
  spec.column_count = 2;
  spec.row_count = 2;
  spec.merges = {{1, 1, 1, 1}};
  EXPECT_TRUE(read(spec).status.ok);
}

// Every failure code of the reader, each from a file with exactly one defect.
TEST(MoxelReader, EachDefectGivesItsCode) {
  const auto base = [] {
    MoxelFileSpec spec;
    spec.column_count = 3;
    spec.row_count = 3;
    return spec;
  };
  const auto from_spec = [&](std::function<void(MoxelFileSpec&)> change) {
    return [=] {
      auto spec = base();
      change(spec);
      return test::write_moxel(spec);
    };
  };
  const auto cut = [&](size_t keep) {
    return [=] {
      auto bytes = test::write_moxel(base());
      bytes.resize(keep);
      return bytes;
    };
  };
  const std::string bad_text = "a\x98";
  const struct {
    const char* name;
    std::function<std::vector<uint8_t>()> bytes;
    const char* code;
  } cases[] = {
      {"too large", [] { return std::vector<uint8_t>(kMaxFileBytes + 1, 0); },
       "moxel-binary-file-too-large"},
      {"24 bytes", cut(24), "moxel-binary-truncated"},
      {"header only", cut(25), "moxel-binary-truncated"},
      {"table format cut", cut(50), "moxel-binary-truncated"},
      {"sign", from_spec([](auto& s) { s.sign = "MOXCEX"; }), "moxel-binary-sign-invalid"},
      {"version 5 with bad counts", from_spec([](auto& s) {
         s.version = 5;
         s.row_count = 2000000;
       }),
       "moxel-binary-version-unsupported"},
      {"version 8", from_spec([](auto& s) { s.version = 8; }), "moxel-binary-version-unsupported"},
      {"column count", from_spec([](auto& s) { s.column_count = 1000001; }),
       "moxel-binary-count-invalid"},
      {"third count", from_spec([](auto& s) { s.third_count = 1000001; }),
       "moxel-binary-count-invalid"},
      {"table format colour",
       from_spec([](auto& s) { s.table_format = {.mask = 0x8000, .background_colour = 56}; }),
       "moxel-binary-truncated"},
      {"duplicate font number", from_spec([](auto& s) {
         s.fonts = {{3, "A"}, {3, "B"}};
       }),
       "moxel-binary-fonts-invalid"},
      {"font number too large", from_spec([](auto& s) {
         s.fonts = {{65536, "A"}};
       }),
       "moxel-binary-fonts-invalid"},
      {"font face 0x98", from_spec([&](auto& s) {
         s.fonts = {{0, bad_text}};
       }),
       "moxel-binary-fonts-invalid"},
      {"string text 0x98", from_spec([&](auto& s) { s.strings = {bad_text}; }),
       "moxel-binary-string-invalid"},
      {"page footer colour",
       from_spec([](auto& s) { s.page_footer.format = {.mask = 0x200, .border_colour = 60}; }),
       "moxel-binary-truncated"},
      {"column beyond count", from_spec([](auto& s) {
         s.columns = {{3, {}}};
       }),
       "moxel-binary-columns-invalid"},
      {"columns not ascending", from_spec([](auto& s) {
         s.columns = {{1, {}}, {1, {}}};
       }),
       "moxel-binary-columns-invalid"},
      {"row index 1,000,000", from_spec([](auto& s) {
         s.rows = {{1000000, {}, {}}};
       }),
       "moxel-binary-rows-invalid"},
      {"row cell beyond columns", from_spec([](auto& s) {
         s.rows = {{0, {}, {{.column = 3}}}};
       }),
       "moxel-binary-row-columns-invalid"},
      {"cell text colour 56", from_spec([](auto& s) {
         s.rows = {{0, {}, {{.column = 0, .format = {.mask = 0x4000, .text_colour = 56}}}}};
       }),
       "moxel-binary-truncated"},
      {"cell text 0x98", from_spec([&](auto& s) {
         s.rows = {{0, {}, {{.column = 0}}}};
         s.rows[0].cells[0].text = bad_text;
       }),
       "moxel-binary-string-invalid"},
      {"cell details 0x98", from_spec([&](auto& s) {
         s.rows = {{0, {}, {{.column = 0}}}};
         s.rows[0].cells[0].details = bad_text;
       }),
       "moxel-binary-string-invalid"},
      {"object kind 6", from_spec([](auto& s) { s.objects = {{.kind = 6}}; }),
       "moxel-binary-object-unsupported"},
      {"object colour", from_spec([](auto& s) {
         s.objects = {{.part = {.format = {.mask = 0x4000, .text_colour = 56}}}};
       }),
       "moxel-binary-object-unsupported"},
      {"object count beyond bytes",
       [&] {
         auto bytes = test::write_moxel(base());
         // The objects' count sits after the column and row lists; make it claim 1,000 objects.
         const size_t at = 25 + 32 + 4 + 4 + 64 + 4 + 4;
         bytes[at] = 0xE8;
         bytes[at + 1] = 0x03;
         return bytes;
       },
       "moxel-binary-object-unsupported"},
      {"merge right edge", from_spec([](auto& s) {
         s.merges = {{0, 0, 3, 0}};
       }),
       "moxel-binary-unions-invalid"},
      {"merge reversed", from_spec([](auto& s) {
         s.merges = {{0, 2, 0, 1}};
       }),
       "moxel-binary-unions-invalid"},
      {"row section beyond", from_spec([](auto& s) {
         s.row_sections = {{0, 3, 0, "S"}};
       }),
       "moxel-binary-layout-invalid"},
      {"column section reversed", from_spec([](auto& s) {
         s.column_sections = {{2, 1, 0, "S"}};
       }),
       "moxel-binary-layout-invalid"},
      {"area kind 4", from_spec([](auto& s) {
         s.areas = {{"A", 0, 0, 4}};
       }),
       "moxel-binary-layout-invalid"},
      {"area name 0x98", from_spec([&](auto& s) { s.areas = {{bad_text}}; }),
       "moxel-binary-layout-invalid"},
      {"one stray byte", from_spec([](auto& s) { s.tail = {0}; }), "moxel-binary-trailing-data"},
      {"other magic", from_spec([](auto& s) { s.tail = {'P', 'M', 'M', 'X', 'L', 'G', 'R', 'X'}; }),
       "moxel-binary-trailing-data"},
      {"outline version 2", from_spec([](auto& s) {
         s.tail = test::moxel_outline_extension({});
         s.tail[8] = 2;
       }),
       "moxel-outline-version-unsupported"},
      {"outline version cut", from_spec([](auto& s) {
         s.tail = test::moxel_outline_extension({});
         s.tail.resize(11);
       }),
       "moxel-outline-version-unsupported"},
      {"outline length one more", from_spec([](auto& s) {
         s.tail = test::moxel_outline_extension({});
         s.tail[12] = 5;
       }),
       "moxel-outline-extension-invalid"},
      {"outline flags 0x04", from_spec([](auto& s) {
         s.tail = test::moxel_outline_extension({{0, 4, 0, 0, 1}});
       }),
       "moxel-outline-extension-invalid"},
      {"outline reserved", from_spec([](auto& s) {
         s.tail = test::moxel_outline_extension({{0, 0, 1, 0, 1}});
       }),
       "moxel-outline-extension-invalid"},
      {"outline axis 2", from_spec([](auto& s) {
         s.tail = test::moxel_outline_extension({{2, 0, 0, 0, 1}});
       }),
       "moxel-outline-extension-invalid"},
      {"outline beyond rows", from_spec([](auto& s) {
         s.tail = test::moxel_outline_extension({{0, 0, 0, 1, 3}});
       }),
       "moxel-outline-range-invalid"},
      {"outline duplicate", from_spec([](auto& s) {
         s.tail = test::moxel_outline_extension({{0, 0, 0, 0, 1}, {0, 1, 0, 0, 1}});
       }),
       "moxel-outline-duplicate"},
      {"outline intersection", from_spec([](auto& s) {
         s.tail = test::moxel_outline_extension({{1, 0, 0, 0, 1}, {1, 0, 0, 1, 2}});
       }),
       "moxel-outline-intersection"},
      {"font reference", from_spec([](auto& s) {
         s.fonts = {{5, "A"}};
         s.rows = {{0, {}, {{.column = 0, .format = {.mask = 1, .font_number = 4}}}}};
       }),
       "moxel-binary-font-reference-invalid"},
      {"table format font", from_spec([](auto& s) { s.table_format = {.mask = 1}; }),
       "moxel-binary-font-reference-invalid"},
      {"layout stream cut",
       [] {
         return test::moxel_layout_stream(0).size() == 8
                    ? std::vector<uint8_t>{'P', 'M', 'T', 'L', 'O', 'A', 'D'}
                    : std::vector<uint8_t>{};
       },
       "trial-layout-truncated"},
      {"layout stream kind", [] { return test::moxel_layout_stream(3); },
       "trial-layout-kind-invalid"},
      {"layout stream text", [&] { return test::moxel_layout_stream(2, bad_text); },
       "trial-layout-source-invalid"},
  };
  for (const auto& c : cases) {
    const auto result = read(c.bytes());
    EXPECT_FALSE(result.status.ok) << c.name;
    EXPECT_EQ(result.status.code, c.code) << c.name;
    EXPECT_EQ(result.document.cells.size() + result.document.fonts.size() +
                  result.document.row_count + result.document.version,
              0u)
        << c.name;
  }
}

TEST(MoxelReader, ExactlyTheFileLimitIsNotRefusedForItsSize) {
  std::vector<uint8_t> bytes(kMaxFileBytes, 0);
  EXPECT_EQ(read(std::move(bytes)).status.code, "moxel-binary-sign-invalid");
}

// Every strict prefix of a valid file fails cleanly, never reading past its end.
TEST(MoxelReader, EveryPrefixOfARichFileFails) {
  auto spec = rich_spec();
  spec.tail = test::moxel_outline_extension({{0, 0, 0, 1, 2}});
  const auto bytes = test::write_moxel(spec);
  ASSERT_TRUE(read(bytes).status.ok);
  for (size_t size = 0; size < bytes.size(); ++size) {
    const auto result = read(std::vector<uint8_t>(bytes.begin(), bytes.begin() + size));
    // A prefix that ends right after the named areas is a whole file without the extension.
    if (result.status.ok) {
      EXPECT_TRUE(result.document.outline_groups.empty()) << size;
      continue;
    }
    EXPECT_NE(result.status.code, "ok") << size;
  }
}

TEST(MoxelReader, CountsAboveTheBytesReserveNothing) {
  // An index list that claims 1,000,000 entries in a file of a few hundred bytes fails before it
  // is sized; so does a section count of 1,000,000 with no sections behind it.
  const struct {
    size_t offset;
    const char* code;
  } cases[] = {{25 + 32 + 4 + 4 + 64, "moxel-binary-columns-invalid"},
               {25 + 32 + 4 + 4 + 64 + 4 + 4 + 2 + 2, "moxel-binary-layout-invalid"}};
  for (const auto& c : cases) {
    auto bytes = test::write_moxel({});
    bytes[c.offset] = 0xFF;
    bytes[c.offset + 1] = 0xFF;
    const uint8_t million[] = {0x40, 0x42, 0x0F, 0x00};
    bytes.insert(bytes.begin() + static_cast<ptrdiff_t>(c.offset + 2), std::begin(million),
                 std::end(million));
    EXPECT_EQ(read(bytes).status.code, c.code);
  }
}

// Writes the fixtures of this file into a folder for the fuzz target's seed corpus when
// PELMORA_MOXEL_SEED_DIR names one (fuzz/moxel_reader_fuzz.cpp says how).
TEST(MoxelReader, WritesFuzzSeedsWhenAsked) {
  const char* folder = std::getenv("PELMORA_MOXEL_SEED_DIR");
  if (folder == nullptr) GTEST_SKIP() << "PELMORA_MOXEL_SEED_DIR not set";
  std::filesystem::create_directories(folder);
  auto rich = rich_spec();
  rich.tail = test::moxel_outline_extension({{0, 1, 0, 1, 4}, {1, 0, 0, 0, 3}});
  MoxelFileSpec old = rich_spec();
  old.version = 6;
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> seeds = {
      {"empty.mxl", test::write_moxel({})},
      {"rich.mxl", test::write_moxel(rich)},
      {"version6.mxl", test::write_moxel(old)},
      {"layout0", test::moxel_layout_stream(0)},
      {"layout1", test::moxel_layout_stream(1)},
      {"layout2", test::moxel_layout_stream(2, cp1251(u"ВывестиСекцию(\"Шапка|Кол\");"))}};
  for (const auto& [name, bytes] : seeds) {
    std::ofstream(std::filesystem::path(folder) / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
}

}  // namespace
}  // namespace pelmora77::moxel
