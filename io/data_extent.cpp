#include "data_extent.hpp"

#include <netcdf.h>
#include <sys/stat.h>

#include <vector>

namespace tevanor {

namespace {

// Closes the library file when the inquiry ends.
struct OpenFile {
  int id = -1;
  ~OpenFile() {
    if (id >= 0) nc_close(id);
  }
};

bool classic_format(int format) {
  return format == NC_FORMAT_CLASSIC || format == NC_FORMAT_64BIT_OFFSET ||
         format == NC_FORMAT_CDF5;
}

// Bytes of one variable: its type's size times its dimension lengths, the
// unlimited dimension counting its records.
bool variable_bytes(int nc_id, int var_id, std::uint64_t& bytes) {
  nc_type type = NC_NAT;
  int ndims = 0;
  int dimids[NC_MAX_VAR_DIMS];
  if (nc_inq_var(nc_id, var_id, nullptr, &type, &ndims, dimids, nullptr) != NC_NOERR) return false;
  std::size_t size = 0;
  if (nc_inq_type(nc_id, type, nullptr, &size) != NC_NOERR) return false;
  bytes = size;
  for (int d = 0; d < ndims; ++d) {
    std::size_t length = 0;
    if (nc_inq_dimlen(nc_id, dimids[d], &length) != NC_NOERR) return false;
    // The declared lengths of a classic file keep the product far below
    // 2^64; a product that would pass it is held at the largest value.
    if (length != 0 && bytes > UINT64_MAX / length) {
      bytes = UINT64_MAX;
      return true;
    }
    bytes *= length;
  }
  return true;
}

}  // namespace

bool model_file_data_extent(const std::string& path, DataExtent& extent, std::string& reason) {
  extent = DataExtent{};
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    reason = "cannot find its length";
    return false;
  }
  extent.file = static_cast<std::uint64_t>(st.st_size);
  OpenFile file;
  int status = nc_open(path.c_str(), NC_NOWRITE, &file.id);
  if (status != NC_NOERR) {
    file.id = -1;
    reason = nc_strerror(status);
    return false;
  }
  int format = 0;
  if ((status = nc_inq_format(file.id, &format)) != NC_NOERR) {
    reason = nc_strerror(status);
    return false;
  }
  extent.classic = classic_format(format);
  if (!extent.classic) return true;
  int nvars = 0;
  if ((status = nc_inq_nvars(file.id, &nvars)) != NC_NOERR) {
    reason = nc_strerror(status);
    return false;
  }
  for (int var = 0; var < nvars; ++var) {
    std::uint64_t bytes = 0;
    if (!variable_bytes(file.id, var, bytes)) {
      reason = "cannot inquire its variables";
      return false;
    }
    extent.values = bytes > UINT64_MAX - extent.values ? UINT64_MAX : extent.values + bytes;
  }
  return true;
}

}  // namespace tevanor
