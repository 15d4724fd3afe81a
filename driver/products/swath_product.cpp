/*
 * Writes one frame of the swath product: p0, prc and the earth-relative 10 m winds on a lat-lon
 * grid centred on the domain centre (cen_lon, cen_lat) with the domain's spacing dx and dy. The
 * swath grid is first filled with the undefined value. The domain's earth extent then sets a box
 * of lattice points, which is converted to rotated coordinates. Each box point that lands on the
 * swath grid and inside the A-grid's window is interpolated there with four-point Lagrange
 * weights. The four planes and the descriptor are written and both files closed each frame;
 * SwathState carries the arrays from frame to frame.
 */
#include "swath_product.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "descriptor.hpp"
#include "earth_relative_wind.hpp"
#include "fixed_format.hpp"
#include "grid_axes.hpp"
#include "horizontal_interp.hpp"
#include "message_streams.hpp"
#include "plane_record.hpp"
#include "stop.hpp"
#include "undefined_value.hpp"

namespace tevanor {

namespace {

// The data file and title go into the descriptor; kWhat names the product in diagnostics.
constexpr std::string_view kDataFile = "swath_std.dat";
constexpr std::string_view kTitle = "Moving nest data on standard latlon grid";
constexpr std::string_view kWhat = "swath product";

constexpr float kLargest = std::numeric_limits<float>::max();

// Margin of the A-grid's interpolation window.
constexpr std::int32_t kSwathMargin = 1;

// Besides the size check, nx and ny of at least 1 make the edge columns and rows read in
// find_domain_box valid indices.
void check_inputs(const GridSizes& sizes, const AGridFields& f, const GridGeometry& g) {
  auto fits = [&sizes](const Field2& a) { return a.nx() == sizes.nx && a.ny() == sizes.ny; };
  const bool sound = sizes.nx >= 1 && sizes.ny >= 1 && fits(f.p0) && fits(f.prc) &&
                     fits(f.u10) && fits(f.v10) && fits(g.rlon) && fits(g.rlat) &&
                     fits(g.xx) && fits(g.yy) && fits(g.cosa) && fits(g.sina);
  if (!sound)
    fail_run("tevanor: " + std::string(kWhat) + ": the A-grid fields or coordinates are not " +
             std::to_string(sizes.nx) + " x " + std::to_string(sizes.ny) + " points");
}

// Step 1: the swath grid and its four fields, preset to the undefined value.
void size_swath_grid(const RunSettings& s, const DomainAttributes& domain, SwathState& st) {
  check_grid_spacing(domain.dx, "swath product x");
  check_grid_spacing(domain.dy, "swath product y");
  // The swath width in grid spacings sets nx_sw, and ny_sw follows from nx_sw times aspect_ratio.
  st.nx_sw = odd_grid_size(s.box_width_d1 / domain.dx);
  st.ny_sw = odd_grid_size(static_cast<float>(st.nx_sw) * s.aspect_ratio);
  check_plane_points(st.nx_sw, st.ny_sw, "swath grid");
  // Refilled every frame so swath points the box does not reach are undefined rather than left
  // from the previous frame.
  for (Field2* f : {&st.p0, &st.prc, &st.u10, &st.v10}) {
    resize_if_needed(*f, st.nx_sw, st.ny_sw);
    f->fill(kUndefinedValue);
  }
}

// Step 2: the domain's earth extent. Minimum searches start at the largest
// single-precision number, maximum searches at the most negative one.
// False when the extent is not finite.
bool find_domain_box(const GridSizes& sizes, const GridGeometry& g, SwathState& st) {
  st.west = kLargest;
  st.east = -kLargest;
  st.south = kLargest;
  st.north = -kLargest;
  // Only the boundary is searched: west along column 1, east along column nx, south along row 1
  // and north along row ny.
  for (int j = 1; j <= sizes.ny; ++j) {
    if (g.xx(1, j) < st.west) st.west = g.xx(1, j);
    if (g.xx(sizes.nx, j) > st.east) st.east = g.xx(sizes.nx, j);
  }
  for (int i = 1; i <= sizes.nx; ++i) {
    if (g.yy(i, 1) < st.south) st.south = g.yy(i, 1);
    if (g.yy(i, sizes.ny) > st.north) st.north = g.yy(i, sizes.ny);
  }
  // The differences are checked too, since two finite edges can still give an infinite width.
  return std::isfinite(st.west) && std::isfinite(st.east) && std::isfinite(st.south) &&
         std::isfinite(st.north) && std::isfinite(st.east - st.west) &&
         std::isfinite(st.north - st.south);
}

// A quotient within kLargestRounded can be rounded to a whole number without leaving the 32-bit
// range.
bool within_quotients(float q) { return std::isfinite(q) && std::fabs(q) <= kLargestRounded; }

// Whether the box's sizes and its shifts on the swath lattice can be
// formed: quotients that fit 32 bits and a plane that fits one record.
bool box_fits(const DomainAttributes& domain, const SwathState& st) {
  const float qx = (st.east - st.west) / domain.dx, qy = (st.north - st.south) / domain.dy;
  if (!within_quotients(qx) || !within_quotients(qy)) return false;
  // Counts are kept in 64 bits so an oversized plane is refused by plane_fits_record rather than
  // wrapping.
  const std::int64_t nx = odd_grid_size(qx), ny = odd_grid_size(qy);
  if (!plane_fits_record(nx, ny)) return false;
  // These quotients are the ones place_box_grid and shift_box_grid form, so a box that passes here
  // can be placed and shifted.
  const float cx = (st.east + st.west) * 0.5f, cy = (st.north + st.south) * 0.5f;
  return within_quotients((cx - domain.cen_lon) / domain.dx) &&
         within_quotients((cy - domain.cen_lat) / domain.dy) &&
         within_quotients(static_cast<float>(nx) + (cx - domain.cen_lon) / domain.dx) &&
         within_quotients(static_cast<float>(ny) + (cy - domain.cen_lat) / domain.dy);
}

// Step 3: the box grid on the swath lattice, in earth and rotated
// coordinates.
void place_box_grid(const DomainAttributes& domain, SwathState& st) {
  st.nx_box = odd_grid_size((st.east - st.west) / domain.dx);
  st.ny_box = odd_grid_size((st.north - st.south) / domain.dy);
  check_plane_points(st.nx_box, st.ny_box, "swath product domain box");
  // lon0 and lat0 are the box's first point; passing the domain centre ties them to the swath
  // lattice, which shift_box_grid relies on when it rounds their offset to whole spacings.
  st.lon0 = snapped_grid_origin(st.nx_box, domain.dx, (st.east + st.west) * 0.5f, domain.cen_lon);
  st.lat0 = snapped_grid_origin(st.ny_box, domain.dy, (st.north + st.south) * 0.5f,
                                domain.cen_lat);
  for (Field2* f : {&st.box_lon, &st.box_lat, &st.box_rlon, &st.box_rlat})
    resize_if_needed(*f, st.nx_box, st.ny_box);
#pragma omp parallel for schedule(static)
  // Each row writes only its own points, so rows split freely across threads.
  for (int j = 1; j <= st.ny_box; ++j) {
    const float lat = static_cast<float>(j - 1) * domain.dy + st.lat0;
    for (int i = 1; i <= st.nx_box; ++i) {
      st.box_lon(i, j) = static_cast<float>(i - 1) * domain.dx + st.lon0;
      st.box_lat(i, j) = lat;
    }
  }
  // locate_stencil searches the A-grid in rotated coordinates, so each box point needs its rotated
  // longitude and latitude.
  convert_latlon_lattice(kEarthToRotated, st.nx_box, st.ny_box, st.box_lon.span(),
                         st.box_lat.span(), st.box_rlon.span(), st.box_rlat.span(),
                         domain.cen_lon, domain.cen_lat);
}

// Step 5: box point (i, j) is swath point (i + i_shift, j + j_shift).
void shift_box_grid(const DomainAttributes& domain, SwathState& st) {
  // (nx_sw - 1) / 2 is the offset of the centre column. Example: with nx_sw = 101 the offset is
  // 50, and a lon0 20 spacings west of cen_lon gives i_shift = -20 + 50 = 30, so box point 1
  // becomes swath point 31, matching x0 = cen_lon - 50 dx in the descriptor.
  st.i_shift = static_cast<std::int64_t>(nint((st.lon0 - domain.cen_lon) / domain.dx)) +
               (st.nx_sw - 1) / 2;
  st.j_shift = static_cast<std::int64_t>(nint((st.lat0 - domain.cen_lat) / domain.dy)) +
               (st.ny_sw - 1) / 2;
}

// Step 6: every box point on the swath grid and inside the A-grid's window.
void interpolate_box_points(const GridSizes& sizes, const DomainAttributes& domain,
                            const AGridFields& f, const GridGeometry& g, SwathState& st) {
  const RotatedSourceGrid agrid{&g.rlon, &g.rlat, domain.dx, domain.dy};
  const std::array<const Field2*, kSwathRecordCount> source = {&f.p0, &f.prc, &g.u10e, &g.v10e};
  const std::array<Field2*, kSwathRecordCount> target = {&st.p0, &st.prc, &st.u10, &st.v10};
  // Box row j fills swath row j + j_shift alone, so rows go to the threads.
#pragma omp parallel for schedule(static)
  for (int j = 1; j <= st.ny_box; ++j) {
    const std::int64_t jj = j + st.j_shift;
    // Box rows outside the swath grid are skipped, and box columns likewise below.
    if (jj < 1 || jj > st.ny_sw) continue;
    for (int i = 1; i <= st.nx_box; ++i) {
      const std::int64_t ii = i + st.i_shift;
      if (ii < 1 || ii > st.nx_sw) continue;
      const StencilPlace place =
          locate_stencil(st.box_rlon(i, j), st.box_rlat(i, j), agrid, kSwathMargin);
      // Points whose stencil leaves the margin-1 window keep the undefined value.
      if (!place.inside) continue;
      const Weights4 wx = lagrange4_weights(place.tx);
      const Weights4 wy = lagrange4_weights(place.ty);
      // One stencil and one pair of weight sets serve all four fields.
      for (std::size_t n = 0; n < source.size(); ++n)
        (*target[n])(static_cast<int>(ii), static_cast<int>(jj)) =
            interpolate_at(source[n]->span(), sizes.nx, place, wx, wy);
    }
  }
}

}  // namespace

DescriptorContent swath_descriptor(const RunConfig& config, const DomainAttributes& domain,
                                   std::int32_t nx_sw, std::int32_t ny_sw) {
  // The origin sits (n - 1) / 2 spacings below the centre, so the middle point of the axis falls
  // on cen_lon or cen_lat.
  const float x0 = static_cast<float>(1 - nx_sw) * 0.5f * domain.dx + domain.cen_lon;
  const float y0 = static_cast<float>(1 - ny_sw) * 0.5f * domain.dy + domain.cen_lat;
  DescriptorContent c;
  c.data_file = kDataFile;
  c.title = kTitle;
  c.x = linear_axis(nx_sw, x0, domain.dx);
  c.y = linear_axis(ny_sw, y0, domain.dy);
  c.z = index_axis(1);
  c.tdef_count = config.settings.tdef_count;
  // The prc label follows accumulate_precip, since prc then holds accumulation rather than a rate.
  c.variables = {
      {"p0", 0, "mean sea-level pressure (mb)"},
      {"prc", 0,
       config.switches.accumulate_precip ? "accumulated precipitation (mm)"
                                         : "precipitation rate (mm/hr)"},
      {"u10", 0, "10m zonal wind comp (m/s)"},
      {"v10", 0, "10m meridional wind (m/s)"},
  };
  return c;
}

SwathProductFiles swath_product_files(OutputFileSet& set) {
  return {set.file(OutputFileId::SwathStdDat), set.file(OutputFileId::SwathStdCtl)};
}

void write_swath_product(const RunConfig& config, const GridSizes& sizes,
                         const DomainAttributes& domain, const AGridFields& fields,
                         GridGeometry& geometry, SwathState& state, SwathProductFiles files) {
  // Sizing precedes the descriptor, which needs nx_sw and ny_sw, and the descriptor is checked
  // before any data is written.
  check_inputs(sizes, fields, geometry);
  size_swath_grid(config.settings, domain, state);
  const DescriptorContent descriptor = swath_descriptor(config, domain, state.nx_sw, state.ny_sw);
  check_descriptor(descriptor, files.descriptor.name());
  // Fills geometry.u10e and v10e, which interpolate_box_points reads as its wind sources, so it
  // must come first.
  fill_earth_relative_wind10(fields, geometry);
  // A box that cannot be placed in this frame leaves its records undefined.
  if (find_domain_box(sizes, geometry, state) && box_fits(domain, state)) {
    place_box_grid(domain, state);
    shift_box_grid(domain, state);
    interpolate_box_points(sizes, domain, fields, geometry, state);
  } else {
    error_stream() << "tevanor: warning: " << kWhat << ": the domain's earth coordinates give "
                   << "no box on the swath grid in this frame: its records of the frame are "
                   << "the undefined value\n";
  }

  // All four records are written even when no box was placed, in the same order as the
  // descriptor's variables.
  for (const Field2* f : {&state.p0, &state.prc, &state.u10, &state.v10})
    append_plane_record(files.data, f->span(), state.nx_sw, state.ny_sw);
  write_descriptor(files.descriptor, descriptor);
  files.descriptor.close();
  files.data.close();
}

}  // namespace tevanor
