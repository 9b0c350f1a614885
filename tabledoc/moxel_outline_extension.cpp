// Reads the outline-group extension: magic, version 1, a length that must cover exactly the rest,
// a count that must fill it with 12-byte groups, then the groups checked like any other group list.
#include "tabledoc/moxel_outline_extension.h"

#include <cstring>

#include "tabledoc/moxel_outline.h"

namespace pelmora77::moxel {

MoxelStatus read_outline_extension(MoxelByteCursor& cursor, MoxelBinaryDocument& document) {
  if (cursor.remaining() == 0) return make_ok();
  if (cursor.remaining() < 8 ||
      std::memcmp(cursor.bytes().data() + cursor.position(), "PMMXLGRP", 8) != 0) {
    return make_error("moxel-binary-trailing-data");
  }
  cursor.skip(8);
  uint32_t version = 0;
  if (!cursor.read_u32(version) || version != 1) {
    return make_error("moxel-outline-version-unsupported");
  }
  uint32_t length = 0;
  uint32_t count = 0;
  if (!cursor.read_u32(length) || length != cursor.remaining() || !cursor.read_u32(count) ||
      count > kMaxCount || uint64_t{count} * 12 != cursor.remaining()) {
    return make_error("moxel-outline-extension-invalid");
  }
  std::vector<MoxelOutlineGroup> groups;
  groups.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t axis = 0;
    uint8_t flags = 0;
    uint16_t reserved = 0;
    MoxelOutlineGroup group;
    cursor.read_u8(axis);
    cursor.read_u8(flags);
    cursor.read_u16(reserved);
    cursor.read_u32(group.first);
    cursor.read_u32(group.last);
    if (axis > 1 || (flags & ~0x3u) != 0 || reserved != 0) {
      return make_error("moxel-outline-extension-invalid");
    }
    group.axis = axis;
    group.collapsed = flags & 0x1;
    group.second_flag = (flags >> 1) & 0x1;
    groups.push_back(group);
  }
  MoxelStatus status = validate_outline_groups(groups, document.row_count, document.column_count);
  if (status.ok) document.outline_groups = std::move(groups);
  return status;
}

}  // namespace pelmora77::moxel
