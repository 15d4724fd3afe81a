// The one place where the sample tool talks to the netCDF library: creating
// a classic-format model file, its dimensions, "Times", data variables with
// "FieldType" and "MemoryOrder", global attributes, and per-frame writes.
// Dimension lists are given fastest first (x, y, z), as the model file
// layout lists them; this layer hands them to the library reversed, with
// "Time" as the slowest dimension. Every failure ends the tool with a
// diagnostic naming the file and the operation.
#pragma once

#include <netcdf.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "stop.hpp"

namespace tevanor::sample {

inline constexpr int kTypeReal = 104;
inline constexpr int kTypeDouble = 105;
inline constexpr int kTypeInteger = 106;

enum class StoredType { kReal, kDouble, kInteger };

class HistoryFile {
 public:
  HistoryFile() = default;
  HistoryFile(const HistoryFile&) = delete;
  HistoryFile& operator=(const HistoryFile&) = delete;
  ~HistoryFile() {
    if (open_) nc_close(id_);
  }

  // Creates the file (replacing one of that name) in definition mode with
  // "Time", "DateStrLen" and "Times".
  void create(const std::string& path) {
    path_ = path;
    lengths_.clear();
    variables_.clear();
    check(nc_create(path.c_str(), NC_CLOBBER, &id_), "create");
    open_ = true;
    // Every value of every record is written, so prefilling is wasted work.
    int old_mode = 0;
    check(nc_set_fill(id_, NC_NOFILL, &old_mode), "set fill mode");
    check(nc_def_dim(id_, "Time", NC_UNLIMITED, &time_dim_), "define Time");
    int stamp_dim = 0;
    check(nc_def_dim(id_, "DateStrLen", kStampChars, &stamp_dim), "define DateStrLen");
    const int dims[] = {time_dim_, stamp_dim};
    check(nc_def_var(id_, "Times", NC_CHAR, 2, dims, &times_var_), "define Times");
  }

  int dimension(const char* name, std::size_t length) {
    int dim = 0;
    check(nc_def_dim(id_, name, length, &dim), std::string("define dimension ") + name);
    lengths_.resize(static_cast<std::size_t>(dim) + 1);
    lengths_[static_cast<std::size_t>(dim)] = length;
    return dim;
  }

  // Defines a data variable over `dims` (fastest first) and "Time"; returns
  // the handle that the writes take.
  int define_field(const std::string& name, StoredType type, const std::vector<int>& dims,
                   std::string_view memory_order) {
    Variable v;
    std::vector<int> nc_dims{time_dim_};
    v.count.push_back(1);
    for (auto d = dims.rbegin(); d != dims.rend(); ++d) {
      nc_dims.push_back(*d);
      v.count.push_back(lengths_[static_cast<std::size_t>(*d)]);
    }
    const nc_type nc = type == StoredType::kReal     ? NC_FLOAT
                       : type == StoredType::kDouble ? NC_DOUBLE
                                                     : NC_INT;
    const int field_type = type == StoredType::kReal     ? kTypeReal
                           : type == StoredType::kDouble ? kTypeDouble
                                                         : kTypeInteger;
    const std::string what = "define " + name;
    check(nc_def_var(id_, name.c_str(), nc, static_cast<int>(nc_dims.size()), nc_dims.data(),
                     &v.id),
          what);
    check(nc_put_att_int(id_, v.id, "FieldType", NC_INT, 1, &field_type), what);
    std::string order(memory_order);
    order.resize(kMemoryOrderChars, ' ');
    check(nc_put_att_text(id_, v.id, "MemoryOrder", order.size(), order.data()), what);
    v.name = name;
    variables_.push_back(v);
    return static_cast<int>(variables_.size()) - 1;
  }

  void global_int(const char* name, int value) {
    check(nc_put_att_int(id_, NC_GLOBAL, name, NC_INT, 1, &value), name);
  }
  void global_float(const char* name, float value) {
    check(nc_put_att_float(id_, NC_GLOBAL, name, NC_FLOAT, 1, &value), name);
  }

  void end_definitions() { check(nc_enddef(id_), "end definitions"); }

  void write_stamp(std::size_t record, const std::string& stamp) {
    const std::size_t start[] = {record, 0};
    const std::size_t count[] = {1, kStampChars};
    check(nc_put_vara_text(id_, times_var_, start, count, stamp.data()), "write Times");
  }

  void write(int field, std::size_t record, const float* values) {
    const Variable& v = slab(field, record);
    check(nc_put_vara_float(id_, v.id, start_.data(), v.count.data(), values), "write " + v.name);
  }
  void write(int field, std::size_t record, const double* values) {
    const Variable& v = slab(field, record);
    check(nc_put_vara_double(id_, v.id, start_.data(), v.count.data(), values), "write " + v.name);
  }
  void write(int field, std::size_t record, const int* values) {
    const Variable& v = slab(field, record);
    check(nc_put_vara_int(id_, v.id, start_.data(), v.count.data(), values), "write " + v.name);
  }

  void close() {
    open_ = false;
    check(nc_close(id_), "close");
  }

 private:
  static constexpr std::size_t kStampChars = 19;
  static constexpr std::size_t kMemoryOrderChars = 3;

  struct Variable {
    std::string name;
    int id = 0;
    std::vector<std::size_t> count;  // slowest first, "Time" first
  };

  const Variable& slab(int field, std::size_t record) {
    const Variable& v = variables_[static_cast<std::size_t>(field)];
    start_.assign(v.count.size(), 0);
    start_[0] = record;
    return v;
  }

  void check(int status, const std::string& what) {
    if (status == NC_NOERR) return;
    open_ = false;  // the run ends here; the library cleans up at exit
    fail_run("make_sample_history: " + path_ + ": " + what + ": " + nc_strerror(status));
  }

  std::string path_;
  int id_ = 0;
  bool open_ = false;
  int time_dim_ = 0;
  int times_var_ = 0;
  std::vector<std::size_t> lengths_;
  std::vector<Variable> variables_;
  std::vector<std::size_t> start_;
};

}  // namespace tevanor::sample
