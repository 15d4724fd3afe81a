/*
 * Writes a frame of the standard latlon grid as two products. The basic product holds the 24
 * surface planes, then ten fields on 20 levels; the surface product holds the 24 planes alone.
 * Each gets a descriptor, and the basic product also gets a grid record and a column description.
 * Shapes of the grid and interpolated arrays are checked, then both descriptors, before any record
 * is appended. BasicProductState carries a frame's arrays from field building to the surface
 * write, and release() frees them afterwards.
 */
#include "basic_product.hpp"

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "fixed_format.hpp"
#include "free_format.hpp"
#include "plane_record.hpp"
#include "stop.hpp"
#include "storm_records.hpp"
#include "surface_stack_lines.hpp"
#include "text.hpp"

namespace tevanor {

namespace {

constexpr std::string_view kBasicDataFile = "basic_std.dat";
constexpr std::string_view kBasicTitle = "Basic p-level data on standard latlon grid";
constexpr std::string_view kSurfaceDataFile = "bas2d_std.dat";
constexpr std::string_view kSurfaceTitle = "Surface-level data on standard latlon grid";

// Descriptions of the level fields, in kBasicLevelNames order.
constexpr std::array<std::string_view, kBasicLevelFieldCount> kLevelDescriptions = {
    "zonal wind comp (m/s)",     "meridional wind (m/s)",       "vertical   wind (m/s)",
    "air temperature (K)",       "dewpoint temperature (K)",    "equiv. pot. temperature (K)",
    "geopotential height (m)",   "specific humidity (kg/kg)",   "total condensate  (kg/kg)",
    "relative humidity (%)"};

// Width of the texts of basic_std.msg.
constexpr std::size_t kColumnTextWidth = 57;
// The example values are fixed text, not the frame's. basic_column_description pads each line to
// kColumnTextWidth and wraps the lines in blank ones.
constexpr std::array<std::string_view, 16> kColumnTexts = {
    "Column  Description of the Data                   Example",
    "------  -------------------------------------  ----------",
    "   1    Starting date:                         2008090800",
    "   2    Forecast hour:                                120",
    "   3    Forecast minute:                               30",
    "   4    Domain number:                                  1",
    "   5    Number of grid points in X-direction:         997",
    "   6    Number of grid points in Y-direction:         721",
    "   7    Northern  most  latitude   (degree):      40.2000",
    "   8    Southern  most  latitude   (degree):      -3.0000",
    "   9    Western   most  longitude  (degree):    -110.0000",
    "  10    Eastern   most  longitude  (degree):     -50.0000",
    "  11    Output resolution in X-dir (degree):       0.0600",
    "  12    Output resolution in Y-dir (degree):       0.0600",
    "  13    Model  resolution in X-dir (degree):       0.1800",
    "  14    Model  resolution in Y-dir (degree):       0.1800",
};

// The horizontal axes: relative ones count degrees from the grid's centre,
// absolute ones start at its south-west corner.
void set_axes(DescriptorContent& c, const StandardGrid& grid, bool relative) {
  float x0 = 0.0f, y0 = 0.0f;
  if (relative) {
    // Relative axes are centred on 0. For nxo = 5 and dxo = 0.06, x0 = -4 * 0.5 * 0.06 = -0.12, so
    // the axis runs -0.12 to 0.12.
    x0 = static_cast<float>(1 - grid.nxo) * 0.5f * grid.dxo;
    y0 = static_cast<float>(1 - grid.nyo) * 0.5f * grid.dyo;
  } else {
    // Absolute axes start at the south-west point's own coordinates.
    x0 = grid.std_lon(1, 1);
    y0 = grid.std_lat(1, 1);
  }
  c.x = linear_axis(grid.nxo, x0, grid.dxo);
  c.y = linear_axis(grid.nyo, y0, grid.dyo);
}

DescriptorContent common_content(const RunConfig& config, std::string_view data_file,
                                 std::string_view title) {
  DescriptorContent c;
  c.data_file = data_file;
  c.title = title;
  c.tdef_count = config.settings.tdef_count;
  // Both descriptors start with the same surface stack lines; the basic one appends the level
  // fields after them.
  c.variables =
      surface_stack_lines(config.switches.accumulate_precip, StackWording::Standard, true);
  return c;
}

// The interpolated arrays are the grid's size, so every record is a whole
// plane of it.
void check_shapes(const StandardGrid& grid, const StandardGridFields& f) {
  // Coordinates, stack and every level field must all be nxo x nyo, with the stack 24 planes deep
  // and each level field 20 levels deep.
  bool sound = grid.std_lon.nx() == grid.nxo && grid.std_lon.ny() == grid.nyo &&
               grid.std_lat.nx() == grid.nxo && grid.std_lat.ny() == grid.nyo &&
               f.stack.nx() == grid.nxo && f.stack.ny() == grid.nyo &&
               f.stack.nz() == kBasicStackPlanes;
  for (const Field3& level : f.levels)
    sound = sound && level.nx() == grid.nxo && level.ny() == grid.nyo &&
            level.nz() == kBasicLevelCount;
  // Requiring nxo and nyo of at least 1 also covers basic_grid_record, which reads std_lat(1, nyo)
  // and std_lon(nxo, 1).
  if (!sound || grid.nxo < 1 || grid.nyo < 1)
    fail_run("tevanor: cannot write the basic product: the interpolated fields do not fill "
             "the standard latlon grid of " +
             std::to_string(grid.nxo) + " x " + std::to_string(grid.nyo) + " points");
}

std::vector<std::span<const float>> stack_planes(const StandardGridFields& f) {
  std::vector<std::span<const float>> planes;
  // Stack plane p becomes record p, in stack order.
  for (int p = 1; p <= kBasicStackPlanes; ++p) planes.push_back(f.stack.level(p));
  return planes;
}

}  // namespace

void BasicProductState::release() {
  // Default-constructed members replace the arrays, dropping their storage; source.release also
  // frees the refined grid and clears its views.
  fields = BasicLevelFields{};
  source.release();
  grid = StandardGrid{};
  interpolated = StandardGridFields{};
}

BasicProductFiles basic_product_files(OutputFileSet& set) {
  // The order matches the members data, descriptor, grid_record and column_description.
  return {set.file(OutputFileId::BasicStdDat), set.file(OutputFileId::BasicStdCtl),
          set.file(OutputFileId::BasicStdTxt), set.file(OutputFileId::BasicStdMsg)};
}

SurfaceProductFiles surface_product_files(OutputFileSet& set) {
  return {set.file(OutputFileId::Bas2dStdDat), set.file(OutputFileId::Bas2dStdCtl)};
}

DescriptorContent basic_descriptor(const RunConfig& config, const StandardGrid& grid) {
  const RunSettings& s = config.settings;
  DescriptorContent c = common_content(config, kBasicDataFile, kBasicTitle);
  // Axes are relative when domain_id is not 1 or center_on_storm is 1, and absolute otherwise.
  set_axes(c, grid, s.domain_id != 1 || s.center_on_storm == 1);
  c.z = levels_axis(kBasicLevels);
  // Each level field adds one line of 20 levels after the stack lines, in kBasicLevelNames order.
  for (std::size_t f = 0; f < kBasicLevelNames.size(); ++f)
    c.variables.push_back(VariableLine{std::string(kBasicLevelNames[f]), kBasicLevelCount,
                                       std::string(kLevelDescriptions[f])});
  return c;
}

DescriptorContent surface_descriptor(const RunConfig& config, const StandardGrid& grid) {
  DescriptorContent c = common_content(config, kSurfaceDataFile, kSurfaceTitle);
  // Unlike the basic descriptor, center_on_storm does not change these axes.
  set_axes(c, grid, config.settings.domain_id != 1);
  c.z = index_axis(1);
  return c;
}

std::string basic_grid_record(const RunConfig& config, const DomainAttributes& domain,
                              const FrameScalars& frame, const StandardGrid& grid) {
  const RunSettings& s = config.settings;
  const ForecastTime t = forecast_time(frame.xtime);
  // The field widths 10+5+3+3+1+5+5+9+9+10+10+8+8+8+8 sum to the record's 102 characters.
  std::string line;
  line += fmt_i(s.start_date, 10);
  line += fmt_i(t.hour, 5);
  line += fmt_i(t.minute, 3);
  line += fmt_i(s.domain_id, 3);
  line += ' ';
  line += fmt_i(grid.nxo, 5);
  line += fmt_i(grid.nyo, 5);
  // North is row nyo and south is row 1, both in column 1; the western and eastern longitudes come
  // from row 1.
  line += fmt_f(grid.std_lat(1, grid.nyo), 9, 4);
  line += fmt_f(grid.std_lat(1, 1), 9, 4);
  line += fmt_f(grid.std_lon(1, 1), 10, 4);
  line += fmt_f(grid.std_lon(grid.nxo, 1), 10, 4);
  line += fmt_f(grid.dxo, 8, 4);
  line += fmt_f(grid.dyo, 8, 4);
  // The model resolution is the domain's DX and DY.
  line += fmt_f(domain.dx, 8, 4);
  line += fmt_f(domain.dy, 8, 4);
  return line;
}

std::vector<std::string> basic_column_description() {
  std::vector<std::string> lines;
  auto add = [&lines](std::string_view text) {
    // Each text is padded to 57 characters before FreeFormat turns it into records.
    for (auto& record : FreeFormat().text(padded(text, kColumnTextWidth)).records())
      lines.push_back(std::move(record));
  };
  add("");
  for (std::string_view text : kColumnTexts) add(text);
  add("");
  return lines;
}

void write_basic_product(const RunConfig& config, const DomainAttributes& domain,
                         const FrameScalars& frame, const StandardGrid& grid,
                         const StandardGridFields& interpolated, BasicProductFiles files) {
  // Shapes are checked first, then both descriptors, so a frame that cannot be described fails
  // before any record is appended. The surface descriptor is checked under its fixed name because
  // its file is not passed here.
  check_shapes(grid, interpolated);
  const DescriptorContent descriptor = basic_descriptor(config, grid);
  check_descriptor(descriptor, files.descriptor.name());
  check_descriptor(surface_descriptor(config, grid), "bas2d_std.ctl");

  // Records are the 24 stack planes, then each level field's 20 levels in turn (all of uu, then
  // all of vv, and so on), 224 in all.
  std::vector<std::span<const float>> planes = stack_planes(interpolated);
  for (const Field3& field : interpolated.levels)
    for (int level = 1; level <= kBasicLevelCount; ++level) planes.push_back(field.level(level));
  // Records are appended before the descriptor and the text files are rewritten.
  append_plane_records(files.data, planes, grid.nxo, grid.nyo);
  write_descriptor(files.descriptor, descriptor);
  files.grid_record.write_line(basic_grid_record(config, domain, frame, grid));
  for (const auto& line : basic_column_description()) files.column_description.write_line(line);
  files.descriptor.close();
  files.data.close();
  files.column_description.close();
  files.grid_record.close();
}

void write_surface_product(const RunConfig& config, const BasicProductState& state,
                           SurfaceProductFiles files) {
  // Same shape and descriptor checks as the basic product, applied to the state's grid and arrays
  // before its 24 planes are appended.
  check_shapes(state.grid, state.interpolated);
  const DescriptorContent descriptor = surface_descriptor(config, state.grid);
  check_descriptor(descriptor, files.descriptor.name());
  append_plane_records(files.data, stack_planes(state.interpolated), state.grid.nxo,
                       state.grid.nyo);
  write_descriptor(files.descriptor, descriptor);
  files.descriptor.close();
  files.data.close();
}

}  // namespace tevanor
