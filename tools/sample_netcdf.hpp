// The sample tool's model file, written through the access layer's writing
// side: the write open starts the dry run, every data variable is trained
// once with its named dimensions, the commit ends the dry run, the domain
// attributes follow (they are written only between the commit and the
// first field write), then every field of every frame at the frame's time
// stamp, and the close. Dimension lists are given fastest first (x, y, z),
// as the model file layout lists them. Every refusal ends the tool with a
// diagnostic naming the file, the operation and the layer's status.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qmx_error.hpp"
#include "qmx_io.hpp"
#include "qmx_io_write.hpp"
#include "qmx_status.hpp"
#include "stop.hpp"

namespace tevanor::sample {

enum class StoredType { kReal, kDouble, kInteger };

class HistoryFile {
 public:
  HistoryFile() = default;
  HistoryFile(const HistoryFile&) = delete;
  HistoryFile& operator=(const HistoryFile&) = delete;
  ~HistoryFile() {
    if (handle_ != 0) {
      std::int32_t status = STATUS_OK;
      ext_ncd_ioclose(handle_, status);
    }
  }

  // Creates the file (replacing one of that name) and starts its dry run;
  // the layer defines "Time", "DateStrLen" and "Times".
  void create(const std::string& path) {
    path_ = path;
    dimensions_.clear();
    variables_.clear();
    attributes_.clear();
    stamps_.clear();
    committed_ = false;
    written_ = false;
    initialise_package();
    std::int32_t handle = 0;
    std::int32_t status = STATUS_OK;
    ext_ncd_open_for_write_begin(path, kNoContext, kNoContext, kNoOptions, handle, status);
    // A slot taken by a failed open stays taken until it is closed.
    handle_ = handle;
    check(status, "create");
  }

  // A named dimension; the layer defines it when the first variable that
  // uses it is trained.
  int dimension(const char* name, std::size_t length) {
    if (length > kMaxLength) fail("dimension " + std::string(name) + " too long");
    dimensions_.push_back({name, static_cast<std::int32_t>(length)});
    return static_cast<int>(dimensions_.size()) - 1;
  }

  // Trains a data variable over `dims` (fastest first) and "Time"; returns
  // the handle that the writes take.
  int define_field(const std::string& name, StoredType type, const std::vector<int>& dims,
                   std::string_view memory_order) {
    if (dims.size() > static_cast<std::size_t>(kMaxDims)) {
      fail("define " + name + ": too many dimensions");
    }
    Variable v;
    v.name = name;
    v.field_type = field_type_of(type);
    v.memory_order = std::string(memory_order);
    v.ndim = static_cast<int>(dims.size());
    std::string dim_names[kMaxDims];
    for (int j = 0; j < v.ndim; ++j) {
      const Dimension& d = dimensions_[static_cast<std::size_t>(dims[static_cast<std::size_t>(j)])];
      v.end[j] = d.length;
      dim_names[j] = d.name;
    }
    std::int32_t status = STATUS_OK;
    ext_ncd_write_field(handle_, kTrainingStamp, v.name, nullptr, v.field_type, kNoContext,
                        kNoContext, kNoContext, v.memory_order, kNoTag, dim_names, v.bounds(),
                        v.end.data(), v.bounds(), v.end.data(), v.bounds(), v.end.data(), status);
    check(status, "define " + name);
    variables_.push_back(std::move(v));
    return static_cast<int>(variables_.size()) - 1;
  }

  // Domain attributes given during the dry run are held and written right
  // after the commit; the layer writes none before it.
  void global_int(const char* name, int value) {
    put_attribute({name, StoredType::kInteger, static_cast<std::int32_t>(value), 0.0f});
  }
  void global_float(const char* name, float value) {
    put_attribute({name, StoredType::kReal, 0, value});
  }

  // Ends the dry run and writes the held domain attributes.
  void end_definitions() {
    std::int32_t status = STATUS_OK;
    ext_ncd_open_for_write_commit(handle_, status);
    check(status, "end definitions");
    committed_ = true;
    for (const Attribute& a : attributes_) write_attribute(a);
    attributes_.clear();
  }

  // Names time record `record` (0-based) by `stamp`: the writes that follow
  // go to it. The layer finds the record by its stamp and appends a new one
  // when the stamp differs from the last, so records come in order, each
  // under a stamp of its own; anything else would overwrite a frame.
  void write_stamp(std::size_t record, const std::string& stamp) {
    const bool current = record + 1 == stamps_.size() && stamps_.back() == stamp;
    if (current) return;
    if (record != stamps_.size()) fail("time record " + std::to_string(record) + " out of order");
    for (const std::string& earlier : stamps_) {
      if (earlier == stamp) fail("time stamp " + stamp + " names two frames");
    }
    stamps_.push_back(stamp);
  }

  void write(int field, std::size_t record, const float* values) {
    write_values(field, record, values, TYPE_REAL);
  }
  void write(int field, std::size_t record, const double* values) {
    write_values(field, record, values, TYPE_DOUBLE);
  }
  void write(int field, std::size_t record, const int* values) {
    write_values(field, record, values, TYPE_INTEGER);
  }

  void close() {
    const std::int32_t handle = handle_;
    handle_ = 0;
    std::int32_t status = STATUS_OK;
    ext_ncd_ioclose(handle, status);
    check(status, "close");
  }

 private:
  static constexpr int kMaxDims = 3;
  static constexpr std::int32_t kNoContext = 0;
  static constexpr std::int32_t kWarningLevel = 1;
  static constexpr std::size_t kMaxLength = 0x7fffffff;
  inline static const std::string kNoOptions;
  inline static const std::string kNoTag;
  // The dry run checks only the stamp's length.
  inline static const std::string kTrainingStamp = "0000-00-00_00:00:00";

  struct Dimension {
    std::string name;
    std::int32_t length = 0;
  };

  struct Variable {
    std::string name;
    std::int32_t field_type = TYPE_REAL;
    std::string memory_order;
    int ndim = 0;
    std::array<std::int32_t, kMaxDims> end{};
    // Domain, memory and section all start at 1 (nullptr for a scalar).
    const std::int32_t* bounds() const { return ndim > 0 ? kOnes.data() : nullptr; }
  };

  struct Attribute {
    std::string name;
    StoredType type;
    std::int32_t integer;
    float real;
  };

  inline static constexpr std::array<std::int32_t, kMaxDims> kOnes{1, 1, 1};

  static std::int32_t field_type_of(StoredType type) {
    switch (type) {
      case StoredType::kDouble: return TYPE_DOUBLE;
      case StoredType::kInteger: return TYPE_INTEGER;
      case StoredType::kReal: break;
    }
    return TYPE_REAL;
  }

  // The layer's table of open files is set up once per process; a second
  // set-up would forget the files open in it. The layer's warnings (level 1)
  // are shown: they tell why a refused call failed.
  static void initialise_package() {
    static bool done = false;
    if (done) return;
    set_qmx_debug_level(kWarningLevel);
    std::int32_t status = STATUS_OK;
    ext_ncd_ioinit(kNoOptions, status);
    if (status != STATUS_OK) fail_run("make_sample_history: cannot set up the access layer");
    done = true;
  }

  void put_attribute(const Attribute& a) {
    if (!committed_) {
      attributes_.push_back(a);
      return;
    }
    // After the first field write the layer would skip it without a word.
    if (written_) fail(a.name + " after the first field");
    write_attribute(a);
  }

  void write_attribute(const Attribute& a) {
    std::int32_t status = STATUS_OK;
    if (a.type == StoredType::kInteger) {
      ext_ncd_put_dom_ti_integer(handle_, a.name, &a.integer, 1, status);
    } else {
      ext_ncd_put_dom_ti_real(handle_, a.name, &a.real, 1, status);
    }
    check(status, a.name);
  }

  void write_values(int field, std::size_t record, const void* values, std::int32_t type) {
    const Variable& v = variables_[static_cast<std::size_t>(field)];
    if (record + 1 != stamps_.size()) fail("write " + v.name + " outside its time record");
    if (type != v.field_type) fail("write " + v.name + " with another type");
    std::int32_t status = STATUS_OK;
    ext_ncd_write_field(handle_, stamps_.back(), v.name, values, v.field_type, kNoContext,
                        kNoContext, kNoContext, v.memory_order, kNoTag, nullptr, v.bounds(),
                        v.end.data(), v.bounds(), v.end.data(), v.bounds(), v.end.data(), status);
    check(status, "write " + v.name);
    written_ = true;
  }

  // The layer's text of a status: warning codes and error codes have
  // separate tables.
  static std::string status_text(std::int32_t code) {
    constexpr std::size_t kTextLength = 256;
    constexpr std::string_view kNotAWarning = "This warning code is not supported";
    std::string text(kTextLength, ' ');
    std::int32_t status = STATUS_OK;
    ext_ncd_warning_str(code, text, status);
    if (text.compare(0, kNotAWarning.size(), kNotAWarning) == 0) {
      text.assign(kTextLength, ' ');
      ext_ncd_error_str(code, text, status);
    }
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  void check(std::int32_t status, const std::string& what) {
    if (status == STATUS_OK) return;
    fail(what + ": status " + std::to_string(status) + " (" + status_text(status) + ")");
  }

  // The run ends here; the process exit releases the file.
  [[noreturn]] void fail(const std::string& what) {
    handle_ = 0;
    fail_run("make_sample_history: " + path_ + ": " + what);
  }

  std::string path_;
  std::int32_t handle_ = 0;
  bool committed_ = false;
  bool written_ = false;
  std::vector<Dimension> dimensions_;
  std::vector<Variable> variables_;
  std::vector<Attribute> attributes_;
  std::vector<std::string> stamps_;
};

}  // namespace tevanor::sample
