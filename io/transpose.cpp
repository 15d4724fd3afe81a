// Copying a section of the caller's array to and from the contiguous
// file-order buffer of one field transfer, with mirroring of dimensions
// whose file-order letter is in lower case.
#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "ext_ncd_support_routines.hpp"
#include "memory_order_groups.hpp"
#include "text.hpp"

namespace tevanor {

namespace {

// The walk over one section: its extents, the buffer stride of each
// section offset (a, b, c), the mirroring of each section index, and the
// shape of the caller's array.
struct SectionWalk {
  std::int64_t nI, nJ, nK;
  std::int64_t sa, sb, sc;
  bool mirror_i, mirror_j, mirror_k;
  std::int32_t i1, i2, j1, j2, k1, k2;
  std::int32_t l1, m1, n1;
  std::int64_t field_row, field_plane;  // values per row and per plane of Field
};

// Buffer strides of the section offsets: the dimension in file-order
// position 1 moves by one value, each later one by the extents before it.
// False for an order in no group.
bool buffer_strides(std::string_view MemoryOrder, SectionWalk& walk) {
  FileOrderPermutation permutation;
  if (!file_order_permutation(MemoryOrder, permutation)) return false;
  const std::array<std::int64_t, kMaxSpatialDims> extents{walk.nI, walk.nJ, walk.nK};
  std::array<std::int64_t, kMaxSpatialDims> strides{};
  std::int64_t stride = 1;
  for (int p = 0; p < kMaxSpatialDims; ++p) {
    strides[permutation[p]] = stride;
    stride *= extents[permutation[p]];
  }
  walk.sa = strides[0];
  walk.sb = strides[1];
  walk.sc = strides[2];
  return true;
}

bool make_walk(std::string_view MemoryOrder, std::int32_t l1, std::int32_t l2, std::int32_t m1,
               std::int32_t m2, std::int32_t n1, std::int32_t i1, std::int32_t i2,
               std::int32_t j1, std::int32_t j2, std::int32_t k1, std::int32_t k2,
               SectionWalk& walk) {
  walk.nI = std::int64_t{i2} - i1 + 1;
  walk.nJ = std::int64_t{j2} - j1 + 1;
  walk.nK = std::int64_t{k2} - k1 + 1;
  if (!buffer_strides(MemoryOrder, walk)) return false;
  const std::array<bool, kMaxSpatialDims> mirrored = mirrored_dimensions(MemoryOrder);
  walk.mirror_i = mirrored[0];
  walk.mirror_j = mirrored[1];
  walk.mirror_k = mirrored[2];
  walk.i1 = i1, walk.i2 = i2, walk.j1 = j1, walk.j2 = j2, walk.k1 = k1, walk.k2 = k2;
  walk.l1 = l1, walk.m1 = m1, walk.n1 = n1;
  walk.field_row = std::int64_t{l2} - l1 + 1;
  walk.field_plane = walk.field_row * (std::int64_t{m2} - m1 + 1);
  return true;
}

// A plain copy: rows of the section lie in the buffer one after another,
// in the same direction as in Field.
bool rows_are_plain(const SectionWalk& walk) { return walk.sa == 1 && !walk.mirror_i; }

// Copies the section, `per_point` values of each type per point. Field
// holds FieldValue, the buffer BufferValue; a conversion happens when they
// differ.
template <typename FieldValue, typename BufferValue>
void copy_section(bool to_buffer, const SectionWalk& walk, std::int64_t per_point,
                  FieldValue* field, BufferValue* buffer) {
  if (walk.nI <= 0 || walk.nJ <= 0 || walk.nK <= 0) return;
  constexpr bool kSameType = std::is_same_v<FieldValue, BufferValue>;
  for (std::int32_t k = walk.k1; k <= walk.k2; ++k) {
    const std::int64_t c = k - walk.k1;
    const std::int32_t kk = walk.mirror_k ? walk.k1 + walk.k2 - k : k;
    for (std::int32_t j = walk.j1; j <= walk.j2; ++j) {
      const std::int64_t b = j - walk.j1;
      const std::int32_t jj = walk.mirror_j ? walk.j1 + walk.j2 - j : j;
      FieldValue* field_line =
          field + ((jj - walk.m1) * walk.field_row + (kk - walk.n1) * walk.field_plane) *
                      per_point;
      BufferValue* buffer_line = buffer + (b * walk.sb + c * walk.sc) * per_point;
      if constexpr (kSameType) {
        if (rows_are_plain(walk)) {
          FieldValue* row = field_line + (walk.i1 - walk.l1) * per_point;
          const std::size_t bytes =
              static_cast<std::size_t>(walk.nI * per_point) * sizeof(FieldValue);
          if (to_buffer) {
            std::memcpy(buffer_line, row, bytes);
          } else {
            std::memcpy(row, buffer_line, bytes);
          }
          continue;
        }
      }
      std::int64_t position = 0;
      for (std::int32_t i = walk.i1; i <= walk.i2; ++i, position += walk.sa) {
        const std::int32_t ii = walk.mirror_i ? walk.i1 + walk.i2 - i : i;
        FieldValue* at_field = field_line + (ii - walk.l1) * per_point;
        BufferValue* at_buffer = buffer_line + position * per_point;
        for (std::int64_t v = 0; v < per_point; ++v) {
          if (to_buffer) {
            at_buffer[v] = static_cast<BufferValue>(at_field[v]);
          } else {
            at_field[v] = static_cast<FieldValue>(at_buffer[v]);
          }
        }
      }
    }
  }
}

}  // namespace

void transpose(std::string_view IO, std::string_view MemoryOrder, std::int32_t w, void* Field,
               std::int32_t l1, std::int32_t l2, std::int32_t m1, std::int32_t m2,
               std::int32_t n1, std::int32_t /*n2*/, void* buffer, std::int32_t /*x1*/,
               std::int32_t /*x2*/, std::int32_t /*y1*/, std::int32_t /*y2*/,
               std::int32_t /*z1*/, std::int32_t /*z2*/, std::int32_t i1, std::int32_t i2,
               std::int32_t j1, std::int32_t j2, std::int32_t k1, std::int32_t k2) {
  SectionWalk walk{};
  if (!make_walk(MemoryOrder, l1, l2, m1, m2, n1, i1, i2, j1, j2, k1, k2, walk)) return;
  const bool to_buffer = is_write_direction(IO);
  // Values of one or two 4-byte words move as one 4- or 8-byte unit.
  if (w == 1) {
    copy_section(to_buffer, walk, 1, static_cast<std::uint32_t*>(Field),
                 static_cast<std::uint32_t*>(buffer));
  } else if (w == 2) {
    copy_section(to_buffer, walk, 1, static_cast<std::uint64_t*>(Field),
                 static_cast<std::uint64_t*>(buffer));
  } else if (w > 0) {
    copy_section(to_buffer, walk, w, static_cast<std::uint32_t*>(Field),
                 static_cast<std::uint32_t*>(buffer));
  }
}

void transposetor4(std::string_view IO, std::string_view MemoryOrder, std::int32_t w,
                   void* Field, std::int32_t l1, std::int32_t l2, std::int32_t m1,
                   std::int32_t m2, std::int32_t n1, std::int32_t /*n2*/, void* buffer,
                   std::int32_t /*x1*/, std::int32_t /*x2*/, std::int32_t /*y1*/,
                   std::int32_t /*y2*/, std::int32_t /*z1*/, std::int32_t /*z2*/,
                   std::int32_t i1, std::int32_t i2, std::int32_t j1, std::int32_t j2,
                   std::int32_t k1, std::int32_t k2) {
  SectionWalk walk{};
  if (w <= 0 || !make_walk(MemoryOrder, l1, l2, m1, m2, n1, i1, i2, j1, j2, k1, k2, walk)) {
    return;
  }
  const bool to_buffer = is_write_direction(IO);
  copy_section(to_buffer, walk, w, static_cast<double*>(Field), static_cast<float*>(buffer));
}

}  // namespace tevanor
