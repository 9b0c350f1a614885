// The walk over the picture storages of the configuration file. Each stream is turned into its
// file in three steps: split or inflate it, name it by its signature, then validate it, falling
// back to an opaque file where the bytes are no picture this system can check.
#include "metadata/materializer/pictures/picture_export.h"

#include <exception>
#include <span>
#include <utility>

#include "metadata/compound/compound_document.h"
#include "metadata/interfaces/toolbar_bitmap.h"
#include "metadata/materializer/names/canonical_names.h"
#include "metadata/materializer/pictures/picture_validation.h"
#include "metadata/md/materializer_failure.h"
#include "metadata/md/md_payload.h"

namespace pelmora77::configuration_materializer {
namespace {

constexpr size_t kGalleryHeaderSize = 28;
constexpr char16_t kUnsupportedVariant[] = u"image_variant_unsupported";

bool starts_with(const std::u16string& text, std::u16string_view prefix) {
  return text.size() >= prefix.size() &&
         std::u16string_view(text).substr(0, prefix.size()) == prefix;
}

// The extension of a file name as a file-system path gives it: from the last dot, except for a
// name whose only dot is its first character and for "." and "..".
std::u16string name_extension(const std::u16string& name) {
  if (name == u"." || name == u"..") return u"";
  const size_t dot = name.rfind(u'.');
  if (dot == std::u16string::npos || dot == 0) return u"";
  return name.substr(dot);
}

// What one stream becomes.
struct PictureFile {
  std::u16string name;
  std::u16string transformation;
  std::vector<uint8_t> bytes;
  bool opaque = false;

  void make_opaque(const std::u16string& base) {
    name = base + u".dat";
    if (transformation.empty()) transformation = u"exact-payload-v1";
    opaque = true;
  }
};

bool is_unsupported_variant(const Failure& failure) { return failure.code == kUnsupportedVariant; }

// The head and tail of a gallery strip are planned at once; its bitmap is the picture.
void split_gallery(std::span<const uint8_t> stream, const std::u16string& name,
                   const std::u16string& full_path, const std::u16string& folder,
                   CandidateSet& candidates, PictureFile& picture) {
  try {
    const uint32_t span =
        interface_layout::decode_toolbar_bitmap(stream, kGalleryHeaderSize, false, 0).byte_length;
    const std::u16string base = canonical_basename(name);
    const auto header = stream.subspan(0, kGalleryHeaderSize);
    const auto tail = stream.subspan(kGalleryHeaderSize + span);
    add_candidate_file(candidates, folder + u"\\" + base + u".head", u"picture-gallery-header",
                       full_path, u"gallery-header28-v1",
                       std::vector<uint8_t>(header.begin(), header.end()));
    add_candidate_file(candidates, folder + u"\\" + base + u".tail", u"picture-gallery-tail",
                       full_path, u"gallery-tail-v1",
                       std::vector<uint8_t>(tail.begin(), tail.end()));
    const auto bitmap = stream.subspan(kGalleryHeaderSize, span);
    picture.bytes.assign(bitmap.begin(), bitmap.end());
    picture.name = base + u".bmp";
    picture.transformation = u"gallery-bmp-span-v1";
  } catch (const std::exception&) {
    throw_failure(u"gallery_schema", full_path);
  }
}

// False when the stream yields no file (a prefixed payload with nothing after its prefix).
bool unpack_compressed(std::span<const uint8_t> stream, const std::u16string& name,
                       const std::u16string& base, const std::u16string& full_path,
                       PictureFile& picture) {
  const bool prefixed = starts_with(name, u"__Picture.1");
  if (!prefixed && !starts_with(name, u"__Picture.2")) {
    picture.bytes.assign(stream.begin(), stream.end());
    picture.make_opaque(base);
    return true;
  }
  picture.bytes = inflate_stream_payload(stream, full_path);
  picture.transformation = u"raw-deflate-picture2-v1";
  if (!prefixed && picture.bytes.empty()) throw_failure(u"picture_payload_empty", full_path);
  if (prefixed) {
    const auto& bytes = picture.bytes;
    if (bytes.size() < 8) throw_failure(u"picture_prefix_schema", full_path);
    const uint64_t declared = static_cast<uint64_t>(bytes[4]) | (uint64_t{bytes[5]} << 8) |
                              (uint64_t{bytes[6]} << 16) | (uint64_t{bytes[7]} << 24);
    if (declared != bytes.size() - 8) throw_failure(u"picture_prefix_schema", full_path);
    picture.bytes.erase(picture.bytes.begin(), picture.bytes.begin() + 8);
    picture.transformation = u"raw-deflate-picture1-prefix8-v1";
    if (picture.bytes.empty()) return false;
  }
  try {
    picture.name = base + classify_picture_signature(picture.bytes);
  } catch (const Failure& failure) {
    if (!is_unsupported_variant(failure)) throw;
    picture.make_opaque(base);
  }
  return true;
}

void take_named(std::span<const uint8_t> stream, const std::u16string& base,
                const std::u16string& full_path, PictureFile& picture) {
  picture.bytes.assign(stream.begin(), stream.end());
  picture.name = base;
  std::u16string detected;
  try {
    detected = classify_picture_signature(picture.bytes);
  } catch (const Failure& failure) {
    if (!is_unsupported_variant(failure)) throw;
    // Unknown bytes keep the name they were stored under.
    picture.make_opaque(base);
    picture.name = base;
    return;
  }
  if (canonical_case_key(name_extension(base)) != canonical_case_key(detected)) {
    throw_failure(u"named_picture_schema_unsupported", full_path);
  }
  picture.transformation = u"named-picture-exact-v1";
}

void export_stream(const StreamIndex& index, CandidateSet& candidates,
                   const std::u16string& storage_path, const std::u16string& folder,
                   const std::u16string& name) {
  const std::u16string full_path = storage_path + u"/" + name;
  const auto stream = require_stream(index, full_path);
  if (name == u"Container.Contents") {
    parse_container_contents(stream, full_path);
    return;
  }
  PictureFile picture;
  if (starts_with(name, u"Gallery")) {
    split_gallery(stream, name, full_path, folder, candidates, picture);
  } else if (starts_with(name, u"__Picture.")) {
    if (!unpack_compressed(stream, name, canonical_basename(name), full_path, picture)) return;
  } else {
    take_named(stream, canonical_basename(name), full_path, picture);
  }
  if (!picture.opaque) {
    try {
      validate_picture(picture.bytes, classify_picture_signature(picture.bytes));
    } catch (const Failure& failure) {
      if (!is_unsupported_variant(failure)) throw;
      picture.make_opaque(canonical_basename(name));
    }
  }
  const std::u16string kind = picture.opaque ? u"picture-opaque"
                              : picture.transformation == u"gallery-bmp-span-v1"
                                  ? u"picture-gallery"
                                  : u"picture";
  add_candidate_file(candidates, folder + u"\\" + picture.name, kind, full_path,
                     std::move(picture.transformation), std::move(picture.bytes));
}

}  // namespace

std::vector<std::u16string> list_storage_children(const StreamIndex& index,
                                                  const std::u16string& path, uint8_t type) {
  const std::u16string prefix = normalize_logical_path(path) + u"/";
  std::vector<std::u16string> names;
  for (auto it = index.lower_bound(prefix); it != index.end(); ++it) {
    const std::u16string& key = it->first;
    if (!starts_with(key, prefix)) break;
    const std::u16string rest = key.substr(prefix.size());
    if (rest.empty() || rest.find(u'/') != std::u16string::npos) continue;
    if (it->second->type == type) names.push_back(rest);
  }
  return names;
}

void export_picture_storage(const StreamIndex& index, CandidateSet& candidates,
                            const std::u16string& storage_path, const std::u16string& folder) {
  struct Storage {
    std::u16string path;
    std::u16string folder;
  };
  std::vector<Storage> pending{{storage_path, folder}};
  while (!pending.empty()) {
    const Storage current = std::move(pending.back());
    pending.pop_back();
    for (const auto& name :
         list_storage_children(index, current.path, compound_document::kStreamEntry)) {
      export_stream(index, candidates, current.path, current.folder, name);
    }
    // Sub-storages in list order, each finished before the next (depth first).
    const auto storages =
        list_storage_children(index, current.path, compound_document::kStorageEntry);
    for (size_t i = storages.size(); i-- > 0;) {
      pending.push_back({current.path + u"/" + storages[i],
                         current.folder + u"\\" + canonical_basename(storages[i])});
    }
  }
}

}  // namespace pelmora77::configuration_materializer
