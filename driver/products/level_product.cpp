/*
 * Writes one frame of a level product: a stack of 2-D surface planes, then each level field level
 * by level, into a data file described by a rotated and a standard descriptor. write_level_product
 * checks the shapes against both stack wordings and builds and checks both descriptors before
 * writing anything. It then writes the records either as the A-grid arrays or refined threefold
 * with per-field clamps. Each record is made on demand in append_plane_records' callback after the
 * field's before_reading hook runs. A reporter tells fields_done how many leading fields in spec
 * order no longer need to be read.
 */
#include "level_product.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "field_checks.hpp"
#include "interp_kernels.hpp"
#include "plane_record.hpp"
#include "stop.hpp"
#include "undefined_value.hpp"

namespace tevanor {

namespace {

// Fixed wording and clamp for one level field slot. level_field_specs pairs kLevelFieldTexts with
// LevelFieldArrays by index, so the two orders must agree.
struct LevelFieldText {
  std::string_view name;
  std::string_view rotated_description, standard_description;
  LevelClamp clamp;
};

// In LevelFieldArrays order.
constexpr std::array<LevelFieldText, kLevelFieldCount> kLevelFieldTexts = {{
    {"uu", "rotated x-wind (m/s)", "zonal wind comp (m/s)", LevelClamp::None},
    {"vv", "rotated y-wind (m/s)", "meridional wind (m/s)", LevelClamp::None},
    {"ww", "vertical  wind (m/s)", "vertical  wind (m/s)", LevelClamp::None},
    {"tt", "air temperature (K)", "air temperature (K)", LevelClamp::None},
    {"td", "dewpoint temperature (K)", "dewpoint temperature (K)", LevelClamp::DewPoint},
    {"qt", "equiv. pot. temperature (K)", "equiv. pot. temperature (K)", LevelClamp::None},
    {"gh", "geopotential height (m)", "geopotential height (m)", LevelClamp::None},
    {"pp", "air  pressure  (mb)", "air  pressure  (mb)", LevelClamp::None},
    {"qq", "specific humidity (kg/kg)", "specific humidity (kg/kg)", LevelClamp::NonNegative},
    {"cw", "total condensate  (kg/kg)", "total condensate  (kg/kg)", LevelClamp::NonNegative},
    {"rh", "relative humidity (%)", "relative humidity (%)", LevelClamp::RelativeHumidity},
}};

// The standard flag picks the wording and turns on vector_pairs. Variables are the stack lines
// followed by one line per field with z_axis.count levels, in the same order record_places writes
// them.
DescriptorContent descriptor_content(const LevelProductSpec& spec, const RunConfig& config,
                                     const HorizontalAxes& axes, std::string_view title,
                                     const std::vector<VariableLine>& stack, bool standard) {
  DescriptorContent c;
  c.data_file = spec.data_file;
  c.title = title;
  c.pdef = axes.pdef;
  c.x = axes.x;
  c.y = axes.y;
  c.z = spec.z_axis;
  c.tdef_count = config.settings.tdef_count;
  c.vector_pairs = standard;
  c.variables = stack;
  for (const auto& field : spec.fields)
    c.variables.push_back(VariableLine{
        std::string(field.name), spec.z_axis.count,
        std::string(standard ? field.standard_description : field.rotated_description)});
  return c;
}

[[noreturn]] void refuse_shape(const LevelProductSpec& spec, std::string_view name,
                               std::string_view shape) {
  fail_run("tevanor: cannot write " + std::string(spec.data_file) + ": field " +
           std::string(name) + " is " + std::string(shape));
}

// Every array the frame writes has the shape its descriptors declare.
void check_shapes(const LevelProductSpec& spec, const SurfaceStackPlanes& stack,
                  const std::vector<VariableLine>& stack_lines, const GridSizes& sizes) {
  // This runs once per stack wording. The line count must equal the plane count because p indexes
  // both, and the line supplies the name in the diagnostic.
  if (sizes.nx < 1 || sizes.ny < 1)
    fail_run("tevanor: cannot write " + std::string(spec.data_file) + ": the A-grid is " +
             std::to_string(sizes.nx) + " x " + std::to_string(sizes.ny) + " points");
  if (stack_lines.size() != stack.size())
    fail_run("tevanor: cannot write " + std::string(spec.data_file) +
             ": the surface stack has " + std::to_string(stack_lines.size()) + " lines");
  for (std::size_t p = 0; p < stack.size(); ++p) {
    const Field2* plane = stack[p];
    if (plane == nullptr || plane->nx() != sizes.nx || plane->ny() != sizes.ny)
      refuse_shape(spec, stack_lines[p].name,
                   plane ? shape_text(plane->nx(), plane->ny(), 1) : "missing");
  }
  const int levels = spec.z_axis.count;
  auto check = [&](std::string_view name, const Field3* f) {
    if (f == nullptr || f->nx() != sizes.nx || f->ny() != sizes.ny || f->nz() != levels)
      refuse_shape(spec, name, f ? shape_text(*f) : "missing");
  };
  for (const auto& field : spec.fields) {
    check(field.name, field.field);
    // The dew-point clamp reads the temperature at each of td's levels, so spec.temperature must
    // also be nx x ny x levels and not null. It is checked even when tt is not among the fields.
    if (field.clamp == LevelClamp::DewPoint) check("tt", spec.temperature);
  }
}

// The record order of a frame: the surface stack planes, then each level
// field level by level.
struct RecordPlace {
  // stack holds 0-based indices, so this 1-based plane number is turned back into an index with
  // plane - 1.
  const LevelFieldSpec* field = nullptr;  // null for a stack plane
  int plane = 0;                          // stack plane (1-based) or level
};

void wait_until_readable(const RecordPlace& place) {
  // Stack planes have no hook; a level field's hook runs before each of its planes is read.
  if (place.field != nullptr && place.field->before_reading) place.field->before_reading();
}

std::vector<RecordPlace> record_places(const LevelProductSpec& spec,
                                       const SurfaceStackPlanes& stack) {
  std::vector<RecordPlace> places;
  for (std::size_t p = 0; p < stack.size(); ++p)
    places.push_back({nullptr, static_cast<int>(p) + 1});
  for (const auto& field : spec.fields)
    for (int k = 1; k <= field.field->nz(); ++k) places.push_back({&field, k});
  return places;
}

// For each field, the records that must be written before it is no longer
// read: its own, and for the temperature those of every field whose clamp
// reads it.
std::vector<std::size_t> records_reading(const LevelProductSpec& spec,
                                         const std::vector<RecordPlace>& places) {
  // through[i] is the number of records written once field i's last record is out. For example,
  // with 22 stack planes and uu, vv, ww, tt, td of 39 levels, the values are 61, 100, 139, 178 and
  // 217. The temperature's value is then raised to the last dew-point record, 217.
  std::vector<std::size_t> through(spec.fields.size(), 0);
  std::size_t latest_clamp = 0;
  for (std::size_t r = 0; r < places.size(); ++r) {
    const LevelFieldSpec* field = places[r].field;
    if (field == nullptr) continue;
    // places points into spec.fields, so the pointer difference is the field's index.
    through[static_cast<std::size_t>(field - spec.fields.data())] = r + 1;
    if (field->clamp == LevelClamp::DewPoint) latest_clamp = r + 1;
  }
  for (std::size_t t = 0; t < spec.fields.size(); ++t)
    if (spec.fields[t].field == spec.temperature) through[t] = std::max(through[t], latest_clamp);
  return through;
}

// Reports spec.fields_done as the records are written.
RecordsWritten fields_done_reporter(const LevelProductSpec& spec,
                                    const std::vector<RecordPlace>& places) {
  if (!spec.fields_done) return {};
  // spec is captured by reference, so it must outlive the returned callable; both write functions
  // use it only within their append_plane_records call. The result is empty when no fields_done
  // hook is set.
  return [&spec, through = records_reading(spec, places), done = std::size_t{0}](
             std::size_t written) mutable {
    const std::size_t before = done;
    while (done < through.size() && through[done] <= written) ++done;
    if (done > before) spec.fields_done(done);
  };
}

// The A-grid arrays as they are.
void write_plain_records(const LevelProductSpec& spec, const SurfaceStackPlanes& stack,
                         const GridSizes& sizes, OutputFile& data) {
  const std::vector<RecordPlace> places = record_places(spec, stack);
  std::vector<std::span<const float>> planes;
  for (const RecordPlace& place : places)
    planes.push_back(place.field == nullptr
                         ? stack[static_cast<std::size_t>(place.plane - 1)]->span()
                         : place.field->field->level(place.plane));
  // The planes are gathered up front as spans into the arrays and no scratch planes are asked for.
  // The callback only runs the hook and hands back the prepared span.
  append_plane_records(
      data, planes.size(), sizes.nx, sizes.ny, 0,
      [&](std::size_t record, std::span<float>) {
        wait_until_readable(places[record]);
        return planes[record];
      },
      fields_done_reporter(spec, places));
}

// Refined and clamped planes, each made in its record's scratch; the dew
// point's clamp refines the temperature of the same level into a second
// scratch plane beside it.
void write_refined_records(const LevelProductSpec& spec, const SurfaceStackPlanes& stack,
                           const GridSizes& sizes, const ProductGrid& grid, OutputFile& data) {
  const std::vector<RecordPlace> places = record_places(spec, stack);
  // For example, a 100 x 80 A-grid refines to 298 x 238 points per record.
  const std::size_t plane_size = static_cast<std::size_t>(grid.nx) * grid.ny;
  const auto refine = [&](std::span<const float> source, std::span<float> target) {
    refine_grid3x(source, target, kUndefinedValue, grid.nx, grid.ny, sizes.nx, sizes.ny, 1);
  };
  const auto make_record = [&](std::size_t record, std::span<float> scratch) {
    const RecordPlace& place = places[record];
    wait_until_readable(place);
    const std::span<float> plane = scratch.first(plane_size);
    if (place.field == nullptr) {
      refine(stack[static_cast<std::size_t>(place.plane - 1)]->span(), plane);
      // Only the stack planes listed in kNonNegativeStackPlanes, matched by 1-based plane number,
      // are clamped.
      if (is_non_negative_plane(kNonNegativeStackPlanes, place.plane)) clamp_non_negative(plane);
      return std::span<const float>(plane);
    }
    refine(place.field->field->level(place.plane), plane);
    switch (place.field->clamp) {
      case LevelClamp::None:
        break;
      case LevelClamp::NonNegative:
        clamp_non_negative(plane);
        break;
      case LevelClamp::RelativeHumidity:
        clamp_relative_humidity(plane, kUndefinedValue);
        break;
      case LevelClamp::DewPoint: {
        // This case uses a second plane_size slice of the scratch, the one beside the record's own
        // plane; append_plane_records is called with 2 here.
        const std::span<float> reference = scratch.subspan(plane_size, plane_size);
        refine(spec.temperature->level(place.plane), reference);
        clamp_dew_point(plane, reference);
        break;
      }
    }
    return std::span<const float>(plane);
  };
  append_plane_records(data, places.size(), grid.nx, grid.ny, 2, make_record,
                       fields_done_reporter(spec, places));
}

}  // namespace

std::vector<LevelFieldSpec> level_field_specs(const LevelFieldArrays& fields) {
  std::vector<LevelFieldSpec> specs;
  for (std::size_t n = 0; n < fields.size(); ++n) {
    // Null slots are skipped, so spec order is LevelFieldArrays order minus the missing fields,
    // and each before_reading starts empty.
    if (fields[n] == nullptr) continue;
    const LevelFieldText& t = kLevelFieldTexts[n];
    specs.push_back({t.name, fields[n], t.rotated_description, t.standard_description, t.clamp, {}});
  }
  return specs;
}

LevelProductSpec level_product_spec(std::string_view data_file, std::string_view rotated_title,
                                    std::string_view standard_title, bool accumulate_precip) {
  // fields, z_axis and temperature are left for the caller to set before write_level_product.
  LevelProductSpec spec;
  spec.data_file = data_file;
  spec.rotated_title = rotated_title;
  spec.standard_title = standard_title;
  spec.rotated_stack = surface_stack_lines(accumulate_precip, StackWording::Rotated);
  spec.standard_stack = surface_stack_lines(accumulate_precip, StackWording::Standard);
  return spec;
}

SurfaceStackPlanes surface_stack_planes(const AGridFields& f, const GridGeometry& g) {
  // The 22 pointers are the record order and are paired by index with the surface stack lines in
  // check_shapes.
  return {&g.xx,  &g.yy,  &f.zs,  &f.sm, &f.z0m, &f.z0t, &f.uf,  &f.prc,
          &f.cwh, &f.qqh, &f.ps,  &f.p0, &f.tw,  &f.qw,  &f.ts,  &f.qs,
          &f.sst, &f.ssq, &f.t10, &f.q10, &f.u10, &f.v10};
}

ProductGrid level_product_grid(const GridSizes& sizes, const DomainAttributes& domain,
                               bool refine_levels) {
  if (!refine_levels) return ProductGrid{sizes.nx, sizes.ny, domain.dx, domain.dy};
  // 3n - 2 points keep every A-grid point and add two between each pair; for example, nx = 100
  // gives 298 points at a third of dx.
  return ProductGrid{3 * sizes.nx - 2, 3 * sizes.ny - 2, domain.dx * kOneThird,
                     domain.dy * kOneThird};
}

void write_level_product(const LevelProductSpec& spec, const SurfaceStackPlanes& stack,
                         const RunConfig& config, const GridSizes& sizes,
                         const DomainAttributes& domain, LevelProductFiles files) {
  const bool refine = config.switches.refine_levels;
  // Both wordings are checked against the same planes, so each wording must have exactly one line
  // per plane.
  check_shapes(spec, stack, spec.rotated_stack, sizes);
  check_shapes(spec, stack, spec.standard_stack, sizes);
  const ProductGrid grid = level_product_grid(sizes, domain, refine);
  const DescriptorContent rotated =
      descriptor_content(spec, config, rotated_axes(grid), spec.rotated_title,
                         spec.rotated_stack, false);
  const DescriptorContent standard = descriptor_content(
      spec, config,
      standard_axes(grid, domain.cen_lon, domain.cen_lat, config.settings.aspect_ratio),
      spec.standard_title, spec.standard_stack, true);
  check_descriptor(rotated, files.rotated.name());
  check_descriptor(standard, files.standard.name());

  // Both paths write the same record order from record_places; only the refined path clamps
  // values.
  if (refine)
    write_refined_records(spec, stack, sizes, grid, files.data);
  else
    write_plain_records(spec, stack, sizes, files.data);

  write_descriptor(files.rotated, rotated);
  write_descriptor(files.standard, standard);
  files.data.close();
  files.rotated.close();
  files.standard.close();
}

}  // namespace tevanor
