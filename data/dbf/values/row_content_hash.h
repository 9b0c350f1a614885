// The content revision of a stored row: a 64-bit FNV-1a variant over the raw bytes of every
// cell, each followed by the byte 0xFF, started from the provider's own start value. Two rows
// with the same cells in the same order have the same revision; optimistic checks compare it.
#pragma once

#include <cstdint>

#include "core/text/fnv_hash.h"
#include "storage/dbf/dbf_table.h"

namespace pelmora77::data {

inline uint64_t row_content_hash(const database::Row& row) {
  uint64_t hash = kFnvOffsetBasis64;
  for (size_t i = 0; i < row.values.size(); ++i) {
    hash = fnv1a64(row.values[i].raw, hash);
    hash = fnv1a64_byte(hash, 0xFF);
  }
  return hash;
}

}  // namespace pelmora77::data
