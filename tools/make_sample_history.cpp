// make_sample_history: writes a synthetic model history file (netCDF
// classic) in the layout tevanor reads: the dimensions, "Times", the eight
// domain attributes and the 24 history fields of a standard tropical
// atmosphere with a warm-core vortex that moves with a steering flow from
// frame to frame. Optionally writes the matching initial "storm_center"
// file and prints the vortex's true centre per frame. Run with --help for
// the options.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "free_format.hpp"
#include "message_streams.hpp"
#include "sample_fields.hpp"
#include "sample_netcdf.hpp"
#include "sample_settings.hpp"
#include "sample_time.hpp"
#include "stop.hpp"

namespace tevanor::sample {
namespace {

// The netCDF handles of one open history file.
struct OpenHistory {
  HistoryFile file;
  std::vector<int> fields;  // one per entry of kFieldSpecs; kOmitted when left out
};

constexpr int kOmitted = -1;

void define_history(OpenHistory& h, const std::string& path, const SampleSettings& s,
                    const SampleGrid& grid) {
  h.file.create(path);
  const int x = h.file.dimension("x_egrid", static_cast<std::size_t>(grid.nxe));
  const int y = h.file.dimension("y_egrid", static_cast<std::size_t>(grid.nye));
  const int layers = h.file.dimension("z_layers", static_cast<std::size_t>(grid.nz));
  const int interfaces = h.file.dimension("z_interfaces", static_cast<std::size_t>(grid.kz));
  h.fields.clear();
  for (const FieldSpec& spec : kFieldSpecs) {
    if (spec.name == s.omit_field) {
      h.fields.push_back(kOmitted);
      continue;
    }
    std::vector<int> dims;
    switch (spec.shape) {
      case Shape::kSurface: dims = {x, y}; break;
      case Shape::kLayers: dims = {x, y, layers}; break;
      case Shape::kInterfaces: dims = {x, y, interfaces}; break;
      case Shape::kScalar: break;
    }
    const StoredType type = spec.integer                ? StoredType::kInteger
                            : spec.name == s.double_field ? StoredType::kDouble
                                                        : StoredType::kReal;
    h.fields.push_back(h.file.define_field(std::string(spec.name), type, dims,
                                           memory_order_of(spec.shape)));
  }
  h.file.global_int("WEST-EAST_GRID_DIMENSION", grid.ix);
  h.file.global_int("SOUTH-NORTH_GRID_DIMENSION", grid.jy);
  h.file.global_int("BOTTOM-TOP_GRID_DIMENSION", grid.kz);
  h.file.global_float("CEN_LAT", s.cen_lat);
  h.file.global_float("CEN_LON", s.cen_lon);
  h.file.global_float("DX", s.dx);
  h.file.global_float("DY", s.dy);
  h.file.global_float("DT", s.dt);
  h.file.end_definitions();
}

// Scratch space for one field, allocated once for the largest field.
struct FieldBuffers {
  std::vector<float> real;
  std::vector<double> wide;  // only when one field is stored in double precision
};

void write_frame(OpenHistory& h, std::size_t record, const std::string& stamp,
                 const SampleSettings& s, const SampleState& state, FieldBuffers& buffers) {
  h.file.write_stamp(record, stamp);
  for (std::size_t f = 0; f < std::size(kFieldSpecs); ++f) {
    const FieldSpec& spec = kFieldSpecs[f];
    if (h.fields[f] == kOmitted) continue;
    if (spec.integer) {
      const int value = state.nprec();
      h.file.write(h.fields[f], record, &value);
      continue;
    }
    state.fill(spec.id, buffers.real.data());
    if (spec.name == s.double_field) {
      const std::size_t n = state.size_of(spec.shape);
      for (std::size_t i = 0; i < n; ++i) buffers.wide[i] = buffers.real[i];
      h.file.write(h.fields[f], record, buffers.wide.data());
    } else {
      h.file.write(h.fields[f], record, buffers.real.data());
    }
  }
}

void print_centre(int frame, const std::string& stamp, const SampleState& state) {
  const SampleGrid& grid = state.grid();
  const double x = grid.column_of(state.centre_rotated().lon);
  const double y = grid.row_of(state.centre_rotated().lat);
  char line[256];
  std::snprintf(line, sizeof line, "centre %d %s %.4f %.5f %.5f %ld %ld %.4f %.4f %.3f\n", frame,
                stamp.c_str(), state.minutes(), state.centre_earth().lat, state.centre_earth().lon,
                std::lround(x), std::lround(y), x, y, state.vortex().central_pressure() * 0.01);
  output_stream() << line;
}

// The storm position file the driver starts from: latitude, longitude and
// forecast minutes as one free-format record.
void write_storm_center(const std::string& path, const SampleSettings& s) {
  std::ofstream out(path, std::ios::trunc);
  if (!out) fail_run("make_sample_history: cannot open " + path);
  FreeFormat()
      .real(static_cast<float>(*s.storm_lat))
      .real(static_cast<float>(*s.storm_lon))
      .real(static_cast<float>(s.first_minutes))
      .write(out);
  out.close();
  if (!out) fail_run("make_sample_history: cannot write " + path);
}

std::string frame_file_name(const std::string& base, int frame) {
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "_%03d", frame);
  return base + suffix;
}

void run(const SampleSettings& s) {
  SampleState state(s);
  const SampleGrid& grid = state.grid();
  FieldBuffers buffers;
  buffers.real.resize(state.size_of(Shape::kInterfaces));
  if (!s.double_field.empty()) buffers.wide.resize(state.size_of(Shape::kInterfaces));
  if (!s.storm_center.empty()) write_storm_center(s.storm_center, s);

  OpenHistory history;
  if (!s.per_frame) define_history(history, s.output, s, grid);
  for (int frame = 1; frame <= s.frames; ++frame) {
    const double minutes = s.first_minutes + (frame - 1) * s.interval_minutes;
    const std::string stamp = *stamp_after(s.start_seconds, minutes);
    state.begin_frame(minutes, frame - 1);
    if (s.per_frame) {
      define_history(history, frame_file_name(s.output, frame), s, grid);
      write_frame(history, 0, stamp, s, state, buffers);
      history.file.close();
    } else {
      write_frame(history, static_cast<std::size_t>(frame - 1), stamp, s, state, buffers);
    }
    if (s.print_centres) print_centre(frame, stamp, state);
  }
  if (!s.per_frame) history.file.close();
}

}  // namespace
}  // namespace tevanor::sample

int main(int argc, char** argv) {
  using namespace tevanor;
  const sample::ParsedCommandLine parsed = sample::parse_command_line(argc, argv);
  if (parsed.help) {
    output_stream() << sample::kUsage;
    return kStopNormal;
  }
  if (!parsed.error.empty()) {
    fail_run(std::string(sample::kToolName) + ": " + parsed.error + " (see --help)");
  }
  try {
    sample::run(parsed.settings);
  } catch (const std::bad_alloc&) {
    fail_run("make_sample_history: not enough memory for the grid");
  }
  output_stream().flush();
  return kStopNormal;
}
