#include <gtest/gtest.h>

#include <functional>

#include "metadata/compound/compound_document.h"
#include "metadata/md/materializer_failure.h"
#include "metadata/md/md_payload.h"
#include "metadata/md/md_stream_index.h"
#include "tests/support/archive_framing.h"
#include "tests/support/compound_file_writer.h"
#include "tests/support/deflate_writer.h"

namespace pelmora77::configuration_materializer {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The failure's code and message, or "no failure".
std::pair<std::u16string, std::u16string> failure_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), "configuration materialization failed");
    // The core record's view of the same failure: the code in narrow text.
    const pelmora77::Failure& record = failure;
    EXPECT_EQ(std::u16string(record.code().begin(), record.code().end()), failure.code);
    return {failure.code, failure.message};
  }
  return {u"no failure", u""};
}

std::u16string code_of(const std::function<void()>& action) { return failure_of(action).first; }

TEST(MdStreamAccess, FixtureConfigurationOpensAndItsStreamsReadBack) {
  // "Метаданные" in Windows-1251, framed; a module deflated; a contents list as plain text.
  const std::string metadata = "{\"MainDataContDef\",\"\xCC\xE5\xF2\xE0\xE4\xE0\xED\xED\xFB\xE5\"}";
  const std::string module(5000, 'x');
  const std::string contents =
      "{{\"Container.Contents\",{\"WorkBookContent\",\"Page.1\",\"\xCB\xE8\xF1\xF2\",\"\"}}}";
  test::CompoundFileWriter writer;
  writer.add_stream(u"Metadata/Main MetaData Stream",
                    test::frame_archive_payload(bytes_of(metadata)));
  writer.add_stream(u"Metadata/GlobalModule", test::deflate_stored(bytes_of(module)));
  writer.add_stream(u"UserDef/Page.1/Container.Contents", contents);
  const auto parsed = compound_document::parse(writer.write().bytes);
  ASSERT_TRUE(parsed.ok) << parsed.code;
  const StreamIndex index = build_stream_index(parsed.document);
  EXPECT_EQ(index.count(u"Metadata"), 1u);
  EXPECT_EQ(index.count(u""), 0u);

  const auto main = require_stream(index, u"Metadata/Main MetaData Stream");
  const auto payload = read_stream_payload(main, u"Metadata/Main MetaData Stream");
  EXPECT_EQ(decode_cp1251(payload), u"{\"MainDataContDef\",\"Метаданные\"}");
  EXPECT_EQ(inflate_stream_payload(require_stream(index, u"\\Metadata\\GlobalModule"), u"m"),
            bytes_of(module));
  const auto entries =
      parse_container_contents(require_stream(index, u"UserDef/Page.1/Container.Contents"), u"c");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].type, u"WorkBookContent");
  EXPECT_EQ(entries[0].name, u"Page.1");
  EXPECT_EQ(entries[0].third, u"Лист");
  EXPECT_EQ(entries[0].fourth, u"");

  for (const char16_t* path :
       {u"\\Metadata\\Main MetaData Stream", u"/Metadata/Main MetaData Stream/",
        u"Metadata/Main MetaData Stream"}) {
    EXPECT_EQ(lookup_stream_entry(index, path),
              lookup_stream_entry(index, u"Metadata/Main MetaData Stream"));
    EXPECT_NE(lookup_stream_entry(index, path), nullptr);
  }
  EXPECT_EQ(lookup_stream_entry(index, u"metadata/Main MetaData Stream"), nullptr);
  EXPECT_EQ(find_stream(index, u"Metadata/GlobalModule"), test::deflate_stored(bytes_of(module)));
  EXPECT_FALSE(find_stream(index, u"Metadata/Absent").has_value());

  const auto missing = failure_of([&] { require_stream(index, u"UserDef/Page.1/Absent"); });
  EXPECT_EQ(missing.first, u"stream_missing");
  EXPECT_EQ(missing.second, u"Required CFB stream is absent: UserDef/Page.1/Absent");
  EXPECT_EQ(code_of([&] { require_stream(index, u"Metadata"); }), u"stream_missing");
  EXPECT_EQ(code_of([&] { find_stream(index, u"Metadata"); }), u"stream_size_invalid");
}

TEST(MdStreamAccess, NormalizesPathsAndRejectsDuplicates) {
  EXPECT_EQ(normalize_logical_path(u"\\\\A\\B//"), u"A/B");
  EXPECT_EQ(normalize_logical_path(u"a//b"), u"a//b");
  EXPECT_EQ(normalize_logical_path(u"/"), u"");
  compound_document::Document document;
  for (const char16_t* path : {u"/", u"/A", u"/A/"}) {
    compound_document::Entry entry;
    entry.type = compound_document::kStorageEntry;
    entry.path = path;
    document.entries.push_back(entry);
  }
  const auto duplicate = failure_of([&] { build_stream_index(document); });
  EXPECT_EQ(duplicate.first, u"cfb_duplicate_path");
  EXPECT_EQ(duplicate.second, u"CFB contains a duplicate logical path: A");

  compound_document::Document sized;
  compound_document::Entry entry;
  entry.type = compound_document::kStreamEntry;
  entry.path = u"/S";
  entry.size = 3;
  entry.data = {1, 2};
  sized.entries.push_back(entry);
  const auto index = build_stream_index(sized);
  EXPECT_EQ(code_of([&] { require_stream(index, u"S"); }), u"stream_size_invalid");
  EXPECT_EQ(code_of([&] { find_stream(index, u"S"); }), u"stream_size_invalid");
}

TEST(MdStreamAccess, ReadsLengthPrefixedPayloads) {
  const Bytes sixteen(16, 7);
  struct Case {
    Bytes stream;
    const char16_t* code;  // nullptr when the payload is sixteen bytes of 7
  };
  auto with = [&](Bytes prefix, size_t count) {
    prefix.insert(prefix.end(), count, 7);
    return prefix;
  };
  const std::vector<Case> cases = {
      {with({0xFF, 0x10, 0x00}, 16), nullptr},
      {with({0xFF, 0xFF, 0xFF, 0x10, 0x00, 0x00, 0x00}, 16), nullptr},
      {with({0x10}, 16), nullptr},
      {with({0x05}, 4), u"archive_framing_mismatch"},
      {with({0x05}, 6), u"archive_framing_mismatch"},
      {{}, u"archive_truncated"},
      {{0xFF, 0x10}, u"archive_truncated"},
      {{0xFF, 0xFF, 0xFF, 0x10, 0x00}, u"archive_truncated"},
  };
  for (const auto& c : cases) {
    if (c.code == nullptr) {
      EXPECT_EQ(read_stream_payload(c.stream, u"L"), sixteen);
    } else {
      EXPECT_EQ(code_of([&] { read_stream_payload(c.stream, u"L"); }), c.code);
    }
  }
  const auto mismatch =
      failure_of([&] { read_stream_payload(with({5}, 4), u"Metadata/Main MetaData Stream"); });
  EXPECT_EQ(mismatch.second,
            u"Metadata/Main MetaData Stream: declared payload size does not match the stream.");
  for (size_t size :
       {size_t{0}, size_t{254}, size_t{255}, size_t{65534}, size_t{65535}, size_t{70000}}) {
    const Bytes payload(size, 3);
    EXPECT_EQ(read_stream_payload(test::frame_archive_payload(payload), u"L"), payload) << size;
  }
}

TEST(MdStreamAccess, BinaryReaderChecksBoundsBeforeEveryRead) {
  const Bytes bytes = {0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x02, 0xC0, 0xC1, 0x09};
  BinaryReader reader(bytes, u"R");
  EXPECT_EQ(reader.read_u16(), 0x1234);
  EXPECT_EQ(reader.read_u32(), 0x12345678u);
  EXPECT_EQ(reader.read_short_string(), u"АБ");
  EXPECT_EQ(reader.position(), 9u);
  const auto truncated = failure_of([&] { reader.read_u16(); });
  EXPECT_EQ(truncated.first, u"archive_truncated");
  EXPECT_EQ(truncated.second, u"R: binary stream is truncated.");
  EXPECT_EQ(reader.position(), 9u);
  EXPECT_EQ(code_of([&] { reader.require(2); }), u"archive_truncated");
  EXPECT_EQ(reader.read_u8(), 0x09);
  const Bytes short_string = {0x05, 'a', 'b'};
  BinaryReader cut(short_string, u"R");
  EXPECT_EQ(code_of([&] { cut.read_short_string(); }), u"archive_truncated");
  EXPECT_EQ(cut.position(), 0u);
}

TEST(MdStreamAccess, ParsesContainerContentsStrictly) {
  struct Case {
    const char* text;
    size_t entries;  // or npos for "container_contents_schema"
  };
  constexpr size_t kBad = std::string::npos;
  const std::vector<Case> cases = {
      {"{\"Container.Contents\"}", 0},
      {"{\"Container.Contents\",{\"T\",\"N\",\"\",\"\"}}", 1},
      {"{\"Container.Contents\",{\"T\",\"N\",\"3\",\"4\"},{\"T\",\"M\",\"\",\"\"}}", 2},
      {"{\"container.contents\"}", kBad},
      {"{\"Container.Contents\",\"a\",\"b\",\"c\",\"d\",\"e\"}", kBad},
      {"{\"Container.Contents\",\"a\",\"b\",\"c\"}", kBad},
      {"{\"Container.Contents\",\"T\",\"N\",\"c\",\"d", kBad},
      {"{}", kBad},
      {"{\"Container.Contents\",\"\",\"N\",\"\",\"\"}", kBad},
      {"{\"Container.Contents\",\"T\",\"\",\"\",\"\"}", kBad},
  };
  for (const auto& c : cases) {
    const Bytes stream = bytes_of(c.text);
    if (c.entries == kBad) {
      EXPECT_EQ(code_of([&] { parse_container_contents(stream, u"C"); }),
                u"container_contents_schema")
          << c.text;
    } else {
      EXPECT_EQ(parse_container_contents(stream, u"C").size(), c.entries) << c.text;
    }
  }
  const auto quoted = parse_container_contents(
      bytes_of("{\"Container.Contents\",{\"T\",\"a\"\"b\",\"\",\"\"}}"), u"C");
  EXPECT_EQ(quoted.at(0).name, u"a\"b");
}

TEST(MdStreamAccess, DecodesTextInflatesAndDigests) {
  EXPECT_EQ(decode_cp1251(Bytes{}), u"");
  EXPECT_EQ(decode_cp1251(Bytes{'A', 0xA8, 0xB8, 0xB9, 0x88, 0x98}), u"AЁё№€\u0098");
  EXPECT_EQ(code_of([] { inflate_stream_payload(Bytes{}, u"M"); }), u"compressed_stream_size");
  const auto failed = failure_of([] { inflate_stream_payload(Bytes{0x07}, u"M"); });
  EXPECT_EQ(failed.first, u"raw_deflate_failed");
  EXPECT_EQ(failed.second, u"M: raw-deflate decoding failed.");
  EXPECT_EQ(sha256_hex(bytes_of("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256_hex(Bytes{}),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// An opened file that reports a size and hands out the bytes it has, in pieces of at most
// `piece` bytes.
class FakeFile : public MdFileHandle {
 public:
  FakeFile(std::optional<int64_t> size, Bytes bytes, uint32_t piece)
      : size_(size), bytes_(std::move(bytes)), piece_(piece) {}
  std::optional<int64_t> size() override { return size_; }
  int64_t read(uint8_t* buffer, uint32_t count) override {
    const size_t take = std::min<size_t>({count, piece_, bytes_.size() - position_});
    std::copy(bytes_.begin() + position_, bytes_.begin() + position_ + take, buffer);
    position_ += take;
    return static_cast<int64_t>(take);
  }

 private:
  std::optional<int64_t> size_;
  Bytes bytes_;
  uint32_t piece_;
  size_t position_ = 0;
};

TEST(MdStreamAccess, ReadsTheConfigurationFileWhole) {
  Bytes content(3000000);
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i % 253);
  FakeFile whole(static_cast<int64_t>(content.size()), content, 700000);
  EXPECT_EQ(read_md_file(whole), content);
  FakeFile empty(0, {}, 1);
  EXPECT_TRUE(read_md_file(empty).empty());
  FakeFile short_file(10, Bytes(5, 1), 100);
  const auto short_read = failure_of([&] { read_md_file(short_file); });
  EXPECT_EQ(short_read.first, u"md_read_failed");
  EXPECT_EQ(short_read.second, u"1Zu7.MD could not be read completely.");
  for (std::optional<int64_t> size : {std::optional<int64_t>(), std::optional<int64_t>(-1),
                                      std::optional<int64_t>(kMaxMdFileSize + 1)}) {
    FakeFile bad(size, {}, 1);
    EXPECT_EQ(failure_of([&] { read_md_file(bad); }),
              std::make_pair(std::u16string(u"md_size_invalid"),
                             std::u16string(u"1Zu7.MD has an unsupported size.")));
  }
}

}  // namespace
}  // namespace pelmora77::configuration_materializer
