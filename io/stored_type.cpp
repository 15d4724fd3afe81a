/*
 * Gives the netCDF type name that a variable is stored as in the file open under a data handle,
 * reading handle_table directly and sending no warning.
 */
#include "stored_type.hpp"

#include <netcdf.h>

#include "qmx_data.hpp"
#include "text.hpp"

namespace tevanor {

std::string stored_value_type(std::int32_t DataHandle, const std::string& var_name) {
  if (DataHandle < 1 || DataHandle > kMaxHandles) return {};
  const handle_record& slot = handle_table[static_cast<std::size_t>(DataHandle - 1)];
  // A slot can be taken yet hold no open file, so both a free slot and kNoNcId yield an empty
  // name.
  if (slot.is_free || slot.nc_id == kNoNcId) return {};
  const std::string name(trim_right(var_name));
  int var_id = 0;
  nc_type type = NC_NAT;
  char type_name[NC_MAX_NAME + 1] = {};
  // Each netCDF query runs only after the one before it succeeds; any failure returns an empty
  // name.
  if (nc_inq_varid(slot.nc_id, name.c_str(), &var_id) != NC_NOERR ||
      nc_inq_vartype(slot.nc_id, var_id, &type) != NC_NOERR ||
      nc_inq_type(slot.nc_id, type, type_name, nullptr) != NC_NOERR)
    return {};
  return type_name;
}

}  // namespace tevanor
