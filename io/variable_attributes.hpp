// Reading the two attributes every data variable carries, whatever the file
// holds: only as many values or characters as the destination has room for
// are taken. Both answer a netCDF library status.
#pragma once

#include <cstdint>
#include <string>

namespace tevanor {

// The first value of the int attribute "FieldType". An attribute without
// values counts as missing (NC_ENOTATT).
int read_field_type_attribute(int nc_id, int var_id, std::int32_t& FieldType);

// The characters of the text attribute "MemoryOrder" into the front of
// MemoryOrder, cut to its size; characters beyond them are not changed.
int read_memory_order_attribute(int nc_id, int var_id, std::string& MemoryOrder);

}  // namespace tevanor
