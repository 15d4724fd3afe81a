/*
 * Finds and reads the static grid file under a data root. static_path forms the two candidate
 * paths, and file_exists picks the first that is present. open_or_stop opens that file or ends the
 * run. get_dravo_static_dims and get_dravo_static_2d each open the file, inquire or read, and
 * close their own netCDF id, so no id is kept between calls.
 */
#include "module_dravo_static.hpp"

#include <netcdf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "fixed_format.hpp"
#include "message_streams.hpp"
#include "stop.hpp"
#include "text.hpp"

namespace tevanor {

namespace {

constexpr std::size_t kStaticPathLength = 255;
constexpr std::string_view kStaticName = "/static/static.dravo";
constexpr std::string_view kRotlatName = "/static/static.dravo.rotlat";
constexpr std::string_view kStopText = "open_dravo_static";

// DataRoot loses its trailing blanks and the name supplies the slash, so a root "data  " gives
// "data/static/static.dravo".
std::string static_path(const std::string& DataRoot, std::string_view name) {
  std::string path(trim_right(DataRoot));
  path += name;
  return path;
}

// A path that the 255-character path text would cut names another file;
// it counts as not existing.
bool file_exists(const std::string& path) {
  // A path longer than 255 characters is treated as missing without calling stat.
  if (path.size() > kStaticPathLength) return false;
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// stop_run does not return here, so callers can treat a failed open as the end of the run.
[[noreturn]] void stop_static() { stop_run(kStopText, kStopFailed); }

void open_or_stop(const std::string& path, std::int32_t& FileId) {
  int id = 0;
  const int status = nc_open(path.c_str(), NC_NOWRITE, &id);
  if (status != NC_NOERR) {
    output_stream() << "NetCDF error opening QMX static file: " << fmt_i(status, 5) << '\n';
    stop_static();
  }
  FileId = id;
}

// A missing dimension or a failed inquiry yields 0 instead of an error.
std::int32_t dimension_length(int file_id, const char* name) {
  int dim_id = 0;
  std::size_t length = 0;
  if (nc_inq_dimid(file_id, name, &dim_id) != NC_NOERR) return 0;
  if (nc_inq_dimlen(file_id, dim_id, &length) != NC_NOERR) return 0;
  return static_cast<std::int32_t>(length);
}

// Number of values of a variable; false when it cannot be inquired.
bool variable_size(int file_id, int var_id, std::size_t& size) {
  // A scalar variable has no dimensions, so the empty product leaves size at 1.
  int ndims = 0;
  if (nc_inq_varndims(file_id, var_id, &ndims) != NC_NOERR) return false;
  std::vector<int> dim_ids(static_cast<std::size_t>(ndims));
  if (ndims > 0 && nc_inq_vardimid(file_id, var_id, dim_ids.data()) != NC_NOERR) return false;
  size = 1;
  for (const int dim_id : dim_ids) {
    std::size_t length = 0;
    if (nc_inq_dimlen(file_id, dim_id, &length) != NC_NOERR) return false;
    size *= length;
  }
  return true;
}

// Reads the variable whole into Data; false when it is missing, larger
// than Data or unreadable. Data changes only on success.
bool read_whole_variable(int file_id, const std::string& name, std::span<float> Data) {
  int var_id = 0;
  std::size_t size = 0;
  if (nc_inq_varid(file_id, name.c_str(), &var_id) != NC_NOERR) return false;
  if (!variable_size(file_id, var_id, size) || size > Data.size()) return false;
  // The values go to a temporary first, so Data is written only after the read succeeds; entries
  // past size stay as they were.
  std::vector<float> values(size);
  if (nc_get_var_float(file_id, var_id, values.data()) != NC_NOERR) return false;
  std::copy(values.begin(), values.end(), Data.begin());
  return true;
}

}  // namespace

// static.dravo is preferred; the rotlat file is tried only when the first path does not exist.
void open_dravo_static(const std::string& DataRoot, std::int32_t& FileId) {
  const std::string path = static_path(DataRoot, kStaticName);
  if (file_exists(path)) {
    open_or_stop(path, FileId);
    return;
  }
  const std::string rotlat_path = static_path(DataRoot, kRotlatName);
  if (file_exists(rotlat_path)) {
    open_or_stop(rotlat_path, FileId);
    return;
  }
  std::ostream& out = output_stream();
  out << "rotlat Static file not found, either: " << '\n';
  // Only the rotlat path is printed, padded to 255 characters.
  out << padded(rotlat_path, kStaticPathLength) << '\n';
  stop_static();
}

void get_dravo_static_dims(const std::string& DataRoot, std::int32_t& XDimension,
                           std::int32_t& YDimension) {
  std::int32_t file_id = 0;
  open_dravo_static(DataRoot, file_id);
  XDimension = dimension_length(file_id, "x");
  YDimension = dimension_length(file_id, "y");
  output_stream() << "QMX X-dimension = " << fmt_i(XDimension, 5) << " QMX Y-dimension = "
                  << fmt_i(YDimension, 5) << '\n';
  nc_close(file_id);
}

void get_dravo_static_2d(const std::string& DataRoot, const std::string& VarName,
                         std::span<float> Data) {
  std::int32_t file_id = 0;
  open_dravo_static(DataRoot, file_id);
  if (!read_whole_variable(file_id, std::string(trim_right(VarName)), Data)) {
    output_stream() << "Problem getting 2D data." << '\n';
  }
  nc_close(file_id);
}

}  // namespace tevanor
