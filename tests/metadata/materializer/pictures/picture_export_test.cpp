#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "metadata/compound/compound_document.h"
#include "metadata/materializer/pictures/picture_export.h"
#include "tests/metadata/materializer/materializer_failure_probe.h"
#include "tests/metadata/materializer/userdef_stream_builder.h"
#include "tests/support/compound_file_writer.h"
#include "tests/support/deflate_writer.h"

namespace pelmora77::configuration_materializer {
namespace {

using test::UserDefStream;
using test_probe::materializer_failure_of;
using Bytes = std::vector<uint8_t>;

// A configuration file with streams under its "Picture" storage.
class PictureConfiguration {
 public:
  void stream(const std::u16string& path, const Bytes& bytes) {
    writer_.add_stream(u"Picture/" + path, bytes);
  }
  const StreamIndex& index() {
    parsed_ = compound_document::parse(writer_.write().bytes);
    EXPECT_TRUE(parsed_.ok);
    index_ = build_stream_index(parsed_.document);
    return index_;
  }

 private:
  test::CompoundFileWriter writer_;
  compound_document::ParseResult parsed_;
  StreamIndex index_;
};

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes prefixed_payload(const Bytes& picture) {
  return concat({UserDefStream().u32(0).u32(static_cast<uint32_t>(picture.size())), picture});
}

struct PlannedPicture {
  std::u16string relpath;
  std::u16string kind;
  std::u16string source;
  std::u16string transformation;
  Bytes bytes;
};

void expect_planned(const CandidateSet& candidates, const std::vector<PlannedPicture>& expected) {
  ASSERT_EQ(candidates.files.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const PlannedFile& file = candidates.files[i];
    EXPECT_EQ(file.relpath, expected[i].relpath) << i;
    EXPECT_EQ(file.kind, expected[i].kind) << i;
    EXPECT_EQ(file.source_stream, expected[i].source) << i;
    EXPECT_EQ(file.transformation, expected[i].transformation) << i;
    EXPECT_EQ(file.bytes, expected[i].bytes) << i;
  }
}

TEST(PictureExport, EveryKindOfStreamBecomesItsFile) {
  const Bytes bitmap = test::small_bitmap_file(2, 2);
  const Bytes header(28, 0x11);
  const Bytes tail = {'x', 'y', 'z'};
  const Bytes dib = UserDefStream().u32(40).u32(1).u32(1);
  const Bytes unknown = {'G', 'I', 'F', '8', '9', 'a'};
  PictureConfiguration md;
  const std::string contents =
      "{{\"Container.Contents\",{\"Picture\",\"Logo.BMP\",\"Logo\",\"\"}}}";
  md.stream(u"Container.Contents", Bytes(contents.begin(), contents.end()));
  md.stream(u"GalleryMain", concat({header, bitmap, tail}));
  md.stream(u"GalleryBare", concat({header, bitmap}));
  md.stream(u"__Picture.1a", test::deflate_stored(prefixed_payload(bitmap)));
  md.stream(u"__Picture.1b", test::deflate_stored(prefixed_payload({})));
  md.stream(u"__Picture.2a", test::deflate_stored(dib));
  md.stream(u"__Picture.3", unknown);
  md.stream(u"Logo.BMP", bitmap);
  md.stream(u"Photo.png", unknown);
  md.stream(u"Icons/Small.bmp", bitmap);
  const auto& index = md.index();
  CandidateSet candidates;
  ASSERT_EQ(materializer_failure_of([&] {
              export_picture_storage(index, candidates, u"Picture", u"PictureGallery");
            }).first,
            u"no failure");
  // Streams in the index's ordinal order, then the sub-storage.
  expect_planned(candidates,
                 {
                     {u"PictureGallery\\GalleryBare.head", u"picture-gallery-header",
                      u"Picture/GalleryBare", u"gallery-header28-v1", header},
                     {u"PictureGallery\\GalleryBare.tail",
                      u"picture-gallery-tail",
                      u"Picture/GalleryBare",
                      u"gallery-tail-v1",
                      {}},
                     {u"PictureGallery\\GalleryBare.bmp", u"picture-gallery",
                      u"Picture/GalleryBare", u"gallery-bmp-span-v1", bitmap},
                     {u"PictureGallery\\GalleryMain.head", u"picture-gallery-header",
                      u"Picture/GalleryMain", u"gallery-header28-v1", header},
                     {u"PictureGallery\\GalleryMain.tail", u"picture-gallery-tail",
                      u"Picture/GalleryMain", u"gallery-tail-v1", tail},
                     {u"PictureGallery\\GalleryMain.bmp", u"picture-gallery",
                      u"Picture/GalleryMain", u"gallery-bmp-span-v1", bitmap},
                     {u"PictureGallery\\Logo.BMP", u"picture", u"Picture/Logo.BMP",
                      u"named-picture-exact-v1", bitmap},
                     {u"PictureGallery\\Photo.png", u"picture-opaque", u"Picture/Photo.png",
                      u"exact-payload-v1", unknown},
                     {u"PictureGallery\\__Picture.1a.bmp", u"picture", u"Picture/__Picture.1a",
                      u"raw-deflate-picture1-prefix8-v1", bitmap},
                     {u"PictureGallery\\__Picture.2a.dat", u"picture-opaque",
                      u"Picture/__Picture.2a", u"raw-deflate-picture2-v1", dib},
                     {u"PictureGallery\\__Picture.3.dat", u"picture-opaque", u"Picture/__Picture.3",
                      u"exact-payload-v1", unknown},
                     {u"PictureGallery\\Icons\\Small.bmp", u"picture", u"Picture/Icons/Small.bmp",
                      u"named-picture-exact-v1", bitmap},
                 });
}

TEST(PictureExport, DamagedOrOversizedPicturesGiveTheirCodes) {
  const Bytes bitmap = test::small_bitmap_file(2, 2);
  Bytes too_wide = bitmap;
  too_wide[20] = 0x20;  // width 0x200002, past the 1,048,576-column limit
  Bytes wrong_prefix = prefixed_payload(bitmap);
  wrong_prefix[4] += 1;
  const struct {
    const char* what;
    std::u16string name;
    Bytes bytes;
    std::u16string code;
    std::u16string message;
  } cases[] = {
      {"gallery shorter than header and bitmap headers", u"Gallery1", Bytes(28 + 53, 0),
       u"gallery_schema", u"Picture/Gallery1"},
      {"prefix that disagrees with the payload", u"__Picture.1", test::deflate_stored(wrong_prefix),
       u"picture_prefix_schema", u"Picture/__Picture.1"},
      {"payload shorter than its prefix", u"__Picture.1", test::deflate_stored({1, 2, 3}),
       u"picture_prefix_schema", u"Picture/__Picture.1"},
      {"empty payload", u"__Picture.2", test::deflate_stored({}), u"picture_payload_empty",
       u"Picture/__Picture.2"},
      {"bitmap under another extension", u"Logo.png", bitmap, u"named_picture_schema_unsupported",
       u"Picture/Logo.png"},
      {"bitmap wider than the limit", u"Big.bmp", too_wide, u"image_schema_invalid",
       u"bitmap_geometry_unsupported"},
      {"bitmap with bytes past its end", u"Long.bmp", concat({bitmap, {0}}),
       u"image_schema_invalid", u"bitmap_span_invalid"},
      {"unsafe stream name", u"Logo.", bitmap, u"canonical_name_unsafe",
       u"Logical name is not a safe exact Windows basename."},
  };
  for (const auto& c : cases) {
    PictureConfiguration md;
    md.stream(c.name, c.bytes);
    const auto& index = md.index();
    CandidateSet candidates;
    EXPECT_EQ(materializer_failure_of([&] {
                export_picture_storage(index, candidates, u"Picture", u"PictureGallery");
              }),
              std::make_pair(c.code, c.message))
        << c.what;
  }
}

TEST(PictureExport, ChildrenAreListedByTypeOneLevelDeep) {
  PictureConfiguration md;
  md.stream(u"A", {1});
  md.stream(u"Icons/B", {1});
  md.stream(u"Icons/Deep/C", {1});
  const auto& index = md.index();
  EXPECT_EQ(list_storage_children(index, u"Picture", compound_document::kStreamEntry),
            std::vector<std::u16string>{u"A"});
  EXPECT_EQ(list_storage_children(index, u"/Picture/", compound_document::kStorageEntry),
            std::vector<std::u16string>{u"Icons"});
  EXPECT_EQ(list_storage_children(index, u"Picture/Icons", compound_document::kStreamEntry),
            std::vector<std::u16string>{u"B"});
  EXPECT_TRUE(list_storage_children(index, u"Missing", compound_document::kStreamEntry).empty());
}

}  // namespace
}  // namespace pelmora77::configuration_materializer
