/*
 * Builds the basic product's A-grid fields on the 20 basic pressures, then lays out the grid that
 * its horizontal interpolation reads. build_basic_fields checks every input shape and interpolates
 * the ten level fields unless they are given. It then turns the level and 10 m winds
 * earth-relative, derives the 2 m pressure and dew point, and can blank the rim.
 * build_basic_source_grid must run after it, since its stack reads td2 and the earth-relative 10 m
 * wind made there. On a native grid the source only points into the caller's fields; on a coarse
 * domain it refines every plane threefold into its own storage and clamps it.
 */
#include "basic_fields.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "earth_relative_wind.hpp"
#include "field_checks.hpp"
#include "interp_kernels.hpp"
#include "pressure_levels.hpp"
#include "stop.hpp"
#include "thermo_fields.hpp"
#include "undefined_value.hpp"
#include "vertical_interp.hpp"

namespace tevanor {

namespace {

// Height above the ground of the 2 m values, m.
constexpr float kTwoMetres = 2.0f;
// Outer rows and columns whose 2 m values the surface layer leaves undefined.
constexpr int kRimWidth = 4;
// What the shape diagnostics of the A-grid fields begin with.
constexpr std::string_view kShapePrefix = "tevanor: cannot build the basic product: ";

std::array<Field3*, kBasicLevelFieldCount> level_targets(BasicLevelFields& b) {
  return {&b.uu, &b.vv, &b.ww, &b.tt, &b.td, &b.qt, &b.gh, &b.qq, &b.cw, &b.rh};
}

// The interpolated fields' sources, after every field read is checked.
PressureSources checked_sources(const GridSizes& sizes, const AGridFields& fields) {
  // Any 2-D input that is not nx x ny ends the run through fail_run, with a diagnostic naming the
  // field and both shapes.
  auto check2 = [&](std::string_view name, const Field2& f) {
    if (f.nx() != sizes.nx || f.ny() != sizes.ny)
      fail_run(std::string(kShapePrefix) + "field " + std::string(name) + " is " +
               shape_text(f.nx(), f.ny(), 1) + ", the A-grid " + shape_text(sizes));
  };
  // A grid with no rows or no columns is refused before any field is checked.
  if (sizes.nx < 1 || sizes.ny < 1)
    fail_run(std::string(kShapePrefix) + "the A-grid is " + shape_text(sizes) + " points");
  // The pressure sources are checked before the 2-D fields, so a bad 3-D shape is the one
  // reported.
  const PressureSources sources = checked_pressure_sources(kShapePrefix, sizes, fields);
  check2("zs", fields.zs);
  check2("ps", fields.ps);
  check2("t02", fields.t02);
  check2("q02", fields.q02);
  check2("u10", fields.u10);
  return sources;
}

// uue, vve from uu, vv where both are defined.
void earth_relative_level_wind(const GridGeometry& geometry, BasicLevelFields& b) {
  // plane is the point count of one level, taken from the geometry's cosa.
  const std::size_t plane = geometry.cosa.size();
  const float* c = geometry.cosa.data();
  const float* s = geometry.sina.data();
#pragma omp parallel for schedule(static)
  for (int level = 1; level <= kBasicLevelCount; ++level) {
    const float* u = b.uu.level(level).data();
    const float* v = b.vv.level(level).data();
    float* ue = b.uue.level(level).data();
    float* ve = b.vve.level(level).data();
    for (std::size_t m = 0; m < plane; ++m) {
      // The larger component being below kUndefinedValue means both are below it, i.e. both
      // defined. Other points keep the undefined value that build_basic_fields filled uue and vve
      // with.
      if (std::max(v[m], u[m]) < kUndefinedValue) {
        // Rotation by cosa and sina: for example cosa 0, sina 1 maps (u, v) = (3, 4) to (-4, 3).
        ue[m] = u[m] * c[m] - v[m] * s[m];
        ve[m] = v[m] * c[m] + u[m] * s[m];
      }
    }
  }
}

// The pressure 2 m above the ground, linear in height between the ground
// (ps) and the lowest mid-layer (pp, gh of layer 1). Undefined where the
// lowest mid-layer is not above the ground.
void two_metre_pressure(const AGridFields& f, Field2& p02) {
  const std::size_t n = f.zs.size();
  const float* gh = f.gh.level(1).data();
  const float* pp = f.pp.level(1).data();
  const float* zs = f.zs.data();
  const float* ps = f.ps.data();
  float* out = p02.data();
  for (std::size_t m = 0; m < n; ++m) {
    // dz is the lowest mid-layer's height above the ground.
    const float dz = gh[m] - zs[m];
    // The negated test also sends a NaN dz to the undefined value.
    if (!(dz > 0.0f)) {
      out[m] = kUndefinedValue;
      continue;
    }
    // w is the weight of ps. For dz = 10 m, w = 0.8 and p02 = 0.2 pp + 0.8 ps, i.e. 2/10 of the
    // way from the ground up to layer 1.
    const float w = (dz - kTwoMetres) / dz;
    out[m] = (1.0f - w) * pp[m] + w * ps[m];
  }
}

// Rows 1..4 and ny-3..ny, then columns 1..4 and nx-3..nx, of both fields.
void reset_rim(Field2& a, Field2& b) {
  // The first pass resets whole rows; the second resets the side columns of every row, so corners
  // are set twice. With ny = 10 only rows 5 and 6 are skipped (j < 7). On 8 or fewer rows every
  // row is reset.
  const int nx = a.nx(), ny = a.ny();
  auto set = [&](int i, int j) {
    a(i, j) = kUndefinedValue;
    b(i, j) = kUndefinedValue;
  };
  for (int j = 1; j <= ny; ++j) {
    if (j > kRimWidth && j < ny - kRimWidth + 1) continue;
    for (int i = 1; i <= nx; ++i) set(i, j);
  }
  for (int j = 1; j <= ny; ++j)
    for (int i = 1; i <= nx; ++i)
      if (i <= kRimWidth || i >= nx - kRimWidth + 1) set(i, j);
}

// The 24 planes on the A-grid, in stack order.
std::array<const Field2*, kBasicStackPlanes> agrid_stack(const AGridFields& f,
                                                         const GridGeometry& g,
                                                         const BasicLevelFields& b) {
  // Planes are in product order, 1 to 24. xx, yy, u10e and v10e come from the geometry and td2
  // from the basic fields, so build_basic_fields must have run for this frame.
  return {&g.xx,  &g.yy,  &f.zs,  &f.sm, &f.z0m, &f.z0t, &f.uf,  &f.prc,
          &f.cwh, &f.qqh, &f.ps,  &f.p0, &f.tw,  &f.qw,  &f.ts,  &f.qs,
          &f.sst, &f.ssq, &f.t02, &b.td2, &f.t10, &f.q10, &g.u10e, &g.v10e};
}

// The ten level fields on the A-grid, in write order.
std::array<const Field3*, kBasicLevelFieldCount> agrid_levels(const BasicLevelFields& b) {
  // uue and vve take the places of uu and vv. Index order follows the BasicLevelField enum, which
  // clamp_basic_planes indexes by.
  return {&b.uue, &b.vve, &b.ww, &b.tt, &b.td, &b.qt, &b.gh, &b.qq, &b.cw, &b.rh};
}

void check_stack_shapes(const GridSizes& sizes,
                        const std::array<const Field2*, kBasicStackPlanes>& stack,
                        const std::array<const Field3*, kBasicLevelFieldCount>& levels) {
  // Diagnostics number planes from 1, as the stack layout does.
  for (std::size_t p = 0; p < stack.size(); ++p)
    if (stack[p]->nx() != sizes.nx || stack[p]->ny() != sizes.ny)
      fail_run("tevanor: cannot build the basic source grid: plane " + std::to_string(p + 1) +
               " is " + shape_text(stack[p]->nx(), stack[p]->ny(), 1) + ", the A-grid " +
               shape_text(sizes.nx, sizes.ny, 1));
  // Level fields must also hold exactly the 20 basic levels, since the refinement reads
  // kBasicLevelCount levels from each.
  for (std::size_t f = 0; f < levels.size(); ++f)
    if (levels[f]->nx() != sizes.nx || levels[f]->ny() != sizes.ny ||
        levels[f]->nz() != kBasicLevelCount)
      fail_run("tevanor: cannot build the basic source grid: level field " +
               std::string(kBasicLevelNames[f]) + " is " +
               shape_text(*levels[f]));
}

void clamp_refined(BasicSourceGrid& s) {
  // Spans follow stack order, so 1-based plane p of the clamps is refined_stack[p - 1].
  std::array<std::span<float>, kBasicStackPlanes> stack;
  for (std::size_t p = 0; p < stack.size(); ++p) stack[p] = s.refined_stack[p].span();
  clamp_basic_planes(stack, s.refined_levels);
}

void refined_source_grid(const GridSizes& sizes, const DomainAttributes& domain,
                         const GridGeometry& geometry,
                         const std::array<const Field2*, kBasicStackPlanes>& stack,
                         const std::array<const Field3*, kBasicLevelFieldCount>& levels,
                         BasicSourceGrid& s) {
  // The refined grid keeps every A-grid point and adds two between each pair. For nx = 100 that is
  // 298 points, with the A-grid points at 1, 4, ..., 298.
  s.nxs = 3 * sizes.nx - 2;
  s.nys = 3 * sizes.ny - 2;
  // A third of the spacing spans the same extent: (nxs - 1) dxs is about (nx - 1) dx.
  s.dxs = domain.dx * kOneThird;
  s.dys = domain.dy * kOneThird;

  s.refined_rlon.resize(s.nxs, s.nys);
  s.refined_rlat.resize(s.nxs, s.nys);
  // The refined rotated lattice is built as a regular grid from the A-grid's corner point, not
  // refined.
  const float rlon1 = geometry.rlon(1, 1), rlat1 = geometry.rlat(1, 1);
  for (int j = 1; j <= s.nys; ++j) {
    for (int i = 1; i <= s.nxs; ++i) {
      s.refined_rlon(i, j) = static_cast<float>(i - 1) * s.dxs + rlon1;
      s.refined_rlat(i, j) = static_cast<float>(j - 1) * s.dys + rlat1;
    }
  }
  // Planes 1 and 2 (earth coordinates) are converted from the refined rotated lattice rather than
  // refined.
  Field2& sxx = s.refined_stack[0];
  Field2& syy = s.refined_stack[1];
  sxx.resize(s.nxs, s.nys);
  syy.resize(s.nxs, s.nys);
  convert_latlon_lattice(kRotatedToEarth, s.nxs, s.nys, sxx.span(), syy.span(),
                         s.refined_rlon.span(), s.refined_rlat.span(), domain.cen_lon,
                         domain.cen_lat);

  // Planes from index 2 (zs) on, and below every level field, are refined from the A-grid, with
  // kUndefinedValue passed as the undefined marker.
  for (std::size_t p = 2; p < stack.size(); ++p) {
    s.refined_stack[p].resize(s.nxs, s.nys);
    refine_grid3x(stack[p]->span(), s.refined_stack[p].span(), kUndefinedValue, s.nxs, s.nys,
                  sizes.nx, sizes.ny, 1);
  }
  for (std::size_t f = 0; f < levels.size(); ++f) {
    s.refined_levels[f].resize(s.nxs, s.nys, kBasicLevelCount);
    refine_grid3x(levels[f]->span(), s.refined_levels[f].span(), kUndefinedValue, s.nxs,
                  s.nys, sizes.nx, sizes.ny, kBasicLevelCount);
  }
  // Clamping comes after every plane and level is filled, since the dew point clamps read td2 with
  // t02 and td with tt.
  clamp_refined(s);

  // The views are set last and point into this object's own storage, which is why BasicSourceGrid
  // cannot be copied.
  s.srlon = &s.refined_rlon;
  s.srlat = &s.refined_rlat;
  for (std::size_t p = 0; p < s.stack.size(); ++p) s.stack[p] = &s.refined_stack[p];
  for (std::size_t f = 0; f < s.levels.size(); ++f) s.levels[f] = &s.refined_levels[f];
}

}  // namespace

std::array<Field3*, kBasicLevelFieldCount> basic_level_targets(const GridSizes& sizes,
                                                              BasicLevelFields& basic) {
  const auto targets = level_targets(basic);
  // Only the shape is set here. The values come from interpolate_in_pressure or, with
  // BasicLevels::Given, from the earlier pressure-level step.
  for (Field3* f : targets) f->resize_for_overwrite(sizes.nx, sizes.ny, kBasicLevelCount);
  return targets;
}

void build_basic_fields(const RunConfig& config, const GridSizes& sizes, AGridFields& fields,
                        GridGeometry& geometry, BasicLevelFields& basic, BasicLevels levels) {
  // Every shape is checked before any output field is resized or written.
  const PressureSources sources = checked_sources(sizes, fields);
  const auto targets = basic_level_targets(sizes, basic);
  // uue and vve start undefined because earth_relative_level_wind writes only points where both
  // components are defined.
  basic.uue.resize(sizes.nx, sizes.ny, kBasicLevelCount, kUndefinedValue);
  basic.vve.resize(sizes.nx, sizes.ny, kBasicLevelCount, kUndefinedValue);
  // These three are resized without a fill; two_metre_pressure writes every p02 point.
  basic.p02.resize(sizes.nx, sizes.ny);
  basic.td2.resize(sizes.nx, sizes.ny);
  basic.rh2.resize(sizes.nx, sizes.ny);

  if (levels == BasicLevels::Interpolate)
    interpolate_in_pressure(sizes.nx, sizes.ny, sizes.nz, fields.pp, kBasicLevels, sources,
                            targets);
  // The 10 m wind must be earth-relative before the source stack reads geometry.u10e and v10e.
  fill_earth_relative_wind10(fields, geometry);
  earth_relative_level_wind(geometry, basic);
  // p02 must come before dewpoint_rh, which reads it along with q02 and t02.
  two_metre_pressure(fields, basic.p02);
  dewpoint_rh(basic.p02, fields.q02, fields.t02, basic.td2, basic.rh2);
  // The rim is reset last so that dewpoint_rh cannot rewrite the blanked td2. This also changes
  // t02 in the caller's field set.
  if (config.switches.surface_layer && !config.switches.keep_rim)
    reset_rim(fields.t02, basic.td2);
}

void clamp_basic_planes(const std::array<std::span<float>, kBasicStackPlanes>& stack,
                        std::array<Field3, kBasicLevelFieldCount>& levels) {
  for (int plane = 1; plane <= kBasicStackPlanes; ++plane)
    if (is_non_negative_plane(kNonNegativeStackPlanesWith2m, plane))
      clamp_non_negative(stack[static_cast<std::size_t>(plane - 1)]);
  clamp_non_negative(levels[kBasicQQ].span());
  clamp_non_negative(levels[kBasicCW].span());
  clamp_relative_humidity(levels[kBasicRH].span(), kUndefinedValue);
  // td is limited by tt, and td2 (plane 20) by t02 (plane 19), using 0-based stack indices.
  clamp_dew_point(levels[kBasicTD].span(), levels[kBasicTT].span());
  clamp_dew_point(stack[kStackPlaneTd2 - 1], stack[kStackPlaneT02 - 1]);
}

// Zeros the sizes and nulls every view; the refined storage is kept so a later refined frame can
// reuse it.
void BasicSourceGrid::clear_views() {
  nxs = nys = 0;
  dxs = dys = 0.0f;
  srlon = srlat = nullptr;
  stack.fill(nullptr);
  levels.fill(nullptr);
}

// The views are cleared first so that none point into the storage dropped below.
void BasicSourceGrid::release() {
  clear_views();
  refined_rlon = Field2{};
  refined_rlat = Field2{};
  for (auto& plane : refined_stack) plane = Field2{};
  for (auto& field : refined_levels) field = Field3{};
}

void build_basic_source_grid(const RunConfig& config, const GridSizes& sizes,
                             const DomainAttributes& domain, const AGridFields& fields,
                             const GridGeometry& geometry, const BasicLevelFields& basic,
                             BasicSourceGrid& source) {
  // Views from an earlier frame are dropped before anything is checked.
  source.clear_views();
  const auto stack = agrid_stack(fields, geometry, basic);
  const auto levels = agrid_levels(basic);
  check_stack_shapes(sizes, stack, levels);
  // The rotated coordinates are used as the native views, or as the refined lattice's corner, so
  // they must be on the A-grid too.
  if (geometry.rlon.nx() != sizes.nx || geometry.rlon.ny() != sizes.ny ||
      geometry.rlat.nx() != sizes.nx || geometry.rlat.ny() != sizes.ny)
    fail_run("tevanor: cannot build the basic source grid: the rotated coordinates are not "
             "on the A-grid");
  if (config.switches.coarse_domain) {
    refined_source_grid(sizes, domain, geometry, stack, levels, source);
    return;
  }
  // On the native grid the sizes and spacing are the A-grid's, and the views alias the caller's
  // fields, which must outlive source.
  source.nxs = sizes.nx;
  source.nys = sizes.ny;
  source.dxs = domain.dx;
  source.dys = domain.dy;
  source.srlon = &geometry.rlon;
  source.srlat = &geometry.rlat;
  source.stack = stack;
  source.levels = levels;
}

}  // namespace tevanor
