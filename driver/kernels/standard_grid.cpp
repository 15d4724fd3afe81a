/*
 * Builds the basic product's standard latlon grid and resamples the basic source grid onto it.
 * build_standard_grid chooses the spacing and odd sizes, and snaps the centre to a multiple of the
 * spacing counted from the domain centre. It then fills earth coordinates and converts them to
 * rotated ones. interpolate_to_standard_grid reads those rotated coordinates and sizes, so it
 * needs a built grid. It checks the source, finds each inside target's stencil and weights once
 * into out.targets, interpolates every plane in parallel with that shared list, and then clamps
 * the results.
 */
#include "standard_grid.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fixed_format.hpp"
#include "grid_axes.hpp"
#include "number_text.hpp"
#include "stop.hpp"
#include "undefined_value.hpp"

namespace tevanor {

namespace {

// The cubic Lagrange weights divide by 6 for the outer points and by 2 for the inner ones.
constexpr float kOneSixth = 0.16666667f;
constexpr float kHalf = 0.5f;

// A plane's byte count must fit the 32-bit count of its record.
constexpr std::uint64_t kLargestRecordBytes = 0xFFFFFFFFu;
// Quotients whose nearest integer fits a 32-bit integer.
constexpr float kLargestRounded = 2147483520.0f;  // largest float below 2^31

std::string points_text(std::int64_t nx, std::int64_t ny) {
  return std::to_string(nx) + " x " + std::to_string(ny) + " points";
}

// A linear search of the listed plane numbers, used once per stack plane by clamp_interpolated.
bool is_non_negative_plane(int plane) {
  return std::find(kNonNegativeStackPlanesWith2m.begin(), kNonNegativeStackPlanesWith2m.end(),
                   plane) != kNonNegativeStackPlanesWith2m.end();
}

// Runs only after every plane is interpolated, since the dew point clamps compare two finished
// fields.
void clamp_interpolated(StandardGridFields& out) {
  for (int plane = 1; plane <= kBasicStackPlanes; ++plane)
    if (is_non_negative_plane(plane)) clamp_non_negative(out.stack.level(plane));
  clamp_non_negative(out.levels[kBasicQQ].span());
  clamp_non_negative(out.levels[kBasicCW].span());
  clamp_relative_humidity(out.levels[kBasicRH].span(), kUndefinedValue);
  clamp_dew_point(out.levels[kBasicTD].span(), out.levels[kBasicTT].span());
  clamp_dew_point(out.stack.level(kStackPlaneTd2), out.stack.level(kStackPlaneT02));
}

// Fails the run before any plane is read, so the stencil offsets computed from the source
// coordinate arrays index planes of exactly nxs x nys points.
void check_source(const BasicSourceGrid& s) {
  auto plane_fits = [&s](const Field2* f) {
    return f != nullptr && f->nx() == s.nxs && f->ny() == s.nys;
  };
  // The && chain makes the first failed check decide; later planes are still visited but cannot
  // restore soundness.
  bool sound = s.nxs >= 1 && s.nys >= 1 && plane_fits(s.srlon) && plane_fits(s.srlat);
  for (const Field2* p : s.stack) sound = sound && plane_fits(p);
  for (const Field3* f : s.levels)
    sound = sound && f != nullptr && f->nx() == s.nxs && f->ny() == s.nys &&
            f->nz() == kBasicLevelCount;
  if (!sound)
    fail_run("tevanor: cannot interpolate to the standard latlon grid: the source grid of " +
             points_text(s.nxs, s.nys) + " is incomplete");
}

}  // namespace

// Example t = 0.5: a = -0.5, b = -1.5, e = 0.75, giving weights -0.0625, 0.5625, 0.5625, -0.0625,
// which sum to 1.
Weights4 lagrange4_weights(float t) {
  const float a = t - 1.0f;
  const float b = t - 2.0f;
  const float e = t * (t + 1.0f);
  return {0.0f - ((t * a) * b) * kOneSixth, ((a * (t + 1.0f)) * b) * kHalf,
          0.0f - (b * e) * kHalf, (a * e) * kOneSixth};
}

StencilPlace locate_stencil(float rx, float ry, const RotatedSourceGrid& grid,
                            std::int32_t margin) {
  const Field2& lon = *grid.rlon;
  const Field2& lat = *grid.rlat;
  const std::int32_t nsx = lon.nx(), nsy = lon.ny();
  StencilPlace place;
  // A stencil needs 4 points; the window's bounds must be points of the grid.
  if (margin < 0 || nsx < 4 || nsy < 4 || nsx - margin < margin + 1 || nsy - margin < margin + 1)
    return place;
  // A NaN rx or ry fails every comparison, so it counts as outside.
  const bool inside = lat(1, margin + 1) <= ry && ry < lat(1, nsy - margin) &&
                      lon(margin + 1, 1) <= rx && rx < lon(nsx - margin, 1);
  if (!inside) return place;

  // Truncation toward zero; the quotients are bounded first so that a
  // spacing that does not match the coordinates cannot overflow the cast.
  const float qx = std::clamp((rx - lon(1, 1)) / grid.dx, -1.0f, static_cast<float>(nsx));
  const float qy = std::clamp((ry - lat(1, 1)) / grid.dy, -1.0f, static_cast<float>(nsy));
  // std::clamp passes a NaN through unchanged, and casting a NaN to an integer is undefined, so it
  // must be caught before the cast.
  if (std::isnan(qx) || std::isnan(qy)) return place;
  place.c = std::clamp(static_cast<std::int32_t>(qx), 1, nsx - 3);
  place.r = std::clamp(static_cast<std::int32_t>(qy), 1, nsy - 3);
  place.tx = (rx - lon(place.c + 1, place.r + 1)) / grid.dx;
  place.ty = (ry - lat(place.c + 1, place.r + 1)) / grid.dy;
  place.inside = true;
  return place;
}

float interpolate_at(std::span<const float> plane, std::int32_t nsx, const StencilPlace& place,
                     const Weights4& wx, const Weights4& wy) {
  // Planes are x fastest with stride nsx; base addresses point (c, r), converted to 0-based.
  const std::size_t row = static_cast<std::size_t>(nsx);
  const float* base = plane.data() + static_cast<std::size_t>(place.c - 1) +
                      row * static_cast<std::size_t>(place.r - 1);
  Stencil f;
  for (std::size_t b = 0; b < 4; ++b)
    for (std::size_t a = 0; a < 4; ++a) f[a + 4 * b] = base[a + row * b];
  float out = kUndefinedValue;
  cubic_interpo(out, f, wx, wy, kUndefinedValue);
  return out;
}

// Example n = 5, d = 0.5, centre = 10.3, origin = 0: q = 20.6 rounds to 21, minus 2 gives 19, so
// the first node is 9.5 and the middle node is 10.5.
float snapped_grid_origin(std::int32_t n, float d, float centre, float origin) {
  const float q = (centre - origin) / d;
  // The bound keeps the rounded quotient within a 32-bit integer.
  if (!std::isfinite(q) || std::fabs(q) > kLargestRounded)
    fail_run("tevanor: cannot place a grid of spacing " + fixed_text(d, 5) + " about " +
             fixed_text(centre, 5) + ": the offset is out of range");
  return static_cast<float>(nint(q) - (n - 1) / 2) * d + origin;
}

void check_grid_spacing(float d, std::string_view what) {
  if (std::isfinite(d) && d > 0.0f) return;
  fail_run("tevanor: " + std::string(what) + ": spacing " + fixed_text(d, 5) +
           " is not a positive finite number");
}

void check_plane_points(std::int32_t nx, std::int32_t ny, std::string_view what) {
  if (nx < 1 || ny < 1)
    fail_run("tevanor: " + std::string(what) + ": a grid of " + points_text(nx, ny) +
             " is empty");
  // Four bytes per float, computed in 64 bits so nx * ny cannot overflow. For example, 40000 x
  // 30000 points need 4.8e9 bytes and fail.
  const std::uint64_t bytes = 4u * static_cast<std::uint64_t>(nx) * static_cast<std::uint64_t>(ny);
  if (bytes > kLargestRecordBytes)
    fail_run("tevanor: " + std::string(what) + ": a plane of " + points_text(nx, ny) +
             " does not fit one record");
}

void StandardGrid::release() {
  nxo = nyo = 0;
  dxo = dyo = 0.0f;
  std_lon = Field2{};
  std_lat = Field2{};
  std_rlon = Field2{};
  std_rlat = Field2{};
}

void build_standard_grid(const RunConfig& config, const GridSizes& sizes,
                         const DomainAttributes& domain, const GridGeometry& geometry,
                         const StormFix& fix, float dxs, StandardGrid& grid) {
  constexpr std::string_view kWhat = "basic product standard latlon grid";
  const RunSettings& s = config.settings;
  // Domain 1 takes its own box width; every other domain shares box_width.
  const float width = s.domain_id == 1 ? s.box_width_d1 : s.box_width;
  float d = dxs;
  if (s.grid_spacing > 0.0f) d = s.grid_spacing;
  check_grid_spacing(d, kWhat);
  grid.dxo = d;
  grid.dyo = d;
  // nyo follows from the chosen nxo, so the aspect ratio is applied to the rounded x size.
  grid.nxo = odd_grid_size(width / d);
  grid.nyo = odd_grid_size(static_cast<float>(grid.nxo) * s.aspect_ratio);
  check_plane_points(grid.nxo, grid.nyo, kWhat);

  // Default centre is the middle A-grid point, e.g. nx = 100 gives ic = 50.
  std::int32_t ic = (sizes.nx + 1) / 2, jc = (sizes.ny + 1) / 2;
  if (s.center_on_storm == 1) {
    ic = fix.storm_i;
    jc = fix.storm_j;
  }
  // Checked before geometry.xx and geometry.yy are indexed at (ic, jc).
  if (ic < 1 || ic > geometry.xx.nx() || jc < 1 || jc > geometry.xx.ny())
    fail_run("tevanor: " + std::string(kWhat) + ": centre point (" + std::to_string(ic) + ", " +
             std::to_string(jc) + ") lies outside the A-grid of " +
             points_text(geometry.xx.nx(), geometry.xx.ny()));
  const float lon0 = snapped_grid_origin(grid.nxo, grid.dxo, geometry.xx(ic, jc), domain.cen_lon);
  const float lat0 = snapped_grid_origin(grid.nyo, grid.dyo, geometry.yy(ic, jc), domain.cen_lat);

  grid.std_lon.resize(grid.nxo, grid.nyo);
  grid.std_lat.resize(grid.nxo, grid.nyo);
  grid.std_rlon.resize(grid.nxo, grid.nyo);
  grid.std_rlat.resize(grid.nxo, grid.nyo);
  // Latitude grows with j and longitude with i, so row 1 is southernmost.
  for (int j = 1; j <= grid.nyo; ++j) {
    const float lat = static_cast<float>(j - 1) * grid.dyo + lat0;
    for (int i = 1; i <= grid.nxo; ++i) {
      grid.std_lon(i, j) = static_cast<float>(i - 1) * grid.dxo + lon0;
      grid.std_lat(i, j) = lat;
    }
  }
  // The rotated coordinates are the ones locate_stencil compares against the source grid.
  convert_latlon_lattice(kEarthToRotated, grid.nxo, grid.nyo, grid.std_lon.span(),
                         grid.std_lat.span(), grid.std_rlon.span(), grid.std_rlat.span(),
                         domain.cen_lon, domain.cen_lat);
}

void StandardGridFields::release() {
  stack = Field3{};
  for (auto& field : levels) field = Field3{};
  targets = std::vector<TargetStencil>{};
}

void interpolate_to_standard_grid(const RunConfig& config, const BasicSourceGrid& source,
                                  const StandardGrid& grid, StandardGridFields& out) {
  check_source(source);
  // The margin depends on whether the source is the coarse domain's refined grid.
  const std::int32_t margin = config.switches.coarse_domain ? kBasicRefinedMargin : kBasicMargin;
  // Every point starts undefined, so points outside the window need no further writes.
  out.stack.resize(grid.nxo, grid.nyo, kBasicStackPlanes, kUndefinedValue);
  for (auto& field : out.levels) field.resize(grid.nxo, grid.nyo, kBasicLevelCount, kUndefinedValue);

  // The stencil and weights of every inside target point, found once; then
  // plane by plane, so that each source plane is read while it is in cache.
  const RotatedSourceGrid rotated{source.srlon, source.srlat, source.dxs, source.dys};
  // Cleared because out may hold stencils from an earlier frame.
  out.targets.clear();
  for (int j = 1; j <= grid.nyo; ++j) {
    for (int i = 1; i <= grid.nxo; ++i) {
      const StencilPlace place =
          locate_stencil(grid.std_rlon(i, j), grid.std_rlat(i, j), rotated, margin);
      if (!place.inside) continue;
      // The target's offset comes from std_rlon, whose nxo x nyo layout matches each output plane.
      out.targets.push_back(TargetStencil{grid.std_rlon.index(i, j), place,
                                          lagrange4_weights(place.tx),
                                          lagrange4_weights(place.ty)});
    }
  }
  // Reads out.targets only; each call writes just its own target plane, so concurrent calls do not
  // overlap.
  const auto interpolate_plane = [&out, &source](std::span<const float> from,
                                                 std::span<float> to) {
    for (const TargetStencil& t : out.targets)
      to[t.index] = interpolate_at(from, source.nxs, t.place, t.wx, t.wy);
  };
  // Planes are independent; each thread interpolates whole planes.
  std::vector<std::pair<std::span<const float>, std::span<float>>> planes;
  // The list of plane pairs is built serially so the parallel loop only indexes it.
  for (int p = 1; p <= kBasicStackPlanes; ++p)
    planes.emplace_back(source.stack[static_cast<std::size_t>(p - 1)]->span(), out.stack.level(p));
  for (std::size_t f = 0; f < out.levels.size(); ++f)
    for (int level = 1; level <= kBasicLevelCount; ++level)
      planes.emplace_back(source.levels[f]->level(level), out.levels[f].level(level));
#pragma omp parallel for schedule(dynamic, 1)
  // Dynamic scheduling with one plane per chunk balances planes that finish at different speeds.
  for (std::size_t n = 0; n < planes.size(); ++n)
    interpolate_plane(planes[n].first, planes[n].second);
  clamp_interpolated(out);
}

}  // namespace tevanor
