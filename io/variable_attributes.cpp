/*
 * Reads the FieldType and MemoryOrder attributes of one variable: each first asks the attribute's
 * length, then fetches it into a buffer of exactly that length so the library writes only into
 * owned memory, and a failed allocation answers NC_ENOMEM.
 */
#include "variable_attributes.hpp"

#include <netcdf.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "model_file_layout.hpp"

namespace tevanor {

int read_field_type_attribute(int nc_id, int var_id, std::int32_t& FieldType) {
  const std::string name(kFieldTypeAttName);
  std::size_t length = 0;
  int status = nc_inq_attlen(nc_id, var_id, name.c_str(), &length);
  if (status != NC_NOERR) return status;
  if (length == 0) return NC_ENOTATT;
  try {
    // Every value is fetched because the library writes the whole attribute; only the first is
    // kept.
    std::vector<int> values(length);
    status = nc_get_att_int(nc_id, var_id, name.c_str(), values.data());
    if (status == NC_NOERR) FieldType = values[0];
    return status;
  } catch (const std::bad_alloc&) {
    return NC_ENOMEM;
  }
}

int read_memory_order_attribute(int nc_id, int var_id, std::string& MemoryOrder) {
  const std::string name(kMemoryOrderAttName);
  std::size_t length = 0;
  int status = nc_inq_attlen(nc_id, var_id, name.c_str(), &length);
  if (status != NC_NOERR) return status;
  try {
    std::string stored(length, ' ');
    status = nc_get_att_text(nc_id, var_id, name.c_str(), stored.data());
    if (status != NC_NOERR) return status;
    const std::size_t n = std::min(length, MemoryOrder.size());
    // With a stored length of 5 and a 3-character MemoryOrder, n is 3 and the size stays 3.
    MemoryOrder.replace(0, n, stored, 0, n);
    return NC_NOERR;
  } catch (const std::bad_alloc&) {
    return NC_ENOMEM;
  }
}

}  // namespace tevanor
