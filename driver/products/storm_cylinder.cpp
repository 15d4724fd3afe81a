#include "storm_cylinder.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "behind_frame.hpp"
#include "field_checks.hpp"
#include "fixed_format.hpp"
#include "level_product.hpp"
#include "number_text.hpp"
#include "physical_constants.hpp"
#include "plane_record.hpp"
#include "stop.hpp"
#include "storm_centre.hpp"
#include "undefined_value.hpp"

namespace tevanor {

namespace {

// Products with pi are formed in double precision and then rounded to
// single.
constexpr float kThreeHalvesPi = static_cast<float>(1.5 * static_cast<double>(kPi));
constexpr float kTwoPi = static_cast<float>(2.0 * static_cast<double>(kPi));
// Where the rotation angle switches between asin and acos.
constexpr float kBranchSwitch = 0.70710677f;

constexpr std::array<std::int32_t, 11> kAzimuthCounts = {9, 12, 15, 18, 24, 30,
                                                         36, 48, 60, 72, 90};
constexpr float kFewestAzimuths = 9.0f;

// Counts must fit the descriptors' I7 fields (the axes declare count + 1).
constexpr std::int64_t kLargestCount = 9'999'998;

// Vortex tilt tracking: search radius (rotated degrees) and its square, and
// the shift allowed per metre of height, in row spacings.
constexpr float kTiltRadius = 1.5f;
constexpr float kTiltRadiusSquared = 2.25f;
constexpr float kTiltShiftPerMetre = 20.0f;

// Sea mask threshold of the sampled sm plane.
constexpr float kSeaThreshold = 0.99f;

// Offsets beyond this (in grid points) are outside any grid; it keeps the
// conversion to an integer defined.
constexpr float kLargestOffset = 1.0e9f;

constexpr int kSstPlane = 17, kSsqPlane = 18, kRadialPlane = 21, kTangentialPlane = 22;
constexpr int kSeaMaskPlane = 4;

[[noreturn]] void refuse(const std::string& reason) {
  fail_run("tevanor: cannot sample the storm cylinder: " + reason);
}

std::int32_t checked_count(float value, const char* what) {
  if (!std::isfinite(value) || std::fabs(value) > static_cast<float>(kLargestCount))
    refuse(std::string(what) + " " + fixed_text(value, 5) + " is out of range");
  return nint(value);
}

// One value of plane `p` of an nx-wide field, (i, j) 1-based.
struct PlaneView {
  const float* values;
  int nx;
  float operator()(int i, int j) const {
    return values[static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(nx) +
                  static_cast<std::size_t>(i - 1)];
  }
};

PlaneView view(const Field2& f) { return {f.data(), f.nx()}; }
PlaneView view(const Field3& f, int k) { return {f.level(k).data(), f.nx()}; }

// The four A-grid points about a sample point and the point's weights.
struct Stencil {
  int icol = 0, jrow = 0;
  float wx = 0.0f, wy = 0.0f;
};

float bilinear(PlaneView f, const Stencil& s) {
  return s.wx * (s.wy * f(s.icol + 1, s.jrow + 1) + (1.0f - s.wy) * f(s.icol + 1, s.jrow)) +
         (1.0f - s.wx) * (s.wy * f(s.icol, s.jrow + 1) + (1.0f - s.wy) * f(s.icol, s.jrow));
}

bool stencil_defined(PlaneView f, const Stencil& s) {
  return f(s.icol, s.jrow) < kUndefinedValue && f(s.icol + 1, s.jrow) < kUndefinedValue &&
         f(s.icol, s.jrow + 1) < kUndefinedValue && f(s.icol + 1, s.jrow + 1) < kUndefinedValue;
}

// A sample point about one centre: its stencil, whether the stencil lies
// in the usable window, and its grid-relative direction from the centre.
struct SamplePoint {
  bool inside = false;
  Stencil stencil;
  float cos_theta = 0.0f, sin_theta = 0.0f;
};

// Integer part toward minus infinity as written: trunc, less 1 below 0 (so
// an exact negative integer -n gives -n - 1 and a weight of 1).
bool split_offset(float offset, int& cell, float& weight) {
  if (!(std::fabs(offset) < kLargestOffset)) return false;  // NaN included
  cell = static_cast<int>(offset);
  if (offset < 0.0f) cell -= 1;
  weight = offset - static_cast<float>(cell);
  return true;
}

// Angle from grid-relative to earth-relative directions at a centre.
float rotation_angle(float c, float s) {
  const float sigma = s >= 0.0f ? 1.0f : -1.0f;
  if (c > kBranchSwitch) return std::asin(s);
  if (c < -kBranchSwitch)
    return static_cast<float>(static_cast<double>(sigma) * static_cast<double>(kPi) -
                              static_cast<double>(std::asin(s)));
  return sigma * std::acos(c);
}

struct Centre {
  int ic = 0, jc = 0;
  float alpha = 0.0f;
};

class Sampler {
 public:
  Sampler(const CylinderDimensions& dims, const GridGeometry& geometry, const UsableWindow& window)
      : dims_(dims), geometry_(geometry), window_(window) {}

  Centre centre(int ic, int jc) const {
    return {ic, jc, rotation_angle(geometry_.cosa(ic, jc), geometry_.sina(ic, jc))};
  }

  SamplePoint locate(int a, int r, const Centre& c) const {
    SamplePoint p;
    const float theta = kThreeHalvesPi - static_cast<float>(a) * dims_.dtheta - c.alpha;
    p.cos_theta = std::cos(theta);
    p.sin_theta = std::sin(theta);
    const float distance = static_cast<float>(r) * dims_.dr_m;
    Stencil& s = p.stencil;
    int jo = 0;
    if (!split_offset(p.sin_theta * distance / geometry_.dy_m, jo, s.wy)) return p;
    s.jrow = c.jc + jo;
    if (s.jrow < window_.first_j || s.jrow + 1 > window_.last_j) return p;
    const float dxl = 0.5f * ((1.0f - s.wy) * geometry_.row_dx_m(s.jrow) +
                              geometry_.row_dx_m(c.jc) + s.wy * geometry_.row_dx_m(s.jrow + 1));
    int io = 0;
    if (!split_offset(distance * p.cos_theta / dxl, io, s.wx)) return p;
    s.icol = c.ic + io;
    p.inside = s.icol >= window_.first_i && s.icol + 1 <= window_.last_i;
    return p;
  }

 private:
  const CylinderDimensions& dims_;
  const GridGeometry& geometry_;
  const UsableWindow& window_;
};

void radial_tangential(float u, float v, const SamplePoint& p, float& radial, float& tangential) {
  radial = v * p.sin_theta + u * p.cos_theta;
  tangential = v * p.cos_theta - u * p.sin_theta;
}

// ---- inputs -------------------------------------------------------------

// "nx x ny", the shape of a plane.
std::string plane_text(int nx, int ny) { return std::to_string(nx) + " x " + std::to_string(ny); }

void check_inputs(const GridSizes& sizes, const StormFix& fix, const GridGeometry& geometry,
                  const SurfaceStackPlanes& stack, const HeightFields& h) {
  const UsableWindow w = usable_window(sizes);
  if (w.first_i > w.last_i || w.first_j > w.last_j)
    refuse("the A-grid of " + plane_text(sizes.nx, sizes.ny) + " points has no usable window");
  if (fix.storm_i < 1 || fix.storm_i > sizes.nx || fix.storm_j < 1 || fix.storm_j > sizes.ny)
    refuse("the storm fix (" + std::to_string(fix.storm_i) + ", " + std::to_string(fix.storm_j) +
           ") lies outside the A-grid");
  auto check2 = [&sizes](const char* name, const Field2& f) {
    if (f.nx() != sizes.nx || f.ny() != sizes.ny)
      refuse(std::string("field ") + name + " is " + plane_text(f.nx(), f.ny()));
  };
  for (std::size_t p = 0; p < stack.size(); ++p)
    check2(("surface plane " + std::to_string(p + 1)).c_str(), *stack[p]);
  check2("cosa", geometry.cosa);
  check2("sina", geometry.sina);
  if (geometry.dx_m.size() != static_cast<std::size_t>(sizes.ny))
    refuse("the geometry has " + std::to_string(geometry.dx_m.size()) + " row spacings");
  if (!(geometry.dy_m > 0.0f) || !std::isfinite(geometry.dy_m))
    refuse("the row distance dy_m " + fixed_text(geometry.dy_m, 5) + " m is not positive");
  for (const CylinderLevelField& level : kCylinderLevelTable) {
    if (level.height == nullptr) continue;
    const Field3& f = h.*level.height;
    if (f.nx() != sizes.nx || f.ny() != sizes.ny || f.nz() != kHeightLevelCount)
      refuse("height field " + std::string(level.name) + " is " + shape_text(f));
  }
}

// ---- arrays -------------------------------------------------------------

void allocate(CylinderSample& c, const StormFix& fix) {
  const int na = c.dims.n_az + 1, nr = c.dims.n_r + 1;
  c.surface.resize(na, nr, kCylinderSurfacePlanes, kUndefinedValue);
  for (const CylinderLevelField& level : kCylinderLevelTable)
    (c.*level.sample).resize(na, nr, kHeightLevelCount, kUndefinedValue);
  c.ic.fill(fix.storm_i);
  c.jc.fill(fix.storm_j);
}

// ---- vortex tilt tracking ------------------------------------------------

// Points of the tilt search box on each side of its centre.
int tilt_half_width(float spacing, const char* name) {
  const float points = kTiltRadius / spacing;
  if (!(points >= 0.0f && points < kLargestOffset))
    refuse(std::string("the grid spacing ") + name + " " + fixed_text(spacing, 5) +
           " is not positive");
  return static_cast<int>(points) + 1;
}

void track_tilt(const GridSizes& sizes, const DomainAttributes& domain, float dy_m,
                const Field3& vx, CylinderSample& c) {
  const UsableWindow w = usable_window(sizes);
  const int di = tilt_half_width(domain.dx, "DX");
  const int dj = tilt_half_width(domain.dy, "DY");
  int ic0 = c.ic[0], jc0 = c.jc[0];
  float zref = 0.0f;
  for (int k = 1; k <= kHeightLevelCount; ++k) {
    const float height = kHeightLevels[static_cast<std::size_t>(k - 1)];
    const int ilo = std::max(ic0 - di, w.first_i), ihi = std::max(ilo, std::min(ic0 + di, w.last_i));
    const int jlo = std::max(jc0 - dj, w.first_j), jhi = std::max(jlo, std::min(jc0 + dj, w.last_j));
    const PlaneView v = view(vx, k);
    float si = 0.0f, sj = 0.0f, sw = 0.0f;
    for (int j = jlo; j <= jhi; ++j) {
      const float ry = static_cast<float>(j - jc0) * domain.dy;
      for (int i = ilo; i <= ihi; ++i) {
        const float rx = static_cast<float>(i - ic0) * domain.dx;
        if (ry * ry + rx * rx > kTiltRadiusSquared) continue;
        const float value = v(i, j);
        const float weight = value < kUndefinedValue ? std::max(value, 0.0f) : 0.0f;
        si += weight * static_cast<float>(i);
        sj += weight * static_cast<float>(j);
        sw += weight;
      }
    }
    const std::size_t kk = static_cast<std::size_t>(k);
    if (sw == 0.0f) {
      c.ic[kk] = ic0;
      c.jc[kk] = jc0;
      continue;
    }
    const int limit = static_cast<int>((height - zref) * kTiltShiftPerMetre / dy_m);
    const int inew = nint(si / sw), jnew = nint(sj / sw);
    c.ic[kk] = std::max(ic0 - limit, std::min(inew, ic0 + limit));
    c.jc[kk] = std::max(jc0 - limit, std::min(jnew, jc0 + limit));
    if (c.ic[kk] != ic0 || c.jc[kk] != jc0) {
      ic0 = c.ic[kk];
      jc0 = c.jc[kk];
      zref = height;
    }
  }
}

// ---- sampling -----------------------------------------------------------

void sample_surface(int a, int r, const SamplePoint& p, const SurfaceStackPlanes& stack,
                    Field3& surface) {
  const Stencil& s = p.stencil;
  for (int plane = 1; plane <= kCylinderSurfacePlanes; ++plane) {
    if (plane == kSstPlane || plane == kSsqPlane || plane >= kRadialPlane) continue;
    const PlaneView f = view(*stack[static_cast<std::size_t>(plane - 1)]);
    if (stencil_defined(f, s)) surface(a + 1, r + 1, plane) = bilinear(f, s);
  }
  const PlaneView sst = view(*stack[kSstPlane - 1]);
  if (stencil_defined(sst, s)) {
    surface(a + 1, r + 1, kSstPlane) = bilinear(sst, s);
    surface(a + 1, r + 1, kSsqPlane) = bilinear(view(*stack[kSsqPlane - 1]), s);
  }
  const PlaneView u10 = view(*stack[kRadialPlane - 1]);
  const PlaneView v10 = view(*stack[kTangentialPlane - 1]);
  if (stencil_defined(u10, s) && stencil_defined(v10, s))
    radial_tangential(bilinear(u10, s), bilinear(v10, s), p, surface(a + 1, r + 1, kRadialPlane),
                      surface(a + 1, r + 1, kTangentialPlane));
}

// Where a level field stands in the level table.
constexpr std::size_t level_field(std::string_view name) {
  std::size_t n = 0;
  while (kCylinderLevelTable[n].name != name) ++n;
  return n;
}

constexpr std::size_t kPp = level_field("pp"), kQq = level_field("qq"), kTt = level_field("tt"),
                      kUu = level_field("uu"), kVv = level_field("vv"), kWw = level_field("ww"),
                      kUx = level_field("ux"), kVx = level_field("vx"), kMw = level_field("mw");

// One level's planes of the height fields and the sample arrays, in the
// level table's order (the sampled-only mw has no height field), taken once
// for all the level's points.
struct LevelPlanes {
  LevelPlanes(const HeightFields& h, CylinderSample& c, int k) {
    for (std::size_t n = 0; n < kCylinderLevelFields; ++n) {
      const CylinderLevelField& field = kCylinderLevelTable[n];
      if (field.height != nullptr) height[n] = view(h.*field.height, k);
      sample[n] = &(c.*field.sample);
      // One place serves every sample array: they share one shape.
      assert(sample[n]->nx() == sample[0]->nx() && sample[n]->ny() == sample[0]->ny() &&
             sample[n]->nz() == sample[0]->nz());
    }
  }
  std::array<PlaneView, kCylinderLevelFields> height{};
  std::array<Field3*, kCylinderLevelFields> sample{};
};

// The 13 level fields at one point and level k, when pp, ux and vx are
// defined at all four stencil points.
void sample_level(int a, int r, int k, const SamplePoint& p, const LevelPlanes& planes) {
  const Stencil& s = p.stencil;
  if (!stencil_defined(planes.height[kPp], s) || !stencil_defined(planes.height[kUx], s) ||
      !stencil_defined(planes.height[kVx], s))
    return;
  // The point's place, the same in every sample array.
  const std::size_t at = planes.sample[kPp]->index(a + 1, r + 1, k);
  const auto value = [&planes, at](std::size_t n) -> float& { return planes.sample[n]->data()[at]; };
  for (std::size_t n = 0; n < kCylinderLevelFields; ++n)
    if (kCylinderLevelTable[n].scalar) value(n) = bilinear(planes.height[n], s);
  radial_tangential(bilinear(planes.height[kUu], s), bilinear(planes.height[kVv], s), p,
                    value(kUu), value(kVv));
  const float pp = value(kPp), qq = value(kQq), tt = value(kTt);
  value(kMw) = value(kWw) * pp * 100.0f / ((qq * kVirtualFactor + 1.0f) * kDryGasConstant * tt);
}

void note_exit(int k, CylinderExit& exit_state) {
  exit_state.flag = true;
  if (exit_state.level == 0 || exit_state.level > k) exit_state.level = k;
}

using Centres = std::array<Centre, kHeightLevelCount + 1>;

// No level: the points of a ring all stayed inside.
constexpr int kNoExit = kHeightLevelCount + 1;

// Whether two centres are one point (its angle follows from the point), so
// that every sample point is located about them alike.
bool same_centre(const Centre& a, const Centre& b) { return a.ic == b.ic && a.jc == b.jc; }

// Every point of rings 1..n_r, azimuths 1..n_az: the surface planes about
// the fix, then the heights level by level. A point leaves the sampling at
// the first level at which it lies outside; without tilt tracking every
// level uses the surface position, and a point outside there ends at level
// 1. With it, the points are located again about each level's centre, or
// kept where they are when the level's centre is the one they were last
// located about (the same centre puts them in the same place). Each point
// writes only its own values, so the threads take whole rings of a level;
// going level by level, each level reads only its own planes of the height
// fields. The lowest level at which a point left is the smallest over the
// points, whatever order they finish in and whichever worker took them.
void sample_points(bool tilt, const Sampler& sampler, const Centres& centres,
                   const SurfaceStackPlanes& stack, const HeightFields& h, CylinderSample& c,
                   CylinderExit& exit_state) {
  const int n_az = c.dims.n_az, n_r = c.dims.n_r;
  const auto point = [n_az](int a, int r) {
    return static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(n_az) +
           static_cast<std::size_t>(a - 1);
  };
  // Every point's position about the centre it was last located about, and
  // whether it is still inside.
  const std::size_t points = static_cast<std::size_t>(n_az) * static_cast<std::size_t>(n_r);
  std::vector<SamplePoint> located(points);
  std::vector<char> inside(points);
  // The lowest exit each worker met.
  std::vector<int> lowest_exits(static_cast<std::size_t>(frame_loop_workers()), kNoExit);
  const auto rings = static_cast<std::size_t>(n_r);
  run_frame_items(rings, 1, [&](std::size_t ring, int worker) {
    const int r = static_cast<int>(ring) + 1;
    for (int a = 1; a <= n_az; ++a) {
      const SamplePoint p = sampler.locate(a, r, centres[0]);
      located[point(a, r)] = p;
      inside[point(a, r)] = p.inside;
      if (p.inside)
        sample_surface(a, r, p, stack, c.surface);
      else
        lowest_exits[static_cast<std::size_t>(worker)] = 1;
    }
  });
  Centre located_about = centres[0];
  for (int k = 1; k <= kHeightLevelCount; ++k) {
    const LevelPlanes planes(h, c, k);
    const Centre& centre = centres[static_cast<std::size_t>(k)];
    const bool relocate = tilt && !same_centre(centre, located_about);
    if (relocate) located_about = centre;
    run_frame_items(rings, 1, [&](std::size_t ring, int worker) {
      const int r = static_cast<int>(ring) + 1;
      for (int a = 1; a <= n_az; ++a) {
        const std::size_t n = point(a, r);
        if (!inside[n]) continue;
        if (relocate) {
          located[n] = sampler.locate(a, r, centre);
          if (!located[n].inside) {
            inside[n] = false;
            int& lowest = lowest_exits[static_cast<std::size_t>(worker)];
            lowest = std::min(lowest, k);
            continue;
          }
        }
        sample_level(a, r, k, located[n], planes);
      }
    });
  }
  const int lowest_exit = *std::min_element(lowest_exits.begin(), lowest_exits.end());
  if (lowest_exit != kNoExit) note_exit(lowest_exit, exit_state);
}

// ---- completion ---------------------------------------------------------

// Azimuth 0 repeats azimuth n_az on every ring of every plane.
void close_azimuths(Field3& f, int n_az) {
  for (int plane = 1; plane <= f.nz(); ++plane)
    for (int ri = 1; ri <= f.ny(); ++ri) f(1, ri, plane) = f(n_az + 1, ri, plane);
}

void set_ring0(Field3& f, int plane, float value) {
  for (int ai = 1; ai <= f.nx(); ++ai) f(ai, 1, plane) = value;
}

void complete_surface(const StormFix& fix, const SurfaceStackPlanes& stack, CylinderSample& c) {
  close_azimuths(c.surface, c.dims.n_az);
  for (int plane = 1; plane < kRadialPlane; ++plane)
    set_ring0(c.surface, plane, (*stack[static_cast<std::size_t>(plane - 1)])(fix.storm_i, fix.storm_j));
  for (int ri = 1; ri <= c.surface.ny(); ++ri)
    for (int ai = 1; ai <= c.surface.nx(); ++ai) {
      float& sm = c.surface(ai, ri, kSeaMaskPlane);
      if (sm < kUndefinedValue) sm = sm >= kSeaThreshold ? 1.0f : 0.0f;
    }
}

void complete_levels(const HeightFields& h, CylinderSample& c) {
  for (const CylinderLevelField& level : kCylinderLevelTable)
    close_azimuths(c.*level.sample, c.dims.n_az);
  for (int k = 1; k <= kHeightLevelCount; ++k) {
    const std::size_t kk = static_cast<std::size_t>(k);
    for (const CylinderLevelField& level : kCylinderLevelTable)
      if (level.scalar)
        set_ring0(c.*level.sample, k, (h.*level.height)(c.ic[kk], c.jc[kk], k));
  }
}

}  // namespace

std::int32_t automatic_azimuth_count(std::int32_t n_r) {
  float m = static_cast<float>(static_cast<double>(n_r) * static_cast<double>(kPi));
  if (m < kFewestAzimuths) m = kFewestAzimuths;
  const int e = static_cast<int>(std::log(m / kFewestAzimuths) / std::log(10.0f));
  std::int64_t power = 1;
  for (int n = 0; n < e; ++n) power *= 10;
  const float x = m / static_cast<float>(power);
  std::size_t t = 0;
  while (t + 1 < kAzimuthCounts.size() && static_cast<float>(kAzimuthCounts[t + 1]) <= x) ++t;
  const std::int64_t n_az = power * kAzimuthCounts[t];
  if (n_az > kLargestCount) refuse("the automatic azimuth count " + std::to_string(n_az) + " is too large");
  return static_cast<std::int32_t>(n_az);
}

float automatic_ring_spacing(float dy) {
  return static_cast<float>(checked_count(dy * 100.0f, "DY * 100"));
}

CylinderDimensions cylinder_dimensions(const RunSettings& settings, float dy) {
  CylinderDimensions d;
  d.cyl_dr = settings.cyl_dr;
  if (d.cyl_dr == 0.0f) d.cyl_dr = automatic_ring_spacing(dy);
  if (!(d.cyl_dr > 0.0f) || !std::isfinite(d.cyl_dr))
    refuse("the ring spacing cyl_dr " + fixed_text(d.cyl_dr, 5) + " km is not positive");
  d.n_r = checked_count(settings.cyl_radius / d.cyl_dr, "the ring count cyl_radius / cyl_dr");
  if (d.n_r < 0) refuse("the ring count " + std::to_string(d.n_r) + " is negative");
  d.dr_m = d.cyl_dr * 1000.0f;
  if (!std::isfinite(d.dr_m)) refuse("the ring spacing in metres is not finite");
  if (settings.cyl_dazimuth > 0.0f)
    d.n_az = checked_count(360.0f / settings.cyl_dazimuth, "the azimuth count 360 / cyl_dazimuth");
  else
    d.n_az = automatic_azimuth_count(d.n_r);
  if (d.n_az < 1)
    refuse("cyl_dazimuth " + fixed_text(settings.cyl_dazimuth, 5) + " gives no azimuth");
  // A record holds one (n_az + 1) x (n_r + 1) plane.
  if (!plane_fits_record(std::int64_t{d.n_az} + 1, std::int64_t{d.n_r} + 1))
    refuse("a plane of " + std::to_string(d.n_az + 1) + " x " + std::to_string(d.n_r + 1) +
           " points does not fit one record");
  d.dtheta = kTwoPi / static_cast<float>(d.n_az);
  return d;
}

std::array<const Field3*, kCylinderLevelFields> cylinder_level_fields(const CylinderSample& c) {
  std::array<const Field3*, kCylinderLevelFields> fields{};
  for (std::size_t n = 0; n < fields.size(); ++n) fields[n] = &(c.*kCylinderLevelTable[n].sample);
  return fields;
}

void prepare_storm_cylinder(const RunConfig& config, const DomainAttributes& domain,
                            const StormFix& fix, CylinderSample& cylinder) {
  cylinder.dims = cylinder_dimensions(config.settings, domain.dy);
  allocate(cylinder, fix);
  cylinder.prepared = true;
}

void sample_storm_cylinder(const RunConfig& config, const GridSizes& sizes,
                           const DomainAttributes& domain, const StormFix& fix,
                           const GridGeometry& geometry, const AGridFields& fields,
                           const HeightFields& heights, CylinderSample& cylinder,
                           CylinderExit& exit_state) {
  const SurfaceStackPlanes stack = surface_stack_planes(fields, geometry);
  check_inputs(sizes, fix, geometry, stack, heights);
  if (!cylinder.prepared) prepare_storm_cylinder(config, domain, fix, cylinder);
  cylinder.prepared = false;
  const bool tilt = config.switches.track_tilt;
  if (tilt) track_tilt(sizes, domain, geometry.dy_m, heights.vx, cylinder);

  const UsableWindow window = usable_window(sizes);
  const Sampler sampler(cylinder.dims, geometry, window);
  Centres centres;
  for (std::size_t k = 0; k < centres.size(); ++k)
    centres[k] = k == 0 || tilt ? sampler.centre(cylinder.ic[k], cylinder.jc[k]) : centres[0];
  sample_points(tilt, sampler, centres, stack, heights, cylinder, exit_state);
  complete_surface(fix, stack, cylinder);
  complete_levels(heights, cylinder);
}

}  // namespace tevanor
