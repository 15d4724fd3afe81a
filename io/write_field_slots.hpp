// The slot tables of a file being written: data-variable slots, dimension
// slots and the search for a dimension by length, shared by the field
// training and the definition of time-dependent metadata.
#pragma once

#include <cstdint>
#include <string>

#include "qmx_data.hpp"

namespace tevanor {

// var_ids / meta_var_ids entry of a slot that holds no usable netCDF
// variable: a free slot, or one whose training or definition failed. Such a
// slot keeps its name (a second training of it is refused) but no field or
// attribute is ever written through it.
inline constexpr std::int32_t kUnusableVarId = -1;

// The first data-variable slot among 1..limit whose name equals `name31`
// (trailing blanks ignored), provided it was trained successfully; 0
// otherwise.
std::int32_t find_trained_variable(const handle_record& record, const std::string& name31,
                                   std::int32_t limit);

enum class DimensionSearch { kUsed, kLibraryRefused, kNoSlot };

// The first dimension slot whose length equals `length`; when a free slot
// (length 0) comes first, a new netCDF dimension of that length under the
// free slot's name. `slot` is the slot used. kLibraryRefused: the library
// refused the new dimension (netcdf_err has reported it and set Status);
// kNoSlot: all 2000 slots are taken by other lengths.
DimensionSearch dimension_by_length(handle_record& record, std::int32_t length,
                                    std::int32_t& slot, std::int32_t& Status);

// Defines the netCDF dimension of the free slot `slot` under `name`
// (trailing blanks dropped); the slot takes the name, id and length only
// once the library has accepted them. False when the library refuses
// (reported by netcdf_err, Status set): the slot is left as it was.
bool define_dimension(handle_record& record, std::int32_t slot, const std::string& name,
                      std::int32_t length, std::int32_t& Status);

}  // namespace tevanor
