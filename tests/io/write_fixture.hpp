// Helpers of the writing-side tests: a write open, field writes and reads
// over one box of bounds, and netCDF inquiries of the written file made with
// the library itself.
#pragma once

#include <netcdf.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access_layer_fixture.hpp"
#include "qmx_io_write.hpp"

namespace tevanor::test {

inline const std::string kStampA = "2024-09-01_00:00:00";
inline const std::string kStampB = "2024-09-01_03:00:00";
inline const std::string kStampC = "2024-09-01_06:00:00";

// Memory and section bounds of one field call, in memory order.
struct Bounds {
  std::vector<std::int32_t> memory_start, memory_end, section_start, section_end;
};

// The section is the whole array 1..n per dimension.
inline Bounds whole(std::vector<std::int32_t> ends) {
  std::vector<std::int32_t> ones(ends.size(), 1);
  return {ones, ends, ones, ends};
}

// An empty box for memory order "0".
inline Bounds scalar() { return {}; }

class WriteTest : public AccessLayerTest {
 protected:
  std::int32_t begin(const std::string& name, const std::string& options = "") {
    std::int32_t handle = -1, status = -1;
    path_ = (dir_ / name).string();
    ext_ncd_open_for_write_begin(path_, 0, 0, options, handle, status);
    EXPECT_EQ(status, STATUS_OK) << messages();
    return handle;
  }

  std::int32_t write(std::int32_t handle, const std::string& stamp, const std::string& var,
                     const void* field, std::int32_t type, const std::string& order,
                     const Bounds& b, const std::vector<std::string>& dim_names = {}) {
    std::vector<std::string> names = dim_names;
    names.resize(3, std::string(1, ' '));
    std::int32_t status = -99;
    ext_ncd_write_field(handle, stamp, var, field, type, 0, 0, 0, order, "", names.data(),
                        nullptr, nullptr, ptr(b.memory_start), ptr(b.memory_end),
                        ptr(b.section_start), ptr(b.section_end), status);
    return status;
  }

  std::int32_t read(std::int32_t handle, const std::string& stamp, const std::string& var,
                    void* field, std::int32_t type, const std::string& order, const Bounds& b) {
    std::int32_t status = -99;
    ext_ncd_read_field(handle, stamp, var, field, type, 0, 0, 0, order, "", nullptr,
                       ptr(b.memory_start), ptr(b.memory_end), ptr(b.memory_start),
                       ptr(b.memory_end), ptr(b.section_start), ptr(b.section_end), status);
    return status;
  }

  std::int32_t commit(std::int32_t handle) {
    std::int32_t status = -99;
    ext_ncd_open_for_write_commit(handle, status);
    return status;
  }

  std::int32_t close(std::int32_t handle) {
    std::int32_t status = -99;
    ext_ncd_ioclose(handle, status);
    return status;
  }

  // Opens the written file with the library itself.
  int open_library() {
    int nc = -1;
    EXPECT_EQ(nc_open(path_.c_str(), NC_NOWRITE, &nc), NC_NOERR);
    return nc;
  }

  static const std::int32_t* ptr(const std::vector<std::int32_t>& v) {
    return v.empty() ? nullptr : v.data();
  }

  std::string path_;
};

// The names of a variable's dimensions in the library's order.
inline std::vector<std::string> var_dim_names(int nc, const std::string& var) {
  int id = -1, ndims = 0;
  if (nc_inq_varid(nc, var.c_str(), &id) != NC_NOERR) return {"<no variable>"};
  nc_inq_varndims(nc, id, &ndims);
  std::vector<int> dims(ndims);
  nc_inq_vardimid(nc, id, dims.data());
  std::vector<std::string> names;
  for (int d : dims) {
    char name[NC_MAX_NAME + 1] = {};
    nc_inq_dimname(nc, d, name);
    names.push_back(name);
  }
  return names;
}

inline std::string text_attribute(int nc, int var_id, const std::string& name) {
  std::size_t length = 0;
  if (nc_inq_attlen(nc, var_id, name.c_str(), &length) != NC_NOERR) return "<no attribute>";
  std::string text(length, '\0');
  nc_get_att_text(nc, var_id, name.c_str(), text.data());
  return text;
}

}  // namespace tevanor::test
