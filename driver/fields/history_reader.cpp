#include "history_reader.hpp"

#include <algorithm>
#include <array>

#include "e2a_grid.hpp"
#include "fixed_format.hpp"
#include "free_format.hpp"
#include "message_streams.hpp"
#include "qmx_io.hpp"
#include "qmx_status.hpp"
#include "stop.hpp"
#include "text.hpp"

namespace tevanor {

namespace {

constexpr std::size_t kDateLength = 19;
constexpr std::size_t kVarNameLength = 19;
constexpr float kPascalToMb = 0.01f;
constexpr float kLayerMeanPascalToMb = 0.005f;
constexpr float kGravity = 9.80616f;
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
  return value;
}

// Stored lengths of one variable, 1 for an absent dimension.
struct StoredShape {
  std::int32_t ndim = 0;
  std::array<std::int32_t, 4> end{1, 1, 1, 1};
  std::size_t values() const {
    return static_cast<std::size_t>(end[0]) * static_cast<std::size_t>(end[1]) *
           static_cast<std::size_t>(end[2]);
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
    ok = shape.values() >= (field == kHLON ? 2u : 1u);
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
void convert_w(const GridSizes& s, std::span<float> w, std::vector<float>& layers,
               Field3& ww) {
  const std::size_t plane = static_cast<std::size_t>(s.nxe) * s.nye;
  const std::size_t nz = static_cast<std::size_t>(s.nz);
  std::copy_n(w.begin() + static_cast<std::ptrdiff_t>((nz - 1) * plane), plane,
              w.begin() + static_cast<std::ptrdiff_t>(nz * plane));
  layers.resize(plane * nz);
#pragma omp parallel for schedule(static)
  for (std::size_t k = 0; k < nz; ++k)
    for (std::size_t p = 0; p < plane; ++p)
      layers[k * plane + p] = (w[(k + 1) * plane + p] + w[k * plane + p]) * kHalf;
  to_agrid_scalar(ww.span(), s, s.nz, layers);
}

// PINT: mid-layer pressure, layer depth and surface pressure, mb.
void convert_pint(const GridSizes& s, std::span<const float> pint, std::vector<float>& layers,
                  AGridFields& f, Field3& dp) {
  const std::size_t plane = static_cast<std::size_t>(s.nxe) * s.nye;
  const std::size_t nz = static_cast<std::size_t>(s.nz);
  layers.resize(plane * nz);
#pragma omp parallel for schedule(static)
  for (std::size_t k = 0; k < nz; ++k)
    for (std::size_t p = 0; p < plane; ++p)
      layers[k * plane + p] = (pint[(k + 1) * plane + p] + pint[k * plane + p]) * kLayerMeanPascalToMb;
  to_agrid_scalar(f.pp.span(), s, s.nz, layers);
#pragma omp parallel for schedule(static)
  for (std::size_t k = 0; k < nz; ++k)
    for (std::size_t p = 0; p < plane; ++p)
      layers[k * plane + p] = (pint[k * plane + p] - pint[(k + 1) * plane + p]) * kPascalToMb;
  to_agrid_scalar(dp.span(), s, s.nz, layers);
  to_agrid_scalar(f.ps.span(), s, 1, pint.first(plane));
  scale(f.ps, kPascalToMb);
}

// The conversion of one history field read into the work buffers.
void convert_field(int field, const GridSizes& s, const DomainAttributes& domain,
                   FrameScalars& frame, AGridFields& f, FrameWork& work) {
  std::span<float> r(work.real_buffer);
  switch (field) {
    case kU10: std::copy_n(r.begin(), work.u10_egrid.size(), work.u10_egrid.begin()); break;
    case kV10: std::copy_n(r.begin(), work.v10_egrid.size(), work.v10_egrid.begin()); break;
    case kMSLP: to_agrid_scalar(f.p0.span(), s, 1, r); scale(f.p0, kPascalToMb); break;
    case kACPREC: to_agrid_scalar(f.prc.span(), s, 1, r); break;
    case kNPREC:
      frame.bucket = static_cast<float>(work.integer_buffer[0]) * domain.dt * kMinutesPerSecond;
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

[[noreturn]] void report_read_error(const StoredShape& shape) {
  print_record(FreeFormat().text("Error in reading data:"));
  print_record(FreeFormat().text("ndim, end_index(1:3) =").integer(shape.ndim)
                   .integer(shape.end[0]).integer(shape.end[1]).integer(shape.end[2]));
  stop_run(kStopFailed);
}

// Reads one active history variable into the work buffers.
void read_variable(std::int32_t handle, const std::string& date_str, const std::string& name,
                   std::int32_t field_type, const StoredShape& shape, FrameWork& work) {
  const std::size_t n = shape.values();
  const bool integer = field_type == TYPE_INTEGER;
  void* dest;
  if (integer) {
    if (work.integer_buffer.size() < n) work.integer_buffer.resize(n);
    dest = work.integer_buffer.data();
  } else {
    if (work.real_buffer.size() < n) work.real_buffer.resize(n);
    dest = work.real_buffer.data();
  }
  const std::array<std::int32_t, 4> ones{1, 1, 1, 1};
  std::int32_t status = 0;
  ext_ncd_read_field(handle, date_str, std::string(trim_right(name)), dest,
                     integer ? TYPE_INTEGER : TYPE_REAL, 0, 0, 0, memory_order_for(shape.ndim),
                     "    ", nullptr, ones.data(), shape.end.data(), ones.data(),
                     shape.end.data(), ones.data(), shape.end.data(), status);
  if (status != STATUS_OK) report_read_error(shape);
}

}  // namespace

std::int32_t open_history_file(const RunSettings& settings) {
  std::int32_t handle = 0, status = 0;
  const std::string path(trim_right(settings.history_file));
  ext_ncd_open_for_read(path, 0, 0, "", handle, status);
  print_record(FreeFormat());
  print_record(FreeFormat().text("Reading ").text(path));
  if (status != STATUS_OK) {
    print_record(FreeFormat().text("Error opening").text(settings.history_file)
                     .text(" Status = ").integer(status));
    stop_run(kStopFailed);
  }
  print_record(FreeFormat());
  return handle;
}

void read_domain_attributes(std::int32_t handle, RunConfig& config, GridSizes& sizes,
                            DomainAttributes& domain) {
  sizes.ix = read_integer_attribute(handle, "WEST-EAST_GRID_DIMENSION");
  sizes.jy = read_integer_attribute(handle, "SOUTH-NORTH_GRID_DIMENSION");
  sizes.kz = read_integer_attribute(handle, "BOTTOM-TOP_GRID_DIMENSION");
  domain.cen_lat = read_real_attribute(handle, "CEN_LAT");
  domain.cen_lon = read_real_attribute(handle, "CEN_LON");
  domain.dx = read_real_attribute(handle, "DX");
  domain.dy = read_real_attribute(handle, "DY");
  domain.dt = read_real_attribute(handle, "DT");
  sizes.nxe = sizes.ix - 1;
  sizes.nye = sizes.jy - 1;
  sizes.nx = 2 * sizes.nxe - 1;
  sizes.ny = sizes.jy - 1;
  sizes.nz = sizes.kz - 1;
  if (!e2a_shape_ok(sizes.nx, sizes.ny, sizes.nxe, sizes.nye) || sizes.nz < 1)
    stop_with("tevanor: the history file's grid dimensions do not describe an E-grid "
              "of at least 5 x 5 points with an odd number of rows");
  derive_grid_flags(domain.dx, config);
}

void allocate_agrid_field_set(const GridSizes& s, bool any_3d_product, AGridFields& f,
                              FrameWork& work) {
  for (Field2* m : {&f.zs, &f.sm, &f.p0, &f.prc, &f.ps, &f.THS, &f.ts, &f.qs, &f.u10, &f.v10,
                    &f.t10, &f.q10, &f.sst, &f.ssq, &f.t02, &f.q02, &f.tw, &f.qw, &f.cwh,
                    &f.qqh, &f.uf, &f.z0m, &f.z0t})
    m->resize(s.nx, s.ny);
  const std::size_t egrid = static_cast<std::size_t>(s.nxe) * s.nye;
  work.u10_egrid.assign(egrid, 0.0f);
  work.v10_egrid.assign(egrid, 0.0f);
  // Without a three-dimensional product no three-dimensional field is read,
  // derived or written: those members stay empty.
  if (!any_3d_product) return;
  for (Field3* m : {&f.uu, &f.vv, &f.ww, &f.tt, &f.td, &f.qt, &f.pp, &f.qq, &f.cw, &f.gh, &f.rh})
    m->resize(s.nx, s.ny, s.nz);
  work.dp.resize(s.nx, s.ny, s.nz);
  work.real_buffer.reserve(egrid * static_cast<std::size_t>(s.kz));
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
  line += trim_right(date_str);
  return line;
}

void finish_precipitation(bool accumulate, float xtime, float bucket, Field2& prc) {
  if (accumulate) {
    scale(prc, kMetresToMm);
    return;
  }
  const std::int32_t bucket_minutes = nint(bucket);
  if (bucket_minutes == 0)
    stop_with("tevanor: the precipitation bucket (NPREC * DT) is 0 minutes: "
              "no precipitation rate can be formed");
  const std::int32_t r = nint(xtime) % bucket_minutes;
  const float hours = r == 0 ? bucket * kHoursPerMinute : static_cast<float>(r) * kHoursPerMinute;
  for (float& v : prc.span()) v = v * kMetresToMm / hours;
}

void read_history_frame(std::int32_t handle, const RunConfig& config, const GridSizes& sizes,
                        const DomainAttributes& domain, FrameScalars& frame, AGridFields& fields,
                        FrameWork& work) {
  work.supplied.clear();
  std::string var_name(kVarNameLength, ' ');
  std::int32_t status = 0;
  ext_ncd_get_next_var(handle, var_name, status);
  while (status == STATUS_OK) {
    StoredShape shape;
    std::array<std::int32_t, 4> start{1, 1, 1, 1};
    std::string memory_order(3, ' ');
    std::string field_tag(4, ' ');
    std::int32_t field_type = 0, info_status = 0;
    ext_ncd_get_var_info(handle, var_name, shape.ndim, memory_order, field_tag, start.data(),
                         shape.end.data(), field_type, info_status);
    const int field = active_index(config.history_fields, var_name);
    const bool readable = field_type == TYPE_REAL || field_type == TYPE_DOUBLE ||
                          field_type == TYPE_INTEGER;
    // A variable the access layer could not describe is skipped.
    if (info_status == STATUS_OK && readable && field >= 0) {
      read_variable(handle, frame.date_str, var_name, field_type, shape, work);
      output_stream() << field_info_line(var_name, shape.ndim, shape.end.data(), memory_order,
                                         frame.date_str)
                      << '\n';
      check_shape(var_name, field, shape, sizes);
      if (field == kNPREC && field_type != TYPE_INTEGER)
        work.integer_buffer.assign(1, static_cast<std::int32_t>(work.real_buffer[0]));
      convert_field(field, sizes, domain, frame, fields, work);
      work.supplied.by_index[static_cast<std::size_t>(field)] = true;
    }
    ext_ncd_get_next_var(handle, var_name, status);
  }
  if (work.supplied.has(kACPREC))
    finish_precipitation(config.switches.accumulate_precip, frame.xtime, frame.bucket,
                         fields.prc);
  if (work.supplied.has(kU10) && work.supplied.has(kV10)) {
    const auto convert = frame.xtime == 0.0f ? e2a_grid_vector : e2a_debug_vector;
    (void)convert(fields.u10.span(), sizes.nx, sizes.ny, 1, work.u10_egrid, sizes.nxe,
                  sizes.nye, 1);
    (void)convert(fields.v10.span(), sizes.nx, sizes.ny, 1, work.v10_egrid, sizes.nxe,
                  sizes.nye, 1);
  }
}

}  // namespace tevanor
