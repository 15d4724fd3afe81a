/*
 * Builds the basic product's standard latlon grid and interpolates the basic source grid onto it.
 * build_standard_grid fixes the spacing and the odd point counts, then places the grid about the
 * domain centre or the storm fix, falling back to CEN_LON, CEN_LAT with placed false.
 * place_standard_grid fills the earth coordinates and, unless asked for Earth alone, the rotated
 * ones, which interpolate_to_standard_grid reads. The interpolation checks the source, presets
 * every output point to the undefined value, finds the stencils once, interpolates all planes in
 * parallel and then clamps.
 */
#include "standard_grid.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "grid_axes.hpp"
#include "message_streams.hpp"
#include "stop.hpp"
#include "undefined_value.hpp"

namespace tevanor {

namespace {

// Stack plane p (1-based) goes to slot p - 1, so clamp_basic_planes sees the stack in stack order
// alongside the level fields.
void clamp_interpolated(StandardGridFields& out) {
  std::array<std::span<float>, kBasicStackPlanes> stack;
  for (int p = 1; p <= kBasicStackPlanes; ++p)
    stack[static_cast<std::size_t>(p - 1)] = out.stack.level(p);
  clamp_basic_planes(stack, out.levels);
}

void check_source(const BasicSourceGrid& s) {
  auto plane_fits = [&s](const Field2* f) {
    return f != nullptr && f->nx() == s.nxs && f->ny() == s.nys;
  };
  // The && chain stops at the first null or mis-shaped plane; every stack plane and every level
  // field must be nxs x nys, and the level fields kBasicLevelCount deep. Any failure ends the run
  // with a single message.
  bool sound = s.nxs >= 1 && s.nys >= 1 && plane_fits(s.srlon) && plane_fits(s.srlat);
  for (const Field2* p : s.stack) sound = sound && plane_fits(p);
  for (const Field3* f : s.levels)
    sound = sound && f != nullptr && f->nx() == s.nxs && f->ny() == s.nys &&
            f->nz() == kBasicLevelCount;
  if (!sound)
    fail_run("tevanor: cannot interpolate to the standard latlon grid: the source grid of " +
             points_text(s.nxs, s.nys) + " is incomplete");
}

// Corner coordinates the descriptors' F11.5 fields can hold, degrees.
constexpr float kLargestCorner = 9999.0f;

// The snapped origin about `centre`, when it can be formed and the grid's
// corners stay finite and within the descriptors' fields.
bool placement_about(float centre, float origin, float d, std::int32_t n, float& first) {
  // q is the centre's distance from the origin in grid spacings; a non-finite q, or one beyond
  // kLargestRounded, cannot be snapped, so placement is refused.
  const float q = (centre - origin) / d;
  if (!std::isfinite(q) || std::fabs(q) > kLargestRounded) return false;
  first = snapped_grid_origin(n, d, centre, origin);
  // The far corner: n 201, d 0.05 and first -5 give last 5.
  const float last = static_cast<float>(n - 1) * d + first;
  // Both corners must fit the descriptors' F11.5 fields, at most 9999 degrees in magnitude.
  return std::fabs(first) <= kLargestCorner && std::fabs(last) <= kLargestCorner;
}

}  // namespace

void place_standard_grid(StandardGrid& grid, const DomainAttributes& domain, float lon0,
                         float lat0, GridCoordinates coordinates) {
  grid.std_lon.resize(grid.nxo, grid.nyo);
  grid.std_lat.resize(grid.nxo, grid.nyo);
  for (int j = 1; j <= grid.nyo; ++j) {
    // Row j lies (j - 1) spacings from lat0, so row 1 is lat0.
    const float lat = static_cast<float>(j - 1) * grid.dyo + lat0;
    for (int i = 1; i <= grid.nxo; ++i) {
      grid.std_lon(i, j) = static_cast<float>(i - 1) * grid.dxo + lon0;
      grid.std_lat(i, j) = lat;
    }
  }
  // An Earth-only grid leaves std_rlon and std_rlat as they were, so it serves the descriptors but
  // not the interpolation.
  if (coordinates == GridCoordinates::Earth) return;
  grid.std_rlon.resize(grid.nxo, grid.nyo);
  grid.std_rlat.resize(grid.nxo, grid.nyo);
  // Each point is converted to rotated coordinates about the domain's CEN_LON, CEN_LAT.
  convert_latlon_lattice(kEarthToRotated, grid.nxo, grid.nyo, grid.std_lon.span(),
                         grid.std_lat.span(), grid.std_rlon.span(), grid.std_rlat.span(),
                         domain.cen_lon, domain.cen_lat);
}

void place_standard_grid_on_origin(StandardGrid& grid, const DomainAttributes& domain,
                                   GridCoordinates coordinates) {
  // Centre and origin are both CEN_LON (or CEN_LAT), so the grid is snapped about the rotated
  // origin itself.
  place_standard_grid(grid, domain,
                      snapped_grid_origin(grid.nxo, grid.dxo, domain.cen_lon, domain.cen_lon),
                      snapped_grid_origin(grid.nyo, grid.dyo, domain.cen_lat, domain.cen_lat),
                      coordinates);
}

void build_standard_grid(const RunConfig& config, const GridSizes& sizes,
                         const DomainAttributes& domain, const GridGeometry& geometry,
                         const StormFix& fix, float dxs, StandardGrid& grid) {
  constexpr std::string_view kWhat = "basic product standard latlon grid";
  const RunSettings& s = config.settings;
  const float width = s.domain_id == 1 ? s.box_width_d1 : s.box_width;
  float d = dxs;
  // A grid_spacing of zero or less falls back to the source grid's x spacing dxs.
  if (s.grid_spacing > 0.0f) d = s.grid_spacing;
  check_grid_spacing(d, kWhat);
  grid.dxo = d;
  grid.dyo = d;
  grid.nxo = odd_grid_size(width / d);
  // nyo follows from nxo and the aspect ratio, not from the width, and both counts come out odd.
  grid.nyo = odd_grid_size(static_cast<float>(grid.nxo) * s.aspect_ratio);
  check_plane_points(grid.nxo, grid.nyo, kWhat);

  // Integer midpoints: nx 100 gives 50, nx 101 gives 51.
  std::int32_t ic = (sizes.nx + 1) / 2, jc = (sizes.ny + 1) / 2;
  if (s.center_on_storm == 1) {
    ic = fix.storm_i;
    jc = fix.storm_j;
  }
  float lon0 = 0.0f, lat0 = 0.0f;
  // The range checks come first, so xx and yy are read only inside their shape; lon0 and lat0 are
  // used only when both placements succeed.
  grid.placed = ic >= 1 && ic <= geometry.xx.nx() && jc >= 1 && jc <= geometry.xx.ny() &&
                placement_about(geometry.xx(ic, jc), domain.cen_lon, grid.dxo, grid.nxo, lon0) &&
                placement_about(geometry.yy(ic, jc), domain.cen_lat, grid.dyo, grid.nyo, lat0);
  if (grid.placed) {
    place_standard_grid(grid, domain, lon0, lat0);
    return;
  }
  error_stream() << "tevanor: warning: " << kWhat << ": no grid can be placed about point ("
                 << ic << ", " << jc << ") in this frame: its records of the frame are the "
                 << "undefined value, on the grid about CEN_LON, CEN_LAT\n";
  // With placed false, the interpolation locates no targets and every record of the frame keeps
  // the undefined value.
  place_standard_grid_on_origin(grid, domain);
}

void interpolate_to_standard_grid(const RunConfig& config, const BasicSourceGrid& source,
                                  const StandardGrid& grid, StandardGridFields& out) {
  check_source(source);
  // 12 refined points are the same 4 A-grid points on the threefold grid.
  const std::int32_t margin = config.switches.coarse_domain ? kBasicRefinedMargin : kBasicMargin;
  // The preset leaves the undefined value at every point the loops below do not reach.
  out.stack.resize(grid.nxo, grid.nyo, kBasicStackPlanes, kUndefinedValue);
  for (auto& field : out.levels) field.resize(grid.nxo, grid.nyo, kBasicLevelCount, kUndefinedValue);

  // The stencil and weights of every inside target point, found once; then
  // plane by plane, so that each source plane is read while it is in cache.
  const RotatedSourceGrid rotated{source.srlon, source.srlat, source.dxs, source.dys};
  // Cleared so that a reused out keeps no stencils from an earlier frame.
  out.targets.clear();
  // The row bound is 0 for an unplaced grid, so no target is located.
  for (int j = 1; j <= (grid.placed ? grid.nyo : 0); ++j) {
    for (int i = 1; i <= grid.nxo; ++i) {
      const StencilPlace place =
          locate_stencil(grid.std_rlon(i, j), grid.std_rlat(i, j), rotated, margin);
      if (!place.inside) continue;
      // The plane offset is the same in every output plane, since each is nxo x nyo.
      out.targets.push_back(TargetStencil{grid.std_rlon.index(i, j), place,
                                          lagrange4_weights(place.tx),
                                          lagrange4_weights(place.ty)});
    }
  }
  const auto interpolate_plane = [&out, &source](std::span<const float> from,
                                                 std::span<float> to) {
    for (const TargetStencil& t : out.targets)
      to[t.index] = interpolate_at(from, source.nxs, t.place, t.wx, t.wy);
  };
  // Planes are independent; each thread interpolates whole planes.
  std::vector<std::pair<std::span<const float>, std::span<float>>> planes;
  // 24 stack planes, then each level field's 20 levels: 224 source and target pairs in all.
  for (int p = 1; p <= kBasicStackPlanes; ++p)
    planes.emplace_back(source.stack[static_cast<std::size_t>(p - 1)]->span(), out.stack.level(p));
  for (std::size_t f = 0; f < out.levels.size(); ++f)
    for (int level = 1; level <= kBasicLevelCount; ++level)
      planes.emplace_back(source.levels[f]->level(level), out.levels[f].level(level));
#pragma omp parallel for schedule(dynamic, 1)
  // Each pair writes its own target plane, so threads never share output; dynamic scheduling hands
  // out one plane at a time.
  for (std::size_t n = 0; n < planes.size(); ++n)
    interpolate_plane(planes[n].first, planes[n].second);
  // Clamping comes after every plane is done, since td is bounded by tt and td2 by t02 from other
  // planes.
  clamp_interpolated(out);
}

}  // namespace tevanor
