#include "metadata/compound/compound_document.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/compound_file_writer.h"

namespace pelmora77::compound_document {
namespace {

using test::CompoundFileImage;
using test::CompoundFileOptions;
using test::CompoundFileWriter;

std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + i / 251);
  return bytes;
}

const Entry* find(const Document& document, const std::u16string& path) {
  for (const auto& entry : document.entries) {
    if (entry.path == path) return &entry;
  }
  return nullptr;
}

// The extents of every stream, read back from the file bytes in order, give the stream itself:
// regular sectors and mini sectors alike, and a mini stream that is itself fragmented.
TEST(CompoundDocumentParse, ExtentsLocateEveryStreamInTheFile) {
  for (uint16_t version : {3, 4}) {
    CompoundFileOptions options;
    options.version = version;
    CompoundFileWriter writer(options);
    const std::vector<size_t> sizes = {0, 1, 64, 100, 4095, 4096, 5000, 70000};
    for (size_t i = 0; i < sizes.size(); ++i) {
      writer.add_stream(u"A/S" + std::u16string(1, char16_t(u'0' + i)),
                        pattern(sizes[i], static_cast<uint8_t>(i + 3)));
    }
    const std::vector<uint8_t> bytes = writer.write().bytes;
    const auto result = parse(bytes);
    ASSERT_TRUE(result.ok) << result.code;
    for (size_t i = 0; i < sizes.size(); ++i) {
      const Entry* entry = find(result.document, u"/A/S" + std::u16string(1, char16_t(u'0' + i)));
      ASSERT_NE(entry, nullptr);
      std::vector<uint8_t> joined;
      for (const Extent& extent : entry->extents) {
        ASSERT_LE(extent.offset + extent.length, bytes.size());
        joined.insert(joined.end(), bytes.begin() + static_cast<ptrdiff_t>(extent.offset),
                      bytes.begin() + static_cast<ptrdiff_t>(extent.offset + extent.length));
      }
      EXPECT_EQ(joined, entry->data) << "version " << version << " size " << sizes[i];
    }
  }
}

TEST(CompoundDocumentParse, ReadsTreeAndStreamsOfBothVersions) {
  for (uint16_t version : {3, 4}) {
    CompoundFileOptions options;
    options.version = version;
    options.root_clsid[0] = 0x42;
    CompoundFileWriter writer(options);
    const std::vector<size_t> sizes = {0, 1, 63, 64, 65, 4095, 4096, 4097, 20000};
    for (size_t i = 0; i < sizes.size(); ++i) {
      writer.add_stream(u"Sizes/S" + std::u16string(1, char16_t(u'0' + i)),
                        pattern(sizes[i], static_cast<uint8_t>(i)));
    }
    writer.add_stream(u"Metadata/Main MetaData Stream", pattern(300, 9));
    writer.add_stream(u"Справочник/Форма/Диалог", pattern(5, 1));
    writer.add_storage(u"Empty storage");
    const auto result = parse(writer.write().bytes);
    ASSERT_TRUE(result.ok) << result.code;
    EXPECT_EQ(result.code, "ok");
    const Document& document = result.document;
    EXPECT_EQ(document.sector_size, version == 4 ? 4096u : 512u);
    EXPECT_EQ(document.mini_sector_size, 64u);
    EXPECT_EQ(document.mini_stream_cutoff, 4096u);
    EXPECT_EQ(document.root_clsid[0], 0x42);
    ASSERT_FALSE(document.entries.empty());
    EXPECT_EQ(document.entries[0].path, u"/");
    EXPECT_EQ(document.entries[0].type, kRootEntry);
    for (size_t i = 0; i < sizes.size(); ++i) {
      const Entry* entry = find(document, u"/Sizes/S" + std::u16string(1, char16_t(u'0' + i)));
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->type, kStreamEntry);
      EXPECT_EQ(entry->size, sizes[i]);
      EXPECT_EQ(entry->data, pattern(sizes[i], static_cast<uint8_t>(i))) << sizes[i];
    }
    ASSERT_NE(find(document, u"/Metadata"), nullptr);
    EXPECT_EQ(find(document, u"/Metadata")->type, kStorageEntry);
    EXPECT_TRUE(find(document, u"/Metadata")->data.empty());
    EXPECT_EQ(find(document, u"/Metadata/Main MetaData Stream")->name, u"Main MetaData Stream");
    EXPECT_EQ(find(document, u"/Справочник/Форма/Диалог")->data, pattern(5, 1));
    EXPECT_NE(find(document, u"/Empty storage"), nullptr);
    for (size_t i = 1; i < document.entries.size(); ++i) {
      EXPECT_LT(document.entries[i - 1].index, document.entries[i].index);
    }
  }
}

TEST(CompoundDocumentParse, CutoffDecidesBetweenMiniAndRegularSectors) {
  CompoundFileOptions options;
  options.mini_stream_cutoff = 8192;
  CompoundFileWriter writer(options);
  writer.add_stream(u"Below", pattern(8191, 3));
  writer.add_stream(u"At", pattern(8192, 4));
  const auto image = writer.write();
  const auto result = parse(image.bytes);
  ASSERT_TRUE(result.ok) << result.code;
  EXPECT_EQ(result.document.mini_stream_cutoff, 8192u);
  EXPECT_EQ(find(result.document, u"/Below")->data, pattern(8191, 3));
  EXPECT_EQ(find(result.document, u"/At")->data, pattern(8192, 4));
  // The root's mini stream holds the smaller one only.
  EXPECT_EQ(result.document.entries[0].size, 8192u);
}

TEST(CompoundDocumentParse, FollowsDifatSectors) {
  for (uint16_t version : {3, 4}) {
    CompoundFileOptions options;
    options.version = version;
    options.min_fat_sectors = version == 3 ? 240 : 120;
    CompoundFileWriter writer(options);
    writer.add_stream(u"Data", pattern(9000, 5));
    const auto image = writer.write();
    ASSERT_GE(image.difat_sectors.size(), version == 3 ? 2u : 1u);
    const auto result = parse(image.bytes);
    ASSERT_TRUE(result.ok) << result.code;
    EXPECT_EQ(find(result.document, u"/Data")->data, pattern(9000, 5));
  }
}

// One defect per case, made in a small valid file.
struct DefectCase {
  const char* name;
  CompoundFileOptions options;
  std::function<void(CompoundFileImage&)> damage;
  const char* code;
};

CompoundFileImage sample(const CompoundFileOptions& options) {
  CompoundFileWriter writer(options);
  writer.add_stream(u"Small", pattern(100, 1));
  writer.add_stream(u"Big", pattern(5000, 2));
  writer.add_stream(u"Store/Inner", pattern(200, 3));
  writer.add_stream(u"Empty", std::vector<uint8_t>{});
  return writer.write();
}

CompoundFileOptions v4() {
  CompoundFileOptions options;
  options.version = 4;
  return options;
}

CompoundFileOptions with_difat() {
  CompoundFileOptions options;
  options.min_fat_sectors = 120;
  return options;
}

TEST(CompoundDocumentParse, ReportsEveryDefectWithItsCode) {
  auto big_start = [](CompoundFileImage& image) { return image.start_sector.at(u"Big"); };
  auto record = [](CompoundFileImage& image, const std::u16string& path) {
    return image.record_offset(path.empty() ? 0 : image.entry_index.at(path));
  };
  const std::vector<DefectCase> cases = {
      {"below 512 bytes", {}, [](auto& i) { i.bytes.resize(511); }, "compound-document-truncated"},
      {"header only", {}, [](auto& i) { i.bytes.resize(512); }, "compound-document-header-invalid"},
      {"partial sector",
       {},
       [](auto& i) { i.bytes.resize(i.bytes.size() + 100); },
       "compound-document-truncated"},
      {"version 4 partial sector", v4(), [](auto& i) { i.bytes.resize(i.bytes.size() + 512); },
       "compound-document-truncated"},
      {"signature", {}, [](auto& i) { i.bytes[3] = 0; }, "compound-document-signature-invalid"},
      {"byte order",
       {},
       [](auto& i) { i.put_u16(28, 0xFEFF); },
       "compound-document-byte-order-invalid"},
      {"version 3 with 4096-byte sectors",
       {},
       [](auto& i) { i.put_u16(30, 12); },
       "compound-document-header-invalid"},
      {"mini sector shift",
       {},
       [](auto& i) { i.put_u16(32, 7); },
       "compound-document-header-invalid"},
      {"cutoff zero", {}, [](auto& i) { i.put_u32(56, 0); }, "compound-document-header-invalid"},
      {"version 3 directory count",
       {},
       [](auto& i) { i.put_u32(40, 1); },
       "compound-document-header-invalid"},
      {"FAT count above sectors",
       {},
       [](auto& i) { i.put_u32(44, 1000); },
       "compound-document-header-invalid"},
      {"DIFAT slot end-of-chain",
       {},
       [](auto& i) { i.put_u32(80, 0xFFFFFFFE); },
       "compound-document-difat-invalid"},
      {"FAT sector listed twice", with_difat(), [](auto& i) { i.put_u32(80, i.fat_sectors[0]); },
       "compound-document-difat-invalid"},
      {"DIFAT chain not ended", with_difat(),
       [](auto& i) { i.put_u32(i.sector_offset(i.difat_sectors[0]) + 508, 0); },
       "compound-document-difat-invalid"},
      {"DIFAT chain loops", with_difat(),
       [](auto& i) {
         i.put_u32(72, 2);
         i.put_u32(i.sector_offset(i.difat_sectors[0]) + 508, i.difat_sectors[0]);
       },
       "compound-document-difat-invalid"},
      {"DIFAT sector not marked", with_difat(),
       [](auto& i) { i.put_u32(i.fat_entry_offset(i.difat_sectors[0]), 0xFFFFFFFF); },
       "compound-document-difat-invalid"},
      {"first DIFAT sector without count",
       {},
       [](auto& i) { i.put_u32(68, 0); },
       "compound-document-difat-invalid"},
      {"FAT sector not marked",
       {},
       [](auto& i) { i.put_u32(i.fat_entry_offset(0), 0xFFFFFFFF); },
       "compound-document-fat-invalid"},
      {"FAT count without sectors",
       {},
       [](auto& i) { i.put_u32(44, 2); },
       "compound-document-difat-invalid"},
      {"stream chain cycle",
       {},
       [&](auto& i) { i.put_u32(i.fat_entry_offset(big_start(i) + 2), big_start(i)); },
       "compound-document-stream-chain-invalid"},
      {"stream chain past the end",
       {},
       [&](auto& i) { i.put_u32(i.fat_entry_offset(big_start(i) + 2), 0x00FFFFFF); },
       "compound-document-stream-chain-invalid"},
      {"stream chain through a free sector",
       {},
       [&](auto& i) { i.put_u32(i.fat_entry_offset(big_start(i)), 0xFFFFFFFF); },
       "compound-document-stream-chain-invalid"},
      {"stream larger than its chain",
       {},
       [&](auto& i) { i.put_u64(record(i, u"Big") + 120, 5000 + 512); },
       "compound-document-stream-chain-invalid"},
      {"stream shorter than its chain",
       {},
       [&](auto& i) { i.put_u64(record(i, u"Big") + 120, 4096); },
       "compound-document-stream-chain-invalid"},
      {"stream larger than the file",
       {},
       [&](auto& i) { i.put_u64(record(i, u"Big") + 120, 100000); },
       "compound-document-stream-out-of-range"},
      {"version 3 size above 32 bits",
       {},
       [&](auto& i) { i.put_u64(record(i, u"Big") + 120, 1ull << 32); },
       "compound-document-directory-invalid"},
      {"version 4 size above 32 bits", v4(),
       [&](auto& i) { i.put_u64(record(i, u"Big") + 120, 1ull << 32); },
       "compound-document-stream-out-of-range"},
      {"directory loop",
       {},
       [&](auto& i) { i.put_u32(record(i, u"Store") + 76, i.entry_index.at(u"Store")); },
       "compound-document-directory-tree-invalid"},
      {"child link to the root",
       {},
       [&](auto& i) { i.put_u32(record(i, u"Store/Inner") + 68, 0); },
       "compound-document-directory-tree-invalid"},
      {"link out of range",
       {},
       [&](auto& i) { i.put_u32(record(i, u"Store/Inner") + 72, 9999); },
       "compound-document-directory-tree-invalid"},
      {"link to an unused record",
       {},
       [&](auto& i) { i.put_u32(record(i, u"Store/Inner") + 72, 7); },
       "compound-document-directory-tree-invalid"},
      {"unreachable entry",
       {},
       [&](auto& i) { i.put_u32(record(i, u"Store") + 76, 0xFFFFFFFF); },
       "compound-document-directory-tree-invalid"},
      {"directory chain loop",
       {},
       [](auto& i) {
         i.put_u32(i.fat_entry_offset(i.directory_sectors[0]), i.directory_sectors[0]);
       },
       "compound-document-directory-chain-invalid"},
      {"directory start free",
       {},
       [](auto& i) { i.put_u32(48, 0xFFFFFFFE); },
       "compound-document-directory-chain-invalid"},
      {"version 4 directory count", v4(), [](auto& i) { i.put_u32(40, 2); },
       "compound-document-directory-chain-invalid"},
      {"bad entry type",
       {},
       [&](auto& i) { i.bytes[record(i, u"Small") + 66] = 3; },
       "compound-document-directory-invalid"},
      {"odd name length",
       {},
       [&](auto& i) { i.put_u16(record(i, u"Small") + 64, 11); },
       "compound-document-directory-invalid"},
      {"name without terminator",
       {},
       [&](auto& i) { i.put_u16(record(i, u"Small") + 64, 8); },
       "compound-document-directory-invalid"},
      {"empty name",
       {},
       [&](auto& i) { i.put_u16(record(i, u"Small") + 64, 2); },
       "compound-document-directory-invalid"},
      {"root not a root",
       {},
       [&](auto& i) { i.bytes[record(i, u"") + 66] = 1; },
       "compound-document-root-invalid"},
      {"second root",
       {},
       [&](auto& i) { i.bytes[record(i, u"Small") + 66] = 5; },
       "compound-document-root-invalid"},
      {"MiniFAT count without chain",
       {},
       [](auto& i) { i.put_u32(64, 2); },
       "compound-document-minifat-invalid"},
      {"MiniFAT start without count",
       {},
       [](auto& i) { i.put_u32(64, 0); },
       "compound-document-minifat-invalid"},
      {"mini stream shorter than its chain",
       {},
       [&](auto& i) { i.put_u64(record(i, u"") + 120, 64 * 20); },
       "compound-document-ministream-invalid"},
      {"empty stream with a start sector",
       {},
       [&](auto& i) { i.put_u32(record(i, u"Empty") + 116, 0); },
       "compound-document-ministream-chain-invalid"},
      {"mini chain cycle",
       {},
       [&](auto& i) {
         const uint32_t start = i.start_sector.at(u"Small");
         i.put_u32(i.sector_offset(i.minifat_sectors[0]) + 4 * (start + 1), start);
       },
       "compound-document-ministream-chain-invalid"},
      {"mini chain not ended",
       {},
       [&](auto& i) {
         const uint32_t start = i.start_sector.at(u"Small");
         i.put_u32(i.sector_offset(i.minifat_sectors[0]) + 4 * (start + 1), start + 2);
       },
       "compound-document-ministream-chain-invalid"},
      {"small stream larger than the mini stream",
       {},
       [&](auto& i) { i.put_u64(record(i, u"Small") + 120, 4000); },
       "compound-document-ministream-out-of-range"},
  };
  for (const auto& c : cases) {
    auto image = sample(c.options);
    ASSERT_TRUE(parse(image.bytes).ok) << c.name;
    c.damage(image);
    const auto result = parse(image.bytes);
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_EQ(result.code, c.code) << c.name;
    EXPECT_TRUE(result.document.entries.empty()) << c.name;
  }
}

TEST(CompoundDocumentParse, EmptyStreamMayStartWithEitherMarker) {
  auto image = sample({});
  image.put_u32(image.record_offset(image.entry_index.at(u"Empty")) + 116, 0xFFFFFFFF);
  const auto result = parse(image.bytes);
  ASSERT_TRUE(result.ok) << result.code;
  EXPECT_TRUE(find(result.document, u"/Empty")->data.empty());
}

}  // namespace
}  // namespace pelmora77::compound_document
