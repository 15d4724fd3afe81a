#include "history_reader.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>

#include "behind_frame.hpp"
#include "data_extent.hpp"
#include "e2a_grid.hpp"
#include "fixed_format.hpp"
#include "free_format.hpp"
#include "message_streams.hpp"
#include "number_text.hpp"
#include "output_file.hpp"
#include "physical_constants.hpp"
#include "qmx_io.hpp"
#include "qmx_status.hpp"
#include "stop.hpp"
#include "small_file.hpp"
#include "stored_type.hpp"
#include "text.hpp"

namespace tevanor {

namespace {

constexpr std::size_t kDateLength = 19;
constexpr std::size_t kVarNameLength = 19;
constexpr float kPascalToMb = 0.01f;
constexpr float kLayerMeanPascalToMb = 0.005f;
constexpr float kMinutesPerSecond = 0.016666668f;
constexpr float kHoursPerMinute = 0.016666668f;
constexpr float kMetresToMm = 1000.0f;
constexpr float kHalf = 0.5f;

[[noreturn]] void stop_with(const std::string& text) { stop_run(text, kStopFailed); }

void print_record(const FreeFormat& record) { record.write(output_stream()); }

std::int32_t read_integer_attribute(std::int32_t handle, const char* name) {
  std::int32_t value = 0, delivered = 0, status = 0;
  ext_ncd_get_dom_ti_integer(handle, name, &value, 1, delivered, status);
  if (status != STATUS_OK || delivered < 1)
    stop_with(std::string("tevanor: the history file has no usable attribute \"") + name + "\"");
  return value;
}

float read_real_attribute(std::int32_t handle, const char* name) {
  float value = 0.0f;
  std::int32_t delivered = 0, status = 0;
  ext_ncd_get_dom_ti_real(handle, name, &value, 1, delivered, status);
  if (status != STATUS_OK || delivered < 1)
    stop_with(std::string("tevanor: the history file has no usable attribute \"") + name + "\"");
  if (!std::isfinite(value))
    stop_with(std::string("tevanor: the history file's attribute \"") + name +
              "\" is not a finite number");
  return value;
}

// A spacing of the grid or of time must be a positive number.
float read_spacing_attribute(std::int32_t handle, const char* name) {
  const float value = read_real_attribute(handle, name);
  if (!(value > 0.0f))
    stop_with(std::string("tevanor: the history file's attribute \"") + name + "\" (" +
              shortest_text(value) + ") is not a positive spacing");
  return value;
}

constexpr const char* kWestEast = "WEST-EAST_GRID_DIMENSION";
constexpr const char* kSouthNorth = "SOUTH-NORTH_GRID_DIMENSION";
constexpr const char* kBottomTop = "BOTTOM-TOP_GRID_DIMENSION";

// The A-grid's sizes must leave room for the products' arithmetic: the
// refined grid's 3 n - 2 points of a side fit a 32-bit integer.
constexpr std::int64_t kLargestGridSide = (std::numeric_limits<std::int32_t>::max() + 2LL) / 3;

// Stored lengths of one variable, 1 for an absent dimension.
struct StoredShape {
  std::int32_t ndim = 0;
  std::array<std::int32_t, 4> end{1, 1, 1, 1};
  // Each length is a positive 32-bit number, so the product fits 64 bits.
  std::uint64_t values() const {
    return static_cast<std::uint64_t>(std::max(end[0], 0)) *
           static_cast<std::uint64_t>(std::max(end[1], 0)) *
           static_cast<std::uint64_t>(std::max(end[2], 0));
  }
};

const char* memory_order_for(std::int32_t ndim) {
  switch (ndim) {
    case 3: return "XYZ";
    case 2: return "XY ";
    case 1: return "Z  ";
    default: return "0  ";
  }
}

int active_index(const HistoryFieldTable& table, const std::string& name) {
  for (int n = 0; n < table.active_count; ++n)
    if (equal_trimmed(table.names[static_cast<std::size_t>(n)], name)) return n;
  return -1;
}

// The shape a field must have for its conversion; 0 levels for a field of
// which only the first values are used.
std::int32_t expected_levels(int field, const GridSizes& sizes) {
  switch (field) {
    case kNPREC: case kXTIME: case kHLAT: case kHLON: return 0;
    case kU: case kV: case kT: case kQ: case kCWM: return sizes.nz;
    case kW: case kPINT: return sizes.kz;
    default: return 1;
  }
}

void check_shape(const std::string& name, int field, const StoredShape& shape,
                 const GridSizes& sizes) {
  const std::int32_t levels = expected_levels(field, sizes);
  bool ok;
  if (levels == 0) {
    // Only the first values are used; more than a field of the grid holds
    // is no shape of this file.
    const std::uint64_t largest = static_cast<std::uint64_t>(sizes.nxe) *
                                  static_cast<std::uint64_t>(sizes.nye) *
                                  static_cast<std::uint64_t>(sizes.kz);
    ok = shape.values() >= (field == kHLON ? 2u : 1u) && shape.values() <= largest;
  } else {
    ok = shape.end[0] == sizes.nxe && shape.end[1] == sizes.nye && shape.end[2] == levels;
  }
  if (!ok)
    stop_with("tevanor: history field \"" + std::string(trim_right(name)) +
              "\" is not stored with the grid's shape");
}

void scale(Field2& f, float factor) {
  for (float& v : f.span()) v = v * factor;
}

void to_agrid_scalar(std::span<float> dest, const GridSizes& s, std::int32_t levels,
                     std::span<const float> src) {
  (void)e2a_grid_scalar(dest, s.nx, s.ny, levels, src, s.nxe, s.nye, levels);
}

void to_agrid_vector(std::span<float> dest, const GridSizes& s, std::int32_t levels,
                     std::span<const float> src) {
  (void)e2a_grid_vector(dest, s.nx, s.ny, levels, src, s.nxe, s.nye, levels);
}

// W: the top interface takes the values of the one below, then layer means.
void convert_w(const GridSizes& s, std::span<float> w, ScratchValues& layers,
               Field3& ww) {
  const std::size_t plane = static_cast<std::size_t>(s.nxe) * s.nye;
  const std::size_t nz = static_cast<std::size_t>(s.nz);
  std::copy_n(w.begin() + static_cast<std::ptrdiff_t>((nz - 1) * plane), plane,
              w.begin() + static_cast<std::ptrdiff_t>(nz * plane));
  layers.resize_for_overwrite(plane * nz);
#pragma omp parallel for schedule(static)
  for (std::size_t k = 0; k < nz; ++k)
    for (std::size_t p = 0; p < plane; ++p)
      layers[k * plane + p] = (w[(k + 1) * plane + p] + w[k * plane + p]) * kHalf;
  to_agrid_scalar(ww.span(), s, s.nz, layers.span());
}

// PINT: mid-layer pressure, layer depth and surface pressure, mb.
void convert_pint(const GridSizes& s, std::span<const float> pint, ScratchValues& layers,
                  AGridFields& f, Field3& dp) {
  const std::size_t plane = static_cast<std::size_t>(s.nxe) * s.nye;
  const std::size_t nz = static_cast<std::size_t>(s.nz);
  layers.resize_for_overwrite(plane * nz);
#pragma omp parallel for schedule(static)
  for (std::size_t k = 0; k < nz; ++k)
    for (std::size_t p = 0; p < plane; ++p)
      layers[k * plane + p] = (pint[(k + 1) * plane + p] + pint[k * plane + p]) * kLayerMeanPascalToMb;
  to_agrid_scalar(f.pp.span(), s, s.nz, layers.span());
#pragma omp parallel for schedule(static)
  for (std::size_t k = 0; k < nz; ++k)
    for (std::size_t p = 0; p < plane; ++p)
      layers[k * plane + p] = (pint[k * plane + p] - pint[(k + 1) * plane + p]) * kPascalToMb;
  to_agrid_scalar(dp.span(), s, s.nz, layers.span());
  to_agrid_scalar(f.ps.span(), s, 1, pint.first(plane));
  scale(f.ps, kPascalToMb);
}

// The conversion of one history field read into the work buffers.
void convert_field(int field, const GridSizes& s, const DomainAttributes& domain,
                   FrameScalars& frame, AGridFields& f, ReadBuffers& values, FrameWork& work) {
  std::span<float> r = values.reals.span();
  switch (field) {
    case kU10: std::copy_n(r.begin(), work.u10_egrid.size(), work.u10_egrid.data()); break;
    case kV10: std::copy_n(r.begin(), work.v10_egrid.size(), work.v10_egrid.data()); break;
    case kMSLP: to_agrid_scalar(f.p0.span(), s, 1, r); scale(f.p0, kPascalToMb); break;
    case kACPREC: to_agrid_scalar(f.prc.span(), s, 1, r); break;
    case kNPREC:
      frame.bucket = static_cast<float>(values.integers[0]) * domain.dt * kMinutesPerSecond;
      break;
    case kXTIME: frame.xtime = r[0]; break;
    case kHLAT: frame.hlat1 = r[0]; break;
    case kHLON: frame.hlon1 = r[0]; frame.hlon2 = r[1]; break;
    case kZ0: to_agrid_scalar(f.z0t.span(), s, 1, r); break;
    case kSM: to_agrid_scalar(f.sm.span(), s, 1, r); break;
    case kFIS:
      to_agrid_scalar(f.zs.span(), s, 1, r);
      for (float& v : f.zs.span()) v = v / kGravity;
      break;
    case kSST: to_agrid_scalar(f.sst.span(), s, 1, r); break;
    case kQS: to_agrid_scalar(f.qs.span(), s, 1, r); break;
    case kTHS: to_agrid_scalar(f.THS.span(), s, 1, r); break;
    case kUSTAR: to_agrid_scalar(f.uf.span(), s, 1, r); break;
    case kTWBS: to_agrid_scalar(f.tw.span(), s, 1, r); break;
    case kQWBS: to_agrid_scalar(f.qw.span(), s, 1, r); break;
    case kU: to_agrid_vector(f.uu.span(), s, s.nz, r); break;
    case kV: to_agrid_vector(f.vv.span(), s, s.nz, r); break;
    case kW: convert_w(s, r, work.layer_buffer, f.ww); break;
    case kT: to_agrid_scalar(f.tt.span(), s, s.nz, r); break;
    case kQ: to_agrid_scalar(f.qq.span(), s, s.nz, r); break;
    case kPINT: convert_pint(s, r, work.layer_buffer, f, work.dp); break;
    case kCWM: to_agrid_scalar(f.cw.span(), s, s.nz, r); break;
    default: break;
  }
}

// The status of a refused open or read and what it means, as the access
// layer says.
constexpr std::size_t kStatusTextLength = 256;
std::string access_status_text(std::int32_t status) {
  std::string meaning(kStatusTextLength, ' ');
  std::int32_t text_status = 0;
  ext_ncd_warning_str(status, meaning, text_status);
  return "the access layer answers status " + std::to_string(status) + " (" +
         std::string(trim_right(meaning)) + "), and the lines before this one say why";
}

// A refused read: the two lines on standard output, the field named on
// the error stream after the access layer's own lines, then the stop
// notice.
[[noreturn]] void report_read_error(const std::string& name, const std::string& date_str,
                                    const StoredShape& shape, std::int32_t status) {
  print_record(FreeFormat().text("Error in reading data:"));
  print_record(FreeFormat().text("ndim, end_index(1:3) =").integer(shape.ndim)
                   .integer(shape.end[0]).integer(shape.end[1]).integer(shape.end[2]));
  std::ostream& err = error_stream();
  err << "tevanor: history field \"" << trim_right(name) << "\" of the frame "
      << time_stamp_text(date_str) << " cannot be read: " << access_status_text(status) << '\n';
  err.flush();
  stop_run(kStopFailed);
}

// Reads one active history variable into `into`.
void read_variable(std::int32_t handle, const std::string& date_str, const std::string& name,
                   std::int32_t field_type, const StoredShape& shape, ReadBuffers& into) {
  const std::size_t n = shape.values();
  const bool integer = field_type == TYPE_INTEGER;
  void* dest;
  if (integer) {
    if (into.integers.size() < n) into.integers.resize(n);
    dest = into.integers.data();
  } else {
    if (into.reals.size() < n) into.reals.resize_for_overwrite(n);
    dest = into.reals.data();
  }
  const std::array<std::int32_t, 4> ones{1, 1, 1, 1};
  std::int32_t status = 0;
  ext_ncd_read_field(handle, date_str, std::string(trim_right(name)), dest,
                     integer ? TYPE_INTEGER : TYPE_REAL, 0, 0, 0, memory_order_for(shape.ndim),
                     "    ", nullptr, ones.data(), shape.end.data(), ones.data(),
                     shape.end.data(), ones.data(), shape.end.data(), status);
  if (status != STATUS_OK) report_read_error(name, date_str, shape, status);
}

// ---- the history file as a whole ----------------------------------------

// A FIFO or a device would block the open or feed it no file: only a
// regular file (or a path that does not exist, which the open refuses) is
// handed to the access layer. What the path is otherwise; empty for those.
std::string kind_other_than_file(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
  return file_kind_text(st.st_mode);
}

// The name the history file is examined and opened by. The netCDF library
// takes a name that starts with blanks, or one that looks like a URL, for
// another file than the one the name gives; "./" before a relative name
// keeps it the name of that file.
std::string opened_name(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  return "./" + path;
}

// A classic file cut short after its header reads as zeros: refuse it.
void check_history_extent(const std::string& name, const std::string& path) {
  DataExtent extent;
  std::string reason;
  if (!model_file_data_extent(name, extent, reason))
    stop_with("tevanor: the history file \"" + path + "\" cannot be inquired: " + reason);
  if (extent.short_file())
    stop_with("tevanor: the history file \"" + path + "\" is cut short: it holds " +
              std::to_string(extent.file) + " bytes, fewer than the " +
              std::to_string(extent.values) + " bytes of values its header declares");
}

// Two frames with one stamp would both read the first one's fields. The
// cursor is wound back to before the first frame afterwards.
void check_distinct_stamps(std::int32_t handle) {
  std::set<std::string> seen;
  std::string stamp(kDateLength, ' ');
  std::int32_t status = 0;
  ext_ncd_get_next_time(handle, stamp, status);
  while (status == STATUS_OK) {
    if (!seen.insert(std::string(trim_right(stamp))).second)
      stop_with("tevanor: the history file holds two frames with the time stamp \"" +
                time_stamp_text(stamp) + "\"");
    ext_ncd_get_next_time(handle, stamp, status);
  }
  do {
    ext_ncd_get_previous_time(handle, stamp, status);
  } while (status == STATUS_OK);
}

// The stored description of one variable, and the access layer's status
// (STATUS_OK when it describes it).
std::int32_t describe_variable(std::int32_t handle, const std::string& var_name,
                               StoredShape& shape, std::string& memory_order,
                               std::int32_t& field_type) {
  std::array<std::int32_t, 4> start{1, 1, 1, 1};
  std::string field_tag(4, ' ');
  std::int32_t status = 0;
  ext_ncd_get_var_info(handle, var_name, shape.ndim, memory_order, field_tag, start.data(),
                       shape.end.data(), field_type, status);
  return status;
}

bool readable_type(std::int32_t field_type) {
  return field_type == TYPE_REAL || field_type == TYPE_DOUBLE || field_type == TYPE_INTEGER;
}

// The grid dimension attributes against the lengths one field is stored
// with: the first that disagrees names its attribute and the value the
// field asks for (a row of nxe values needs nxe + 1, nye rows nye + 1, nz
// layers nz + 1, KZ interfaces KZ).
void check_attributes_against(const std::string& name, int field, const StoredShape& shape,
                              const GridSizes& sizes) {
  const std::int32_t levels = expected_levels(field, sizes);
  const std::int32_t ndim = levels == 1 ? 2 : 3;
  if (levels == 0 || shape.ndim != ndim) return;  // the frame's shape check answers it
  struct Axis {
    const char* attribute;
    std::int32_t value, expected;
    const char* what;
    int extra;  // what the attribute counts beyond the stored length
  };
  const Axis axes[] = {{kWestEast, sizes.ix, sizes.nxe, "values per row", 1},
                       {kSouthNorth, sizes.jy, sizes.nye, "rows", 1},
                       {kBottomTop, sizes.kz, levels, "levels", levels == sizes.kz ? 0 : 1}};
  for (int a = 0; a < ndim; ++a) {
    const Axis& axis = axes[a];
    const std::int32_t stored = shape.end[static_cast<std::size_t>(a)];
    if (stored == axis.expected) continue;
    stop_with(std::string("tevanor: the history file's attribute \"") + axis.attribute + "\" (" +
              std::to_string(axis.value) + ") disagrees with its fields: \"" +
              std::string(trim_right(name)) + "\" is stored with " + std::to_string(stored) +
              " " + axis.what + ", which needs " +
              std::to_string(std::int64_t{stored} + axis.extra));
  }
}

// Before anything is allocated, every active field the file stores is
// compared with the grid dimension attributes. The variable cursor is
// restarted by the first frame.
void check_stored_dimensions(std::int32_t handle, const HistoryFieldTable& table,
                             const GridSizes& sizes) {
  std::string var_name(kVarNameLength, ' ');
  std::int32_t status = 0;
  ext_ncd_get_next_var(handle, var_name, status);
  while (status == STATUS_OK) {
    const int field = active_index(table, var_name);
    StoredShape shape;
    std::string memory_order(3, ' ');
    std::int32_t field_type = 0;
    if (field >= 0 &&
        describe_variable(handle, var_name, shape, memory_order, field_type) == STATUS_OK &&
        readable_type(field_type))
      check_attributes_against(var_name, field, shape, sizes);
    ext_ncd_get_next_var(handle, var_name, status);
  }
}

// The E-grid sizes from the three grid dimension attributes, in 64-bit
// arithmetic: at least 3 values per row, an odd number of rows, at least 5,
// and one layer. The A-grid sizes follow once the attributes have been
// compared with the stored fields.
void derive_egrid_sizes(GridSizes& sizes) {
  const std::int64_t nxe = std::int64_t{sizes.ix} - 1, nye = std::int64_t{sizes.jy} - 1;
  const std::int64_t nz = std::int64_t{sizes.kz} - 1;
  if (nxe < 3 || nye < 5 || nye % 2 == 0 || nz < 1)
    stop_with("tevanor: the history file's grid dimensions do not describe an E-grid "
              "of at least 5 x 5 points with an odd number of rows");
  sizes.nxe = static_cast<std::int32_t>(nxe);
  sizes.nye = static_cast<std::int32_t>(nye);
  sizes.nz = static_cast<std::int32_t>(nz);
}

// The rotated grid lies on the sphere: its columns span at most a full
// turn of rotated longitude, its rows at most the 180 degrees from pole to
// pole.
constexpr double kFullTurn = 360.0, kPoleToPole = 180.0;

void check_grid_span(const char* attribute, float spacing, std::int32_t points, const char* what,
                     double largest, const char* limit) {
  const double span = static_cast<double>(points - 1) * spacing;
  if (span <= largest) return;
  stop_with(std::string("tevanor: the history file's attribute \"") + attribute + "\" (" +
            shortest_text(spacing) + ") spreads the grid's " + std::to_string(points) + " " +
            what + " over " + fixed_text(span, 0) + " rotated degrees, more than " + limit +
            ": it must be at most " +
            shortest_text(static_cast<float>(largest / static_cast<double>(points - 1))));
}

void derive_agrid_sizes(GridSizes& sizes) {
  const std::int64_t nx = 2 * std::int64_t{sizes.nxe} - 1;
  const std::pair<const char*, std::int64_t> sides[] = {{kWestEast, nx},
                                                        {kSouthNorth, sizes.nye}};
  for (const auto& [attribute, side] : sides)
    if (side > kLargestGridSide)
      stop_with(std::string("tevanor: the history file's attribute \"") + attribute + "\" (" +
                std::to_string(attribute == kWestEast ? sizes.ix : sizes.jy) +
                ") gives an A-grid side of " + std::to_string(side) + " points, more than " +
                std::to_string(kLargestGridSide));
  sizes.nx = static_cast<std::int32_t>(nx);
  sizes.ny = sizes.nye;
}

// ---- one frame -------------------------------------------------------------

// The fields the run cannot do without: the storm's always; the swath's
// precipitation; with a three-dimensional product every field but NPREC
// (a missing bucket makes the precipitation an accumulation).
std::vector<int> needed_fields(const RunConfig& config) {
  if (config.switches.any_3d_product) {
    std::vector<int> all;
    for (int n = 0; n < kHistoryFieldCount; ++n)
      if (n != kNPREC) all.push_back(n);
    return all;
  }
  std::vector<int> needed = {kU10, kV10, kMSLP, kXTIME, kHLAT, kHLON};
  if (config.switches.do_swath) needed.push_back(kACPREC);
  return needed;
}

bool field_needed(const RunConfig& config, int field) {
  const std::vector<int> needed = needed_fields(config);
  return std::find(needed.begin(), needed.end(), field) != needed.end();
}

// A field no frame has supplied so far would be used as the zeros it was
// allocated with: the frame stops before anything is written, saying why
// this frame's is skipped when it is for its type.
void check_needed_fields(const RunConfig& config, const FrameWork& work) {
  for (const int field : needed_fields(config)) {
    if (work.ever_supplied.has(field)) continue;
    const std::string& type = work.skipped_for_type[static_cast<std::size_t>(field)];
    stop_with("tevanor: history field \"" +
              std::string(trim_right(config.history_fields.names[static_cast<std::size_t>(field)])) +
              "\" is needed by this run, and no frame has supplied it" +
              (type.empty() ? "" : ": " + type));
  }
}

// The records write the forecast hour, nint(XTIME) div 60, in three
// columns at the narrowest (the run summary's; the ATCF records' column
// description says 0-999).
constexpr double kFirstForecastHour = -99.0, kLastForecastHour = 999.0;
constexpr double kMinutesPerHour = 60.0;

void check_forecast_hour(float xtime) {
  const double hour = std::trunc(std::round(static_cast<double>(xtime)) / kMinutesPerHour);
  if (hour >= kFirstForecastHour && hour <= kLastForecastHour) return;
  stop_with("tevanor: history field \"XTIME\" (" + shortest_text(xtime) +
            " minutes) gives the forecast hour " + fixed_text(hour, 0) +
            ", which the records' hour columns cannot hold: a frame's forecast hour lies in "
            "-99..999 (XTIME from -5999 to 59999 minutes)");
}

// The frame's scalars enter the grid, the storm fix and the forecast time:
// each must be finite, and XTIME must give a forecast hour the records hold.
void check_frame_scalars(const SuppliedFields& supplied, const FrameScalars& frame) {
  struct Scalar {
    int field;
    const char* name;
    float value;
  };
  const Scalar scalars[] = {{kXTIME, "XTIME", frame.xtime}, {kHLAT, "HLAT", frame.hlat1},
                            {kHLON, "HLON", frame.hlon1}, {kHLON, "HLON", frame.hlon2}};
  for (const Scalar& s : scalars)
    if (supplied.has(s.field) && !std::isfinite(s.value))
      stop_with(std::string("tevanor: history field \"") + s.name +
                "\" holds a value that is not a finite number");
  if (supplied.has(kXTIME)) check_forecast_hour(frame.xtime);
}

// NPREC as stored: an integer, or a real holding a whole number.
std::int32_t nprec_value(std::int32_t field_type, const ReadBuffers& values) {
  if (field_type == TYPE_INTEGER) return values.integers[0];
  const float v = values.reals[0];
  if (!(std::fabs(v) <= kLargestRounded))
    stop_with("tevanor: history field \"NPREC\" (" + fixed_text(v, 1) +
              ") is not a number of time steps");
  return static_cast<std::int32_t>(v);
}

// Whether the run reads a field's A-grid values. Without a
// three-dimensional product the storm steps read the pressure and the 10 m
// wind, the swath its precipitation, and the reduction of the initial wind
// the land mask and roughness; a field no step reads is not converted.
bool converted_in_run(int field, const RunConfig& config) {
  if (config.switches.any_3d_product) return true;
  switch (field) {
    case kACPREC: return config.switches.do_swath;
    case kZ0: case kSM: return config.settings.init_wind10 == 1;
    default: return true;
  }
}

// The precipitation bucket of a rate in whole minutes; a bucket beyond the
// 32-bit range stops the run.
std::int32_t rate_bucket_minutes(float bucket) {
  if (!(std::fabs(bucket) <= kLargestRounded))
    stop_with("tevanor: the precipitation bucket (NPREC * DT) of " + fixed_text(bucket, 1) +
              " minutes is out of range");
  return nint(bucket);
}

void warn_skipped(const std::string& name, const std::string& reason) {
  error_stream() << "tevanor: warning: history field \"" << trim_right(name)
                 << "\" is skipped: " << reason << '\n';
}

// The stored types the reader takes for a history field: NPREC is a count
// of time steps, the others are real values.
std::string types_read_text(int field) {
  if (field == kNPREC) return "int with \"FieldType\" 106";
  return "float with \"FieldType\" 104 or double with \"FieldType\" 105";
}

// Why an active field of a type the reader cannot take is skipped: how it
// is stored and what the run reads it as.
std::string type_skip_reason(std::int32_t handle, const std::string& name, int field,
                             std::int32_t field_type) {
  std::string stored = stored_value_type(handle, name);
  if (stored.empty()) stored = "an unknown type";
  return "it is stored as " + stored + " with \"FieldType\" " + std::to_string(field_type) +
         ", and the run reads it as " + types_read_text(field);
}

// The access layer refuses to describe a variable for its type: the
// netCDF type disagrees with its "FieldType", or is none the layer knows.
bool refused_for_type(std::int32_t status) {
  return status == STATUS_BAD_DATA_TYPE || status == STATUS_TYPE_NOT_FOUND;
}

// One history variable as the reader finds it: its name and description,
// and whether it is an active field the reader takes (its values then read).
struct FoundVariable {
  bool found = false;  // false past the frame's last variable
  std::string name;
  int field = -1;
  bool described = false, taken = false;
  std::string type_reason;  // an active field skipped for its type: why
  StoredShape shape;
  std::string memory_order;
  std::int32_t field_type = 0;
};

// The frame's next variable: described, and when the reader takes it,
// checked and read into `into`.
FoundVariable find_next_variable(std::int32_t handle, const RunConfig& config,
                                 const GridSizes& sizes, const std::string& date_str,
                                 ReadBuffers& into) {
  FoundVariable v;
  v.name = std::string(kVarNameLength, ' ');
  std::int32_t status = 0;
  ext_ncd_get_next_var(handle, v.name, status);
  if (status != STATUS_OK) return v;
  v.found = true;
  v.memory_order = std::string(3, ' ');
  const std::int32_t described =
      describe_variable(handle, v.name, v.shape, v.memory_order, v.field_type);
  v.described = described == STATUS_OK;
  v.field = active_index(config.history_fields, v.name);
  v.taken = v.field >= 0 && v.described && readable_type(v.field_type);
  if (v.field >= 0 && (v.described ? !v.taken : refused_for_type(described)))
    v.type_reason = type_skip_reason(handle, v.name, v.field, v.field_type);
  if (v.taken) {
    // The shape decides the buffer's size, so it is checked first.
    check_shape(v.name, v.field, v.shape, sizes);
    read_variable(handle, date_str, v.name, v.field_type, v.shape, into);
  }
  return v;
}

// What the reader says of a variable: an active one it skips, with a
// warning (its type is not one the reader takes, or the access layer could
// not describe it); one it takes, with its info line. A field skipped for
// its type that the run needs and no frame has supplied is named by the
// frame's stop instead.
void announce_variable(const FoundVariable& v, const RunConfig& config, FrameWork& work,
                       const std::string& date_str, ReadBuffers& values) {
  if (!v.type_reason.empty()) {
    if (field_needed(config, v.field) && !work.ever_supplied.has(v.field))
      work.skipped_for_type[static_cast<std::size_t>(v.field)] = v.type_reason;
    else
      warn_skipped(v.name, v.type_reason);
  } else if (v.field >= 0 && !v.described) {
    warn_skipped(v.name, "the access layer cannot describe it");
  }
  if (!v.taken) return;
  output_stream() << field_info_line(v.name, v.shape.ndim, v.shape.end.data(), v.memory_order,
                                     date_str)
                  << '\n';
  if (v.field == kNPREC && v.field_type != TYPE_INTEGER)
    values.integers.assign(1, nprec_value(v.field_type, values));
}

// Every field but NPREC is converted from the real values: a field stored
// as integers is taken at its stored values.
void integers_as_reals(std::size_t count, ReadBuffers& values) {
  if (values.reals.size() < count) values.reals.resize_for_overwrite(count);
  for (std::size_t n = 0; n < count; ++n) values.reals[n] = static_cast<float>(values.integers[n]);
}

void take_variable(const FoundVariable& v, const RunConfig& config, const GridSizes& sizes,
                   const DomainAttributes& domain, FrameScalars& frame, AGridFields& fields,
                   ReadBuffers& values, FrameWork& work) {
  if (converted_in_run(v.field, config)) {
    if (v.field != kNPREC && v.field_type == TYPE_INTEGER)
      integers_as_reals(v.shape.values(), values);
    convert_field(v.field, sizes, domain, frame, fields, values, work);
  }
  work.supplied.by_index[static_cast<std::size_t>(v.field)] = true;
  work.ever_supplied.by_index[static_cast<std::size_t>(v.field)] = true;
  work.skipped_for_type[static_cast<std::size_t>(v.field)].clear();
}

}  // namespace

std::int32_t open_history_file(const RunSettings& settings) {
  std::int32_t handle = 0, status = 0;
  const std::string path(trim_right(settings.history_file));
  const std::string name = opened_name(path);
  const std::string kind = kind_other_than_file(name);
  if (kind.empty()) ext_ncd_open_for_read(name, 0, 0, "", handle, status);
  print_record(FreeFormat());
  print_record(FreeFormat().text("Reading ").text(path));
  if (!kind.empty())
    stop_with("tevanor: the history file \"" + path + "\" is " + kind + ", not a regular file");
  if (status != STATUS_OK) {
    print_record(FreeFormat().text("Error opening").text(settings.history_file)
                     .text(" Status = ").integer(status));
    // The file is named on the error stream too, before the stop notice.
    error_stream() << "tevanor: the history file \"" << path << "\" cannot be opened: "
                   << access_status_text(status) << '\n';
    stop_run(kStopFailed);
  }
  check_history_extent(name, path);
  check_distinct_stamps(handle);
  print_record(FreeFormat());
  return handle;
}

void read_domain_attributes(std::int32_t handle, RunConfig& config, GridSizes& sizes,
                            DomainAttributes& domain) {
  sizes.ix = read_integer_attribute(handle, kWestEast);
  sizes.jy = read_integer_attribute(handle, kSouthNorth);
  sizes.kz = read_integer_attribute(handle, kBottomTop);
  domain.cen_lat = read_real_attribute(handle, "CEN_LAT");
  domain.cen_lon = read_real_attribute(handle, "CEN_LON");
  domain.dx = read_spacing_attribute(handle, "DX");
  domain.dy = read_spacing_attribute(handle, "DY");
  domain.dt = read_spacing_attribute(handle, "DT");
  derive_egrid_sizes(sizes);
  check_stored_dimensions(handle, config.history_fields, sizes);
  derive_agrid_sizes(sizes);
  check_grid_span("DX", domain.dx, sizes.nx, "columns", kFullTurn, "the 360 of a full turn");
  check_grid_span("DY", domain.dy, sizes.ny, "rows", kPoleToPole, "the 180 from pole to pole");
  derive_grid_flags(domain.dx, config);
}

void allocate_agrid_field_set(const GridSizes& s, bool any_3d_product, AGridFields& f,
                              FrameWork& work) {
  // The members the storm steps, the swath and the reduced initial wind
  // read, from the first ten history fields.
  for (Field2* m : {&f.sm, &f.p0, &f.prc, &f.u10, &f.v10, &f.z0t}) m->resize(s.nx, s.ny);
  const std::size_t egrid = static_cast<std::size_t>(s.nxe) * s.nye;
  work.u10_egrid.resize_for_overwrite(egrid);
  work.v10_egrid.resize_for_overwrite(egrid);
  // Without a three-dimensional product only those fields are read, and no
  // other member is derived or written: the others stay empty.
  if (!any_3d_product) return;
  for (Field2* m : {&f.zs, &f.ps, &f.THS, &f.ts, &f.qs, &f.t10, &f.q10, &f.sst, &f.ssq, &f.t02,
                    &f.q02, &f.tw, &f.qw, &f.cwh, &f.qqh, &f.uf, &f.z0m})
    m->resize(s.nx, s.ny);
  for (Field3* m : {&f.uu, &f.vv, &f.ww, &f.tt, &f.td, &f.qt, &f.pp, &f.qq, &f.cw, &f.gh, &f.rh})
    m->resize(s.nx, s.ny, s.nz);
  work.dp.resize(s.nx, s.ny, s.nz);
  for (ReadBuffers& buffers : work.read) buffers.reals.reserve(egrid * static_cast<std::size_t>(s.kz));
  work.layer_buffer.reserve(egrid * static_cast<std::size_t>(s.nz));
}

std::string field_info_line(const std::string& var_name, std::int32_t ndim,
                            const std::int32_t* domain_end, const std::string& memory_order,
                            const std::string& date_str) {
  std::string line = " ";
  line += fmt_a(padded(var_name, kVarNameLength), 9);
  line += ' ';
  line += fmt_i(ndim, 1);
  line += ' ';
  line += fmt_i(domain_end[0], 3);
  line += ' ';
  line += fmt_i(domain_end[1], 3);
  line += ' ';
  line += fmt_i(domain_end[2], 2);
  line += ' ';
  line += fmt_a(trim_right(memory_order), 3);
  line += ' ';
  line += time_stamp_text(date_str);
  return line;
}

std::string time_stamp_text(const std::string& date_str) {
  return std::string(trim_right(std::string_view(date_str).substr(0, date_str.find('\0'))));
}

void finish_precipitation(bool accumulate, float xtime, float bucket, Field2& prc) {
  if (!accumulate) {
    const std::int32_t bucket_minutes = rate_bucket_minutes(bucket);
    if (bucket_minutes != 0) {
      const std::int32_t r = nint(xtime) % bucket_minutes;
      const float hours =
          r == 0 ? bucket * kHoursPerMinute : static_cast<float>(r) * kHoursPerMinute;
      for (float& v : prc.span()) v = v * kMetresToMm / hours;
      return;
    }
    // A bucket of 0 minutes (NPREC 0, or no NPREC yet) gives no rate: the
    // precipitation is then the accumulation.
  }
  scale(prc, kMetresToMm);
}

void read_history_frame(std::int32_t handle, const RunConfig& config, const GridSizes& sizes,
                        const DomainAttributes& domain, FrameScalars& frame, AGridFields& fields,
                        FrameWork& work) {
  work.supplied.clear();
  for (std::string& reason : work.skipped_for_type) reason.clear();
  // With a three-dimensional product the next variable is read (on the
  // helper thread, the only one that calls the access layer then) into the
  // other buffer while the last one is converted; the messages keep their
  // order. Otherwise the next is read after, into the same buffer.
  const bool read_ahead = config.switches.any_3d_product;
  std::size_t b = 0;
  FoundVariable current = find_next_variable(handle, config, sizes, frame.date_str, work.read[b]);
  while (current.found) {
    announce_variable(current, config, work, frame.date_str, work.read[b]);
    FoundVariable next;
    const auto read_next = [&, into = read_ahead ? 1 - b : b] {
      next = find_next_variable(handle, config, sizes, frame.date_str, work.read[into]);
    };
    if (read_ahead) run_behind_frame(read_next);
    if (current.taken) take_variable(current, config, sizes, domain, frame, fields, work.read[b], work);
    if (read_ahead) {
      wait_behind_frame();
      b = 1 - b;
    } else {
      read_next();
    }
    current = std::move(next);
  }
  // The three-dimensional read buffers are not read again in this frame:
  // their pages go to the frame's later arrays (the next frame takes them
  // again from the kept blocks).
  if (read_ahead) {
    for (ReadBuffers& buffers : work.read) buffers.reals = ScratchValues();
    work.layer_buffer = ScratchValues();
  }
  check_needed_fields(config, work);
  check_frame_scalars(work.supplied, frame);
  if (work.supplied.has(kACPREC)) {
    const bool accumulate = config.switches.accumulate_precip;
    if (converted_in_run(kACPREC, config))
      finish_precipitation(accumulate, frame.xtime, frame.bucket, fields.prc);
    else if (!accumulate)
      (void)rate_bucket_minutes(frame.bucket);  // the bucket is checked in every run
  }
  if (work.supplied.has(kU10) && work.supplied.has(kV10)) {
    const auto convert = frame.xtime == 0.0f ? e2a_grid_vector : e2a_debug_vector;
    (void)convert(fields.u10.span(), sizes.nx, sizes.ny, 1, work.u10_egrid.span(), sizes.nxe,
                  sizes.nye, 1);
    (void)convert(fields.v10.span(), sizes.nx, sizes.ny, 1, work.v10_egrid.span(), sizes.nxe,
                  sizes.nye, 1);
  }
}

}  // namespace tevanor
