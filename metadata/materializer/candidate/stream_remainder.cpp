// The per-stream rule for streams that no decoder claims.
#include "metadata/materializer/candidate/stream_remainder.h"

#include <algorithm>
#include <string>

#include "metadata/materializer/candidate/candidate_set.h"
#include "metadata/materializer/names/canonical_names.h"
#include "metadata/materializer/objects/metadata_texts.h"
#include "metadata/md/md_payload.h"

namespace pelmora77::configuration_materializer {
namespace {

constexpr char16_t kHelpPrefix[] = u"TypedText/UserHelp_Number";
constexpr char16_t kHelpLeaf[] = u"/MD Programm text";

std::u16string padded_number(size_t value) {
  const std::string digits = std::to_string(value);
  std::u16string text(digits.size() < 8 ? 8 - digits.size() : 0, u'0');
  return text.append(digits.begin(), digits.end());
}

bool ends_with(const std::u16string& text, const std::u16string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

void export_stream_remainder(StreamRemainderJob& job, size_t stream, CandidateSet& candidates) {
  const std::u16string& path = job.streams.at(stream);
  const auto bytes = require_stream(*job.index, path);
  std::u16string relpath;
  std::u16string transformation;
  std::u16string kind;
  std::vector<uint8_t> content;
  const std::u16string prefix = kHelpPrefix;
  if (path.rfind(prefix, 0) == 0 && ends_with(path, kHelpLeaf)) {
    const size_t slash = path.find(u'/', prefix.size());
    const std::u16string object = path.substr(prefix.size(), slash - prefix.size());
    relpath = u"Описания\\Описание." + canonical_basename(object) + u".txt";
    transformation = u"raw-deflate-v1";
    kind = u"user-help";
    content = inflate_stream_payload(bytes, path);
  } else {
    relpath = u"ДополнительныеПотокиMD\\" + padded_number(stream) + u".bin";
    transformation = u"exact-payload-v1";
    kind = u"source-remainder";
    content.assign(bytes.begin(), bytes.end());
  }
  std::u16string generic = relpath;
  std::replace(generic.begin(), generic.end(), u'\\', u'/');
  add_candidate_file(candidates, relpath, kind, path, transformation, std::move(content));
  job.lines.at(stream) = generic + u"\t" + quote_text(path) + u"\t" + transformation + u"\r\n";
}

}  // namespace pelmora77::configuration_materializer
