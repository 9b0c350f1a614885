#include "storage/transaction/transaction_manifest.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace pelmora77::database {
namespace {

std::string reject_message(const std::string& text) {
  try {
    parse_transaction_manifest(text);
  } catch (const std::runtime_error& failure) {
    return failure.what();
  }
  return "accepted";
}

TEST(TransactionManifest, WritesForwardSlashesAndReadsThemBack) {
  const std::vector<ManifestEntry> entries = {{u"a\\b.dbf", 0, ImageType::image},
                                              {u"\u0442.cdx", 1, ImageType::delta}};
  const std::string text = format_transaction_manifest(manifest_version_4, "prepared", entries);
  EXPECT_EQ(text,
            "PELMORA77_FILE_TRANSACTION_V4\nprepared\n2\n0 I 612F622E646266\n1 D D1822E636478\n");
  const TransactionManifest read = parse_transaction_manifest(text);
  EXPECT_EQ(read.version, manifest_version_4);
  EXPECT_EQ(read.state, "prepared");
  ASSERT_EQ(read.entries.size(), 2u);
  EXPECT_EQ(read.entries[0].path, u"a/b.dbf");
  EXPECT_EQ(read.entries[1].path, u"\u0442.cdx");
  EXPECT_EQ(read.entries[1].image_type, ImageType::delta);
}

TEST(TransactionManifest, AcceptsOlderVersionsLowercaseHexAndTrailingLines) {
  EXPECT_EQ(parse_transaction_manifest("PELMORA77_FILE_TRANSACTION_V1\nprepared\n1\n7 612e646266\n")
                .entries[0]
                .slot,
            7u);
  EXPECT_EQ(
      parse_transaction_manifest("PELMORA77_FILE_TRANSACTION_V3\ncommitted\n0\n").entries.size(),
      0u);
  EXPECT_EQ(parse_transaction_manifest("PELMORA77_FILE_TRANSACTION_V5\nlogical\n1\n0 X 61\nextra\n")
                .entries[0]
                .image_type,
            ImageType::deleted);
  EXPECT_EQ(parse_transaction_manifest(
                "PELMORA77_FILE_TRANSACTION_V3\nprepared\n1\n0 I 782F2E2E2F2E2E2F79\n")
                .entries[0]
                .path,
            u"x/../../y");
}

// Journal file digests follow the entries, where readers of the same versions do not look.
TEST(TransactionManifest, DigestLinesFollowTheEntriesAndReadBack) {
  const std::string digest(64, 'A');
  const std::vector<JournalFileDigest> digests = {{"0.original", 3000, digest},
                                                  {"deltas.bundle", 0, std::string(64, '0')}};
  const std::string text = format_transaction_manifest(manifest_version_3, "logical",
                                                       {{u"a.dbf", 0, ImageType::image}}, digests);
  EXPECT_EQ(text,
            "PELMORA77_FILE_TRANSACTION_V3\nlogical\n1\n0 I 612E646266\nsha256 0.original 3000 " +
                digest + "\nsha256 deltas.bundle 0 " + std::string(64, '0') + "\n");
  const TransactionManifest read = parse_transaction_manifest(text);
  ASSERT_EQ(read.entries.size(), 1u);
  EXPECT_EQ(read.file_digests, digests);
  // A manifest without them, and lines of later writers, still read.
  EXPECT_TRUE(parse_transaction_manifest("PELMORA77_FILE_TRANSACTION_V3\nlogical\n0\nlater 1\n")
                  .file_digests.empty());

  const std::string head = "PELMORA77_FILE_TRANSACTION_V3\nlogical\n0\n";
  for (const std::string& line :
       {"sha256 0.original 12 " + std::string(63, 'A'), "sha256 0.original x " + digest,
        "sha256 0.original -1 " + digest, "sha256 ../x 12 " + digest,
        "sha256 0.original 12 " + std::string(64, 'a'), std::string("sha256 0.original")}) {
    EXPECT_EQ(reject_message(head + line + "\n"), "invalid transaction manifest digest") << line;
  }
}

TEST(TransactionManifest, RejectsDamageWithItsMessage) {
  const std::string v3 = "PELMORA77_FILE_TRANSACTION_V3\nprepared\n";
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {"", "invalid transaction manifest"},
      {"PELMORA77_FILE_TRANSACTION_V3\r\nprepared\r\n0\r\n", "invalid transaction manifest"},
      {"PELMORA77_FILE_TRANSACTION_V3\nprepared\n", "invalid transaction manifest"},
      {"PELMORA77_FILE_TRANSACTION_V1\nlogical\n0\n", "invalid transaction manifest state"},
      {v3 + "x\n", "invalid transaction manifest entry count"},
      {v3 + "-1\n", "invalid transaction manifest entry count"},
      {v3 + "+1\n0 I 61\n", "invalid transaction manifest entry count"},
      {v3 + "18446744073709551616\n", "invalid transaction manifest entry count"},
      {v3 + "1000000\n0 I 61\n", "invalid transaction manifest entry count"},
      {v3 + "2\n0 I 61\n", "truncated transaction manifest"},
      {v3 + "1\n0I61\n", "invalid transaction manifest entry"},
      {v3 + "1\n I 61\n", "invalid transaction manifest slot"},
      {v3 + "1\n4294967296 I 61\n", "invalid transaction manifest slot"},
      {v3 + "1\n0 I\n", "invalid transaction manifest image type"},
      {v3 + "1\n0 C 61\n", "invalid transaction manifest image type"},
      {v3 + "1\n0 I 4\n", "invalid transaction manifest path"},
      {v3 + "1\n0 I 4G\n", "invalid transaction manifest hex"},
      {v3 + "1\n0 I 2E2E2F78\n", "unsafe transaction manifest path"},
      {v3 + "1\n0 I 433A2F78\n", "unsafe transaction manifest path"},
      {v3 + "1\n0 I 5C5C7365727665725C78\n", "unsafe transaction manifest path"},
  };
  for (const auto& c : cases) EXPECT_EQ(reject_message(c.text), c.message) << c.text;
}

// A count as large as the bytes that follow passes the count check; the entries must still be
// read one by one, not room made for all of them up front (gigabytes in the 32-bit program).
TEST(TransactionManifest, LargeDishonestCountFailsOnItsFirstEntry) {
  const size_t count = 60000000;
  const std::string text = "PELMORA77_FILE_TRANSACTION_V3\nprepared\n" + std::to_string(count) +
                           "\n" + std::string(count, 'x');
  EXPECT_EQ(reject_message(text), "invalid transaction manifest entry");
}

TEST(TransactionManifest, MissingFileHasNoManifest) {
  EXPECT_THROW(
      {
        try {
          read_transaction_manifest(u"/nonexistent-pelmora77/manifest");
        } catch (const std::runtime_error& failure) {
          EXPECT_STREQ(failure.what(), "transaction journal has no manifest");
          throw;
        }
      },
      std::runtime_error);
}

}  // namespace
}  // namespace pelmora77::database
