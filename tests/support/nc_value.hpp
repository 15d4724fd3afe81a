// Reading back one value of a netCDF file written by a test or by a tool
// the test ran.
//
// Header-only.
#pragma once

#include <netcdf.h>

#include <cstddef>
#include <filesystem>
#include <limits>
#include <vector>

namespace tevanor::test {

// One value of a variable of a netCDF file at a 0-based index; NaN when
// the file or the variable is absent.
inline float nc_value(const std::filesystem::path& file, const char* variable,
                      std::vector<std::size_t> index) {
  int nc = 0, var = 0;
  float value = std::numeric_limits<float>::quiet_NaN();
  if (nc_open(file.c_str(), NC_NOWRITE, &nc) != NC_NOERR) return value;
  if (nc_inq_varid(nc, variable, &var) == NC_NOERR)
    nc_get_var1_float(nc, var, index.data(), &value);
  nc_close(nc);
  return value;
}

}  // namespace tevanor::test
