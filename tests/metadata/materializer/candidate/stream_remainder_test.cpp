// Unclaimed streams of a small configuration file: a user help text inflated into its own file,
// anything else copied byte for byte, with one index line each.
#include "metadata/materializer/candidate/stream_remainder.h"

#include <gtest/gtest.h>

#include "metadata/materializer/candidate/candidate_set.h"
#include "metadata/md/materializer_failure.h"
#include "tests/support/compound_file_writer.h"
#include "tests/support/deflate_writer.h"

namespace pelmora77::configuration_materializer {
namespace {

std::vector<uint8_t> remainder_bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(StreamRemainder, HelpTextsAndOtherStreams) {
  const std::string help = "\xCF\xEE\xEC\xEE\xF9\xFC";  // "Помощь" in Windows-1251
  test::CompoundFileWriter writer;
  writer.add_stream(u"TypedText/UserHelp_Number12/MD Programm text",
                    test::deflate_stored(remainder_bytes(help)));
  writer.add_stream(u"Metadata/Odd \"Stream\"", std::string("\x01\x02", 2));
  writer.add_stream(u"TypedText/UserHelp_Number13/Other", std::string("x"));
  const auto parsed = compound_document::parse(writer.write().bytes);
  ASSERT_TRUE(parsed.ok);
  const StreamIndex index = build_stream_index(parsed.document);
  StreamRemainderJob job;
  job.index = &index;
  job.streams = {u"TypedText/UserHelp_Number12/MD Programm text", u"Metadata/Odd \"Stream\"",
                 u"TypedText/UserHelp_Number13/Other"};
  job.lines.resize(3);
  CandidateSet set;
  for (size_t i = 0; i < job.streams.size(); ++i) export_stream_remainder(job, i, set);
  ASSERT_EQ(set.files.size(), 3u);
  EXPECT_EQ(set.files[0].relpath, u"Описания\\Описание.12.txt");
  EXPECT_EQ(set.files[0].kind, u"user-help");
  EXPECT_EQ(set.files[0].bytes, remainder_bytes(help));
  EXPECT_EQ(set.files[1].relpath, u"ДополнительныеПотокиMD\\00000001.bin");
  EXPECT_EQ(set.files[1].kind, u"source-remainder");
  EXPECT_EQ(set.files[1].source_stream, u"Metadata/Odd \"Stream\"");
  EXPECT_EQ(set.files[1].bytes, remainder_bytes(std::string("\x01\x02", 2)));
  EXPECT_EQ(set.files[2].relpath, u"ДополнительныеПотокиMD\\00000002.bin");
  EXPECT_EQ(job.lines[0],
            u"Описания/Описание.12.txt\t\"TypedText/UserHelp_Number12/MD Programm text\"\t"
            u"raw-deflate-v1\r\n");
  EXPECT_EQ(job.lines[1],
            u"ДополнительныеПотокиMD/00000001.bin\t\"Metadata/Odd \"\"Stream\"\"\"\t"
            u"exact-payload-v1\r\n");
}

TEST(StreamRemainder, MissingStreamFails) {
  const StreamIndex index;
  StreamRemainderJob job;
  job.index = &index;
  job.streams = {u"Gone"};
  job.lines.resize(1);
  CandidateSet set;
  try {
    export_stream_remainder(job, 0, set);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code, u"stream_missing");
  }
  EXPECT_TRUE(set.files.empty());
  EXPECT_TRUE(job.lines[0].empty());
}

}  // namespace
}  // namespace pelmora77::configuration_materializer
