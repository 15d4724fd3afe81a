// How a memory order lays a field out: where each of its dimensions stands
// in file order, and which dimensions it mirrors. The transposition and the field read take the groups of
// memory orders from here.
#pragma once

#include <array>
#include <string_view>

#include "model_file_layout.hpp"

namespace tevanor {

// File-order position p holds memory-order dimension permutation[p]
// (0-based); dimensions beyond the order's NDim keep their place.
using FileOrderPermutation = std::array<int, kMaxSpatialDims>;

// The permutation of a memory order; false for an order getdim does not
// know.
bool file_order_permutation(std::string_view MemoryOrder, FileOrderPermutation& permutation);

// True for the orders whose dimensions already stand in file order ("xyz",
// "xsz", "xez", "ysz", "yez", "xy", "xs", "xe", "ys", "ye", "z", "c", "0"),
// whatever the case of their letters.
bool keeps_file_order(std::string_view MemoryOrder);

// Per position p, whether the p-th file-order letter of the order (reorder)
// is in lower case: the p-th section index of a transposition then runs
// mirrored.
std::array<bool, kMaxSpatialDims> mirrored_dimensions(std::string_view MemoryOrder);

}  // namespace tevanor
