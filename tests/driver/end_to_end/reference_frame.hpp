// An independent model of one history frame as tevanor sees it: the
// history file read with the netCDF library, every field put on the
// A-grid point by point by the placement rules of the E-grid, the rotated
// grid geometry, the derived thermodynamic fields and the surface layer,
// each written from the formulas of the processing chain and sharing no
// code with the program. Arithmetic is single precision in the written
// order; the library functions are the single-precision ones (expf, logf,
// powf, sinf, ...), the coordinate conversion is in double precision.
//
// Header-only; used by the end-to-end value checks.
#pragma once

#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tevanor::test::e2e {

// Marker for points without a value: sst and ssq where sm is below 1, and the surface-layer fields
// on the four-point rim unless keep_rim is set.
inline constexpr float kUndef = 1.0e25f;

// Nearest integer, halves away from zero.
inline int nint(float x) { return static_cast<int>(std::lround(x)); }

// A single-precision array, 1-based, x fastest, then y, then level.
class Field {
 public:
  // A default Field has every size zero, so any index fails the check in at() and throws; a field
  // whose step the switches skip (z0m, t10, gh, ...) stays that way.
  Field() = default;
  // Every element starts at fill; the count is multiplied in std::size_t, so the product is not
  // formed in int.
  Field(int nx, int ny, int nl = 1, float fill = 0.0f)
      : nx_(nx), ny_(ny), nl_(nl), v_(static_cast<std::size_t>(nx) * ny * nl, fill) {}
  int nx() const { return nx_; }
  int ny() const { return ny_; }
  int nl() const { return nl_; }
  // k defaults to 1 so two-dimensional fields take (i, j); both overloads go through at() and then
  // vector::at.
  float& operator()(int i, int j, int k = 1) { return v_.at(at(i, j, k)); }
  float operator()(int i, int j, int k = 1) const { return v_.at(at(i, j, k)); }

 private:
  // Out-of-range indices, 0 included, throw std::out_of_range. Offset = (i−1) + nx·((j−1) +
  // ny·(k−1)); with nx 3 and ny 2 the point (2, 2, 2) is 1 + 3·(1 + 2·1) = 10 of 12.
  std::size_t at(int i, int j, int k) const {
    if (i < 1 || i > nx_ || j < 1 || j > ny_ || k < 1 || k > nl_)
      throw std::out_of_range("reference field index");
    return static_cast<std::size_t>(i - 1) +
           static_cast<std::size_t>(nx_) * (static_cast<std::size_t>(j - 1) +
                                             static_cast<std::size_t>(ny_) * (k - 1));
  }
  int nx_ = 0, ny_ = 0, nl_ = 0;
  std::vector<float> v_;
};

// The history file: domain attributes and every frame's variables.
class History {
 public:
  // Reads every variable, or only those named in `only` when it is not empty.
  explicit History(const std::filesystem::path& path, std::vector<std::string> only = {})
      : only_(std::move(only)) {
    // A file that nc_open rejects throws; a missing global attribute throws with the attribute's
    // name as its message.
    int nc = 0;
    if (nc_open(path.c_str(), NC_NOWRITE, &nc) != NC_NOERR)
      throw std::runtime_error("cannot open " + path.string());
    ix = global_int(nc, "WEST-EAST_GRID_DIMENSION");
    jy = global_int(nc, "SOUTH-NORTH_GRID_DIMENSION");
    kz = global_int(nc, "BOTTOM-TOP_GRID_DIMENSION");
    cen_lat = global_float(nc, "CEN_LAT");
    cen_lon = global_float(nc, "CEN_LON");
    dx = global_float(nc, "DX");
    dy = global_float(nc, "DY");
    dt = global_float(nc, "DT");
    // Sizes follow from the dimensions: ix 482 and jy 434 give nxe 481 stored values per row, nye
    // 433 rows and an A-grid of 2·481−1 = 961 by 433 points; kz interfaces give nz = kz−1 layers.
    nxe = ix - 1;
    nye = jy - 1;
    nx = 2 * nxe - 1;
    ny = jy - 1;
    nz = kz - 1;
    int time_dim = 0;
    std::size_t frames = 0;
    // The length of the Time dimension gives the frame count; values_ is sized first because
    // read_frame indexes it by frame.
    nc_inq_dimid(nc, "Time", &time_dim);
    nc_inq_dimlen(nc, time_dim, &frames);
    values_.resize(frames);
    for (std::size_t f = 0; f < frames; ++f) read_frame(nc, f);
    nc_close(nc);
  }

  int frames() const { return static_cast<int>(values_.size()); }
  // False when the variable was absent from the file or left out by `only`.
  bool has(int frame, const std::string& name) const {
    return values_.at(static_cast<std::size_t>(frame)).count(name) > 0;
  }
  // The stored values of a variable in frame `frame` (0 first), x fastest.
  const std::vector<float>& var(int frame, const std::string& name) const {
    // Throws std::out_of_range for a frame past the end or a variable not read.
    return values_.at(static_cast<std::size_t>(frame)).at(name);
  }

  int ix = 0, jy = 0, kz = 0, nxe = 0, nye = 0, nx = 0, ny = 0, nz = 0;
  float cen_lat = 0, cen_lon = 0, dx = 0, dy = 0, dt = 0;

 private:
  static int global_int(int nc, const char* name) {
    int v = 0;
    if (nc_get_att_int(nc, NC_GLOBAL, name, &v) != NC_NOERR) throw std::runtime_error(name);
    return v;
  }
  static float global_float(int nc, const char* name) {
    float v = 0;
    if (nc_get_att_float(nc, NC_GLOBAL, name, &v) != NC_NOERR) throw std::runtime_error(name);
    return v;
  }
  // Every non-character variable except Times that passes the `only` filter is read for this
  // frame; dimension 0 is taken as Time and gets start frame and count 1, the others are read
  // whole, and nc_get_vara_float converts the stored type to float.
  void read_frame(int nc, std::size_t frame) {
    int nvars = 0;
    nc_inq_nvars(nc, &nvars);
    for (int v = 0; v < nvars; ++v) {
      char name[NC_MAX_NAME + 1] = {};
      int ndims = 0;
      int dims[NC_MAX_VAR_DIMS];
      nc_type type = NC_NAT;
      nc_inq_var(nc, v, name, &type, &ndims, dims, nullptr);
      if (std::string(name) == "Times" || type == NC_CHAR) continue;
      if (!only_.empty() && std::find(only_.begin(), only_.end(), name) == only_.end()) continue;
      std::size_t start[NC_MAX_VAR_DIMS] = {}, count[NC_MAX_VAR_DIMS] = {};
      std::size_t n = 1;
      // n is the product of the non-time dimension lengths, the size of one frame's values.
      for (int d = 1; d < ndims; ++d) {
        nc_inq_dimlen(nc, dims[d], &count[d]);
        n *= count[d];
      }
      start[0] = frame;
      count[0] = 1;
      std::vector<float> values(n);
      if (nc_get_vara_float(nc, v, start, count, values.data()) != NC_NOERR)
        throw std::runtime_error(std::string("cannot read ") + name);
      // Each frame keeps its own copy, keyed by variable name.
      values_[frame][name] = std::move(values);
    }
  }
  std::vector<std::string> only_;
  // One map per frame; EgridLevel views point into these vectors, so they stay valid only while
  // the History lives unchanged.
  std::vector<std::map<std::string, std::vector<float>>> values_;
};

// ---------------------------------------------------------------------------
// E-grid to A-grid, one A-grid point (i, j) at a time. s(x, y) is the
// stored value x of row y of one level.

class EgridLevel {
 public:
  // A non-owning view of one level: nxe values per row, nye rows, row by row.
  EgridLevel(const float* values, int nxe, int nye) : v_(values), nxe_(nxe), nye_(nye) {}
  float operator()(int x, int y) const {
    if (x < 1 || x > nxe_ || y < 1 || y > nye_) throw std::out_of_range("E-grid index");
    return v_[static_cast<std::size_t>(y - 1) * nxe_ + (x - 1)];
  }
  int nxe() const { return nxe_; }
  int nye() const { return nye_; }

 private:
  const float* v_;
  int nxe_, nye_;
};

// Mean of the four neighbours of a point between stored values:
// ((north + south) + (this row's two)).
inline float four_mean(const EgridLevel& s, int t_row, int t_left, int t_right, int j) {
  // Float addition is not associative, so the grouping is kept exactly; the value checks compare
  // bit for bit.
  return ((s(t_row, j + 1) + s(t_row, j - 1)) + (s(t_right, j) + s(t_left, j))) * 0.25f;
}

// Mass points: stored at odd columns of odd rows and even columns of even rows.
inline float agrid_scalar(const EgridLevel& s, int i, int j) {
  // On even rows stored value x sits at A-grid column 2x, on odd rows at 2x−1; a point between
  // them averages north and south at the side columns, four neighbours elsewhere. Example: even
  // row, i 5 gives t 3, reading s(3, j±1), s(2, j) and s(3, j), the values at columns 5, 4 and 6.
  const int nx = 2 * s.nxe() - 1, ny = s.nye(), nxe = s.nxe();
  if (j % 2 == 0) {
    if (i % 2 == 0) return s(i / 2, j);
    if (i == 1) return (s(1, j + 1) + s(1, j - 1)) * 0.5f;
    if (i == nx) return (s(nxe, j + 1) + s(nxe, j - 1)) * 0.5f;
    const int t = (i + 1) / 2;
    return four_mean(s, t, t - 1, t, j);
  }
  if (i % 2 == 1) return s((i + 1) / 2, j);
  // The first and last odd rows have no row above or below, so only the row neighbours at columns
  // i−1 and i+1 are averaged.
  if (j == 1 || j == ny) return (s(i / 2, j) + s(i / 2 + 1, j)) * 0.5f;
  return four_mean(s, i / 2, i / 2, i / 2 + 1, j);
}

// Wind points: stored at even columns of odd rows and odd columns of even rows.
inline float agrid_vector(const EgridLevel& s, int i, int j) {
  // The reverse layout: odd columns of even rows and even columns of odd rows are stored. Since nx
  // is odd, an even i never falls on a side column, so even rows need no edge case.
  const int nx = 2 * s.nxe() - 1, ny = s.nye(), nxe = s.nxe();
  if (j % 2 == 0) {
    if (i % 2 == 1) return s((i + 1) / 2, j);
    return four_mean(s, i / 2, i / 2, i / 2 + 1, j);
  }
  if (i % 2 == 0) return s(i / 2, j);
  if (j == 1) {
    // The corner weights 3, 3, −1, −1 sum to 4, so a constant field c gives (3c + 3c − c − c)/4 =
    // c back.
    if (i == 1) return ((3.0f * s(1, 2) + (3.0f * s(1, 1) - s(2, 1))) - s(1, 4)) * 0.25f;
    if (i == nx)
      return ((3.0f * s(nxe, 2) + (3.0f * s(nxe - 1, 1) - s(nxe - 2, 1))) - s(nxe, 4)) * 0.25f;
    return (s((i + 1) / 2, 1) + s((i - 1) / 2, 1)) * 0.5f;
  }
  if (j == ny) {
    if (i == 1)
      return (((3.0f * s(1, ny) - s(2, ny)) + 3.0f * s(1, ny - 1)) - s(1, ny - 3)) * 0.25f;
    if (i == nx)
      return (((3.0f * s(nxe - 1, ny) - s(nxe - 2, ny)) + 3.0f * s(nxe, ny - 1)) -
              s(nxe, ny - 3)) * 0.25f;
    return (s((i + 1) / 2, ny) + s((i - 1) / 2, ny)) * 0.5f;
  }
  // Side columns of interior odd rows: mean of the stored values above and below at column 1 or
  // nxe.
  if (i == 1) return (s(1, j + 1) + s(1, j - 1)) * 0.5f;
  if (i == nx) return (s(nxe, j + 1) + s(nxe, j - 1)) * 0.5f;
  const int t = (i + 1) / 2;
  return four_mean(s, t, t - 1, t, j);
}

// The 10 m wind after the initial time: the mass-point placement without
// the first stored value of odd rows, column 1 extrapolated from 2 and 3.
inline float agrid_debug(const EgridLevel& s, int i, int j) {
  const int nx = 2 * s.nxe() - 1, ny = s.nye(), nxe = s.nxe();
  // Column 1 is a linear extrapolation from columns 2 and 3, which do not recurse further: values
  // 5 and 4 give 6.
  if (i == 1) return agrid_debug(s, 2, j) * 2.0f - agrid_debug(s, 3, j);
  if (j % 2 == 0) {
    if (i % 2 == 0) return s(i / 2, j);
    if (i == nx) return (s(nxe, j + 1) + s(nxe, j - 1)) * 0.5f;
    const int t = (i + 1) / 2;
    return four_mean(s, t, t - 1, t, j);
  }
  if (i % 2 == 1) return s((i + 1) / 2, j);
  if (j == 1) {
    // The weights 3, 3, −1, −1 again sum to 4, so a constant field is reproduced.
    if (i == 2) return ((3.0f * s(1, 2) + (3.0f * s(2, 1) - s(3, 1))) - s(1, 4)) * 0.25f;
    return (s(i / 2, 1) + s(i / 2 + 1, 1)) * 0.5f;
  }
  if (j == ny) {
    if (i == 2)
      return (((3.0f * s(2, ny) - s(3, ny)) + 3.0f * s(1, ny - 1)) - s(1, ny - 3)) * 0.25f;
    return (s(i / 2, ny) + s(i / 2 + 1, ny)) * 0.5f;
  }
  // Column 2 of interior odd rows uses only the rows above and below.
  if (i == 2) return (s(1, j + 1) + s(1, j - 1)) * 0.5f;
  return four_mean(s, i / 2, i / 2, i / 2 + 1, j);
}

// ---------------------------------------------------------------------------
// Rotated-pole conversion (double precision) and its constants.

inline constexpr double kD2r = 0.01745329238474369;
// Half-turn bounding the result of angle_from to [−kPiSingle, kPiSingle].
inline constexpr double kPiSingle = 3.1415927410125732;
// Metres; dy_m and the row spacings are this times the grid step in radians.
inline constexpr float kEarthRadius = 6371220.0f;

// Returns the angle whose cosine is x and sine is y: asin(y) when x > kSwitch, asin mirrored past
// ±kPiSingle when x < −kSwitch, otherwise acos(x) with the sign of y. Example: x 0 and y 1 take
// the last branch, acos(0) = π/2.
inline double angle_from(double x, double y) {
  constexpr double kSwitch = 0.7071067690849304;
  if (x > kSwitch) return std::asin(y);
  if (x < -kSwitch) return y >= 0.0 ? kPiSingle - std::asin(y) : -kPiSingle - std::asin(y);
  return y >= 0.0 ? std::acos(x) : -std::acos(x);
}

// Keeps asin away from ±90 degrees so the cosine of the latitude, a divisor in both conversions,
// does not reach zero.
inline double clamp_sine(double z) { return std::min(std::max(z, -0.999999), 0.999999); }

struct LonLat {
  float lon = 0.0f, lat = 0.0f;
};

// The rotated latitude is asin(z); x and y are the cosine and sine of the rotated longitude,
// recovered by angle_from. Only inputs and outputs are float; every step between is double.
inline LonLat earth_to_rotated(float lon, float lat, float lon0, float lat0) {
  const double lon0r = lon0 * kD2r, s0 = std::sin(lat0 * kD2r), c0 = std::cos(lat0 * kD2r);
  const double phi = lat * kD2r, lam = lon * kD2r - lon0r;
  const double z = clamp_sine(std::sin(phi) * c0 - std::cos(phi) * s0 * std::cos(lam));
  const double rlat = std::asin(z);
  const double x = (c0 * std::cos(phi) * std::cos(lam) + std::sin(phi) * s0) / std::cos(rlat);
  const double y = std::sin(lam) * std::cos(phi) / std::cos(rlat);
  return {static_cast<float>(angle_from(x, y) / kD2r), static_cast<float>(rlat / kD2r)};
}

// Inverse of earth_to_rotated; lon0 is added after angle_from, so the longitude is not wrapped and
// can fall outside ±180 degrees.
inline LonLat rotated_to_earth(float rlon, float rlat, float lon0, float lat0) {
  const double lon0r = lon0 * kD2r, s0 = std::sin(lat0 * kD2r), c0 = std::cos(lat0 * kD2r);
  const double phi = rlat * kD2r, lam = rlon * kD2r;
  const double z = clamp_sine(std::cos(phi) * s0 * std::cos(lam) + std::sin(phi) * c0);
  const double lat = std::asin(z);
  const double x = (c0 * std::cos(phi) * std::cos(lam) - std::sin(phi) * s0) / std::cos(lat);
  const double y = std::sin(lam) * std::cos(phi) / std::cos(lat);
  return {static_cast<float>((angle_from(x, y) + lon0r) / kD2r), static_cast<float>(lat / kD2r)};
}

// ---------------------------------------------------------------------------
// The frame.

struct Switches {
  // The 3-D derivation and the surface layer run only when this is set and storm_fields_only is
  // not.
  bool any_3d = true;
  // Also gates the high-wind increase in the initial 10 m wind reduction.
  bool surface_layer = true;
  // At XTIME 0 the stored 10 m wind is scaled by reduce_initial_wind10.
  bool init_wind10 = true;
  // When set, the surface-layer fields keep their values on the rim instead of kUndef.
  bool keep_rim = false;
  // When set, prc is the stored accumulation times 1000; otherwise that is divided by the hours
  // into the current bucket.
  bool accumulate_precip = false;
  // Only what the storm steps read: the sea-level pressure, the 10 m wind
  // (and what its initial reduction needs) and the grid geometry.
  bool storm_fields_only = false;
};

// Sea roughness (m) of a floored wind speed s.
inline float sea_roughness(float s) {
  // Below 12.5 the roughness is (s(0.024s + 0.782))² · a · 0.001, above it a straight line in s;
  // both give about 3.45e-4 m at 12.5, and s 10 gives about 1.97e-4 m.
  const float a = 0.0185f / 9.80616f;
  if (s < 12.5f) {
    const float w = s * (0.024f * s + 0.782f);
    return (w * w) * (a * 0.001f);
  }
  return (0.074f * s - 0.58f) * 0.001f;
}

inline float high_wind(float s10) {
  // Above the threshold 12% of the excess is added, so the curve is continuous: kThreshold + 10
  // becomes kThreshold + 11.2.
  constexpr float kThreshold = 30.866674f;
  return s10 > kThreshold ? s10 + 0.12f * (s10 - kThreshold) : s10;
}

// Piecewise in zeta; 0.2 gives −1.0, and −0.1 gives 2·ln((1 + √2.6)/2), about 0.534. The float
// overloads of log and sqrt are used.
inline float stability(float zeta) {
  if (zeta < 0.0f) return 2.0f * std::log((1.0f + std::sqrt(1.0f - 16.0f * zeta)) * 0.5f);
  if (zeta <= 0.5f) return -5.0f * zeta;
  if (zeta <= 10.0f)
    return -7.0f * std::log(zeta) - 4.25f / zeta + 0.5f / (zeta * zeta) - 0.852f;
  return std::log(zeta) - 0.7585f * zeta - 12.11f;
}

// Dew point (K) over water of specific humidity q at pressure p (mb),
// not above t; and the relative humidity (%).
inline float dew_point(float p, float q, float t) {
  // Mixing ratio r = q/(1−q), vapour pressure e = r·p/(r + 0.62198), then the inverse of the
  // saturation curve of relative_humidity; e exactly 6.1121 makes x 0 and gives 273.15 unless t is
  // lower.
  const float r = q / (1.0f - q);
  const float e = r * p / (r + 0.62198f);
  const float x = std::log(e / 6.1121f);
  return std::min(240.97f * x / (17.502f - x) + 273.15f, t);
}
inline float relative_humidity(float p, float q, float t) {
  const float r = q / (1.0f - q);
  const float e = r * p / (r + 0.62198f);
  // At 273.15 K the exponent is 0 and es is 6.1121, so rh is 100·e/6.1121 capped at 100.
  const float es = 6.1121f * std::exp(17.502f * (t - 273.15f) / (t - 273.15f + 240.97f));
  return std::min(100.0f * e / es, 100.0f);
}

// Equivalent potential temperature (K), the parcel lifted to its
// condensation temperature in at most 11 steps.
inline float equivalent_potential_temperature(float p, float q, float t0) {
  const float r = q / (1.0f - q);
  const float e0 = r * p / (0.62198f + r);
  const float c = 1.0f / (0.28544f * (1.0f - 0.245f * r));
  // Each pass finds the temperature tl at which e saturates, over water above 6.1121 and over ice
  // below; while the parcel is not yet within 0.1 of it, e is rescaled by (tl/t0)^c and t moves to
  // tl.
  float e = e0, t = t0, tl = t0;
  for (int pass = 0; pass < 11; ++pass) {
    // At exactly 6.1121 both formulas would also give 273.15, since x is 0.
    if (e == 6.1121f) {
      tl = 273.15f;
    } else {
      const float x = std::log(e / 6.1121f);
      tl = e > 6.1121f ? 240.97f * x / (17.502f - x) + 273.15f
                       : 272.55f * x / (22.452f - x) + 273.15f;
    }
    // The loop ends at the first tl above t − 0.1; after 11 passes without that, the last tl is
    // used.
    if (t - 0.1f < tl) break;
    e = e0 * std::exp(c * std::log(tl / t0));
    t = tl;
  }
  // tl and r then enter theta, the moist factor and the final double exponential in this order,
  // all with the float overloads.
  const float theta = t0 * std::pow((1000.0f + 1607.8f * r) / p, 0.28544f);
  const float theta1 = theta * std::exp((3132.9f - 2.37f * tl) * r / tl);
  return theta1 * std::exp(std::exp(14.3f * std::log(tl) + 1.62f * std::log(theta1) - 96.0f));
}

// The four outermost rows and columns on each side; with nx 961 that is i ≤ 4 or i ≥ 958.
inline bool on_rim(int i, int j, int nx, int ny) {
  return i <= 4 || i >= nx - 3 || j <= 4 || j >= ny - 3;
}

class FrameModel {
 public:
  // Order matters: read_fields sets xtime, which picks the 10 m wind rule and whether
  // reduce_initial_wind10 runs; derive_thermodynamics fills gh and ts, which surface_layer reads;
  // at XTIME 0 surface_layer replaces u10 and v10 again; build_geometry must precede the last
  // loop, which reads cosa and sina.
  FrameModel(const History& h, int frame, const Switches& sw)
      : nx(h.nx), ny(h.ny), nz(h.nz), h_(h), frame_(frame), sw_(sw) {
    read_fields();
    build_geometry();
    if (xtime == 0.0f && sw.init_wind10) reduce_initial_wind10();
    const bool three_d = sw.any_3d && !sw.storm_fields_only;
    if (three_d) derive_thermodynamics();
    if (three_d && sw.surface_layer) surface_layer();
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) {
        // Rotates (u10, v10) by the local angle whose cosine and sine are in cosa and sina.
        u10e(i, j) = cosa(i, j) * u10(i, j) - sina(i, j) * v10(i, j);
        v10e(i, j) = cosa(i, j) * v10(i, j) + sina(i, j) * u10(i, j);
      }
  }

  int nx, ny, nz;
  float xtime = 0.0f;
  // Fields the switches skip stay default-constructed; with storm_fields_only only p0, z0t, sm,
  // u10, v10, the geometry and u10e, v10e are filled.
  Field zs, sm, p0, prc, ps, ths, ts, qs, u10, v10, t10, q10, sst, ssq, t02, q02, tw, qw, cwh,
      qqh, uf, z0m, z0t;
  Field uu, vv, ww, tt, td, qt, pp, qq, cw, gh, rh, dp;
  Field rlon, rlat, xx, yy, cosa, sina, u10e, v10e;
  // The rotated longitude step is constant, so its length in metres shrinks with the cosine of
  // each row's rotated latitude.
  std::vector<float> dx_m;  // by row, index j - 1
  float dy_m = 0.0f;

  // Throws for j outside 1..ny.
  float row_dx(int j) const { return dx_m.at(static_cast<std::size_t>(j - 1)); }

 private:
  // Level k starts (k−1)·nxe·nye values into the variable; the view borrows the History's vector.
  EgridLevel level(const std::string& name, int k = 1) const {
    const std::vector<float>& v = h_.var(frame_, name);
    return EgridLevel(v.data() + static_cast<std::size_t>(k - 1) * h_.nxe * h_.nye, h_.nxe,
                      h_.nye);
  }

  // rule is any callable taking (level, i, j); agrid_scalar, agrid_vector and agrid_debug all fit.
  template <class Rule>
  Field convert(const EgridLevel& s, Rule rule) const {
    Field f(nx, ny);
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) f(i, j) = rule(s, i, j);
    return f;
  }
  // Level 1 of the variable with the mass-point rule.
  Field scalar(const std::string& name) const { return convert(level(name), agrid_scalar); }

  // W at the mid-layers: the top interface takes the values of the one
  // below it, then the means of neighbouring interfaces (E-grid storage).
  std::vector<float> w_layers() const {
    // Example with nz 2 and interface values 0 and 2: layer 1 is (2 + 0)/2 = 1, layer 2 is (2 +
    // 2)/2 = 2.
    const std::vector<float>& w = h_.var(frame_, "W");
    const std::size_t plane = static_cast<std::size_t>(h_.nxe) * h_.nye;
    std::vector<float> out(plane * nz);
    for (int k = 0; k < nz; ++k)
      for (std::size_t p = 0; p < plane; ++p) {
        const float upper = k + 1 == nz ? w[k * plane + p] : w[(k + 1) * plane + p];
        out[k * plane + p] = (upper + w[k * plane + p]) * 0.5f;
      }
    return out;
  }

  // PINT: mid-layer pressure or layer depth, mb (E-grid storage).
  std::vector<float> pint_layers(bool depth) const {
    const std::vector<float>& w = h_.var(frame_, "PINT");
    const std::size_t plane = static_cast<std::size_t>(h_.nxe) * h_.nye;
    std::vector<float> out(plane * nz);
    for (int k = 0; k < nz; ++k)
      for (std::size_t p = 0; p < plane; ++p) {
        const float lower = w[k * plane + p], upper = w[(k + 1) * plane + p];
        out[k * plane + p] = depth ? (lower - upper) * 0.01f : (upper + lower) * 0.005f;
      }
    return out;
  }

  // Converts each of the nz levels of an E-grid volume with the wind or the mass rule.
  Field volume(const std::vector<float>& e, bool wind) const {
    Field f(nx, ny, nz);
    for (int k = 1; k <= nz; ++k) {
      const EgridLevel s(e.data() + static_cast<std::size_t>(k - 1) * h_.nxe * h_.nye, h_.nxe,
                         h_.nye);
      for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i)
          f(i, j, k) = wind ? agrid_vector(s, i, j) : agrid_scalar(s, i, j);
    }
    return f;
  }

  // XTIME is read first because finish_precipitation and read_wind10 depend on it; MSLP here and
  // the lowest PINT level below are both scaled by 0.01.
  void read_fields() {
    xtime = h_.var(frame_, "XTIME")[0];
    p0 = scalar("MSLP");
    for (float* v : values(p0)) *v = *v * 0.01f;
    // The storm-only path reads just pressure, roughness, land mask and 10 m wind, then stops.
    if (sw_.storm_fields_only) {
      z0t = scalar("Z0");
      sm = scalar("SM");
      read_wind10();
      return;
    }
    prc = scalar("ACPREC");
    finish_precipitation();
    z0t = scalar("Z0");
    sm = scalar("SM");
    zs = scalar("FIS");
    for (float* v : values(zs)) *v = *v / 9.80616f;
    sst = scalar("SST");
    qs = scalar("QS");
    ths = scalar("THS");
    uf = scalar("USTAR");
    tw = scalar("TWBS");
    qw = scalar("QWBS");
    uu = volume(h_.var(frame_, "U"), true);
    vv = volume(h_.var(frame_, "V"), true);
    // W and PINT are first turned into layers on the E-grid, then placed like any mass field.
    ww = volume(w_layers(), false);
    tt = volume(h_.var(frame_, "T"), false);
    qq = volume(h_.var(frame_, "Q"), false);
    cw = volume(h_.var(frame_, "CWM"), false);
    pp = volume(pint_layers(false), false);
    dp = volume(pint_layers(true), false);
    // scalar takes level 1, the lowest interface, as the surface pressure.
    ps = scalar("PINT");
    for (float* v : values(ps)) *v = *v * 0.01f;
    read_wind10();
  }

  void read_wind10() {
    // Both rules share a signature, so the conditional yields one function pointer used for both
    // components.
    const auto rule = xtime == 0.0f ? agrid_vector : agrid_debug;
    u10 = convert(level("U10"), rule);
    v10 = convert(level("V10"), rule);
  }

  // Pointers into f for in-place scaling; they stay valid only until f is reassigned.
  static std::vector<float*> values(Field& f) {
    std::vector<float*> out;
    for (int k = 1; k <= f.nl(); ++k)
      for (int j = 1; j <= f.ny(); ++j)
        for (int i = 1; i <= f.nx(); ++i) out.push_back(&f(i, j, k));
    return out;
  }

  void finish_precipitation() {
    if (sw_.accumulate_precip) {
      for (float* v : values(prc)) *v = *v * 1000.0f;
      return;
    }
    // NPREC is truncated to int. Example: NPREC 360 and dt 30 give bucket 180; XTIME 720 leaves
    // remainder 0, so hours is the whole bucket, 3; XTIME 810 leaves 90, so hours is 1.5.
    const float bucket =
        static_cast<float>(static_cast<int>(h_.var(frame_, "NPREC")[0])) * h_.dt * 0.016666668f;
    const int r = nint(xtime) % nint(bucket);
    const float hours = r == 0 ? bucket * 0.016666668f : static_cast<float>(r) * 0.016666668f;
    for (float* v : values(prc)) *v = *v * 1000.0f / hours;
  }

  void build_geometry() {
    const std::vector<float>& hlat = h_.var(frame_, "HLAT");
    const std::vector<float>& hlon = h_.var(frame_, "HLON");
    const float dx = h_.dx, dy = h_.dy;
    // Without a position from HLAT/HLON the grid is centred on the rotated origin: nx 961 and dx
    // 0.035 put column 1 at −480·0.035 = −16.8.
    float rlon1 = static_cast<float>(1 - nx) * 0.5f * dx;
    float rlat1 = static_cast<float>(1 - ny) * 0.5f * dy;
    // When the first two stored HLON values differ, the first point's rotated position comes from
    // converting its HLON/HLAT and rounding to whole grid steps.
    if (hlon[0] != hlon[1]) {
      const LonLat r = earth_to_rotated(hlon[0], hlat[0], h_.cen_lon, h_.cen_lat);
      rlon1 = static_cast<float>(nint(r.lon / dx)) * dx;
      rlat1 = static_cast<float>(nint(r.lat / dy)) * dy;
    }
    // u10e and v10e are sized here for the constructor's last loop.
    rlon = rlat = xx = yy = cosa = sina = u10e = v10e = Field(nx, ny);
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) {
        // Rotated longitude depends only on i, rotated latitude only on j.
        rlon(i, j) = static_cast<float>(i - 1) * dx + rlon1;
        rlat(i, j) = static_cast<float>(j - 1) * dy + rlat1;
        const LonLat e = rotated_to_earth(rlon(i, j), rlat(i, j), h_.cen_lon, h_.cen_lat);
        xx(i, j) = e.lon;
        yy(i, j) = e.lat;
      }
    // Computed in double and rounded once: dy 0.12 gives about 13344 m.
    dy_m = static_cast<float>(static_cast<double>(dy) * kD2r * static_cast<double>(kEarthRadius));
    // Spacing at the rotated equator: dx 0.035 gives about 3892 m.
    const float dxr =
        static_cast<float>(static_cast<double>(kEarthRadius) * (static_cast<double>(dx) * kD2r));
    // The angle terms below use float sin and cos, unlike the double conversions above.
    const float lon0s = static_cast<float>(static_cast<double>(h_.cen_lon) * kD2r);
    const float lat0s = static_cast<float>(static_cast<double>(h_.cen_lat) * kD2r);
    const float s0 = std::sin(lat0s), c0 = std::cos(lat0s);
    dx_m.assign(static_cast<std::size_t>(ny), 0.0f);
    for (int j = 1; j <= ny; ++j) {
      const double row = static_cast<double>(rlat(1, j)) * kD2r;
      dx_m[static_cast<std::size_t>(j - 1)] =
          static_cast<float>(std::cos(row) * static_cast<double>(dxr));
      const float inv = static_cast<float>(1.0 / std::cos(row));
      for (int i = 1; i <= nx; ++i) {
        const float lam =
            static_cast<float>(static_cast<double>(xx(i, j)) * kD2r - static_cast<double>(lon0s));
        const float phi = static_cast<float>(static_cast<double>(yy(i, j)) * kD2r);
        cosa(i, j) = ((std::sin(phi) * s0) * std::cos(lam) + std::cos(phi) * c0) * inv;
        // 0.0f minus the product gives +0 rather than −0 where it is zero.
        sina(i, j) = 0.0f - (std::sin(lam) * s0) * inv;
      }
    }
  }

  // Speed is floored at 1 and the unit direction kept, so a calm point stays zero; land (sm 0)
  // takes z0t, every other point the sea roughness of the floored speed. Example: s 10 over sea
  // gives z0 about 1.97e-4 and ln(10/z0)/ln(33/z0) about 0.901, so about 9.01.
  void reduce_initial_wind10() {
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) {
        const float u = u10(i, j), v = v10(i, j);
        const float s = std::max(std::sqrt(v * v + u * u), 1.0f);
        const float cu = u / s, cv = v / s;
        const float z0 = sm(i, j) == 0.0f ? z0t(i, j) : sea_roughness(s);
        float s10 = s * std::log(10.0f / z0) / std::log(33.0f / z0);
        // The high-wind increase applies only when the surface layer is on.
        if (sw_.surface_layer) s10 = high_wind(s10);
        u10(i, j) = cu * s10;
        v10(i, j) = cv * s10;
      }
  }

  void derive_thermodynamics() {
    // These are created here; sst, tw and qw are changed in place.
    ts = ssq = cwh = qqh = Field(nx, ny);
    gh = td = rh = qt = Field(nx, ny, nz);
    // c1 makes dz half a layer's thickness from virtual temperature, depth and pressure; c2 turns
    // q·dp in mb into a column amount.
    const float c1 = 287.053f * 0.5f / 9.80616f;
    const float c2 = 100.0f / 9.80616f;
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) {
        ts(i, j) = ths(i, j) * std::pow(0.001f * ps(i, j), 0.28544f);
        ssq(i, j) = qs(i, j);
        // Any point with sm below 1, fractional values included, loses sst and ssq.
        if (sm(i, j) < 1.0f) sst(i, j) = ssq(i, j) = kUndef;
        // The history's fluxes are negated; at XTIME 0 surface_layer overwrites them.
        tw(i, j) = -tw(i, j);
        qw(i, j) = -qw(i, j);
        float below = 0.0f;
        for (int k = 1; k <= nz; ++k) {
          const float water = c2 * qq(i, j, k) * dp(i, j, k);
          const float condensate = c2 * cw(i, j, k) * dp(i, j, k);
          qqh(i, j) = k == 1 ? water : qqh(i, j) + water;
          cwh(i, j) = k == 1 ? condensate : cwh(i, j) + condensate;
          const float dz =
              (qq(i, j, k) * 0.608f + 1.0f) * c1 * tt(i, j, k) * dp(i, j, k) / pp(i, j, k);
          // Each dz is half a layer, so adding the previous half and this half steps from
          // mid-layer to mid-layer: zs 0 and halves 40 and 45 give 40 and 125.
          gh(i, j, k) = k == 1 ? zs(i, j) + dz : gh(i, j, k - 1) + below + dz;
          below = dz;
          td(i, j, k) = dew_point(pp(i, j, k), qq(i, j, k), tt(i, j, k));
          rh(i, j, k) = relative_humidity(pp(i, j, k), qq(i, j, k), tt(i, j, k));
          qt(i, j, k) = equivalent_potential_temperature(pp(i, j, k), qq(i, j, k), tt(i, j, k));
        }
      }
  }

  // ps in mb times 100 over the gas constant, the virtual factor of qs and ts; used by profiles
  // and the XTIME 0 fluxes.
  float density(int i, int j) const {
    return ps(i, j) * 100.0f / ((qs(i, j) * 0.608f + 1.0f) * 287.053f * ts(i, j));
  }

  void surface_layer() {
    const float a = 0.0185f / 9.80616f;
    z0m = t10 = q10 = t02 = q02 = Field(nx, ny);
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) {
        const float u1 = uu(i, j, 1), v1 = vv(i, j, 1);
        const float s1 = std::max(std::sqrt(v1 * v1 + u1 * u1), 1.0f);
        // Over sea (sm exactly 1) the sea roughness of the lowest-level speed floored at 1;
        // computed before lnz, which needs it.
        z0m(i, j) = sm(i, j) == 1.0f ? sea_roughness(s1) : z0t(i, j);
        // Only at XTIME 0 are uf, the sea z0t, tw, qw and the 10 m wind rebuilt from the lowest
        // level; later frames keep the history's values.
        if (xtime == 0.0f) {
          const float lnz = std::log((gh(i, j, 1) - zs(i, j)) / z0m(i, j));
          const float cu = u1 / s1, cv = v1 / s1;
          uf(i, j) = 0.4f * s1 / lnz;
          // Set before profiles(i, j), which reads z0t.
          if (sm(i, j) == 1.0f) z0t(i, j) = uf(i, j) * uf(i, j) * a;
          const float rho = density(i, j);
          const float theta1 = std::pow(1000.0f / pp(i, j, 1), 0.28544f) * tt(i, j, 1);
          tw(i, j) = rho * 1005.65f * uf(i, j) * 0.4f * (ths(i, j) - theta1) / lnz;
          qw(i, j) = rho * 2.5e6f * uf(i, j) * 0.4f * (qs(i, j) - qq(i, j, 1)) / lnz;
          const float s10 = high_wind(std::log(10.0f / z0m(i, j)) * uf(i, j) / 0.4f);
          u10(i, j) = cu * s10;
          v10(i, j) = cv * s10;
        }
        profiles(i, j);
      }
    if (sw_.keep_rim) return;
    // The 13 fields become kUndef on the rim only after profiles has used them at every point.
    for (Field* f : {&uf, &z0m, &z0t, &tw, &qw, &ts, &qs, &sst, &ssq, &t02, &q02, &t10, &q10})
      for (int j = 1; j <= ny; ++j)
        for (int i = 1; i <= nx; ++i)
          if (on_rim(i, j, nx, ny)) (*f)(i, j) = kUndef;
  }

  void profiles(int i, int j) {
    // ustar is floored at 0.01 so its cube in inv_l stays nonzero.
    const float ustar = std::max(uf(i, j), 0.01f);
    const float rho = density(i, j);
    // Zero heat flux gives zero here, so stability returns zero and the profile is the plain log
    // law.
    const float inv_l = -(9.80616f * 0.4f * tw(i, j)) /
                        (ustar * ustar * ustar * rho * 1005.65f * ths(i, j));
    const float theta_star = -tw(i, j) / (rho * 1005.65f * ustar);
    const float q_star = -qw(i, j) / (rho * 2.5e6f * ustar);
    const float f10 = (std::log(10.0f / z0t(i, j)) - stability(10.0f * inv_l)) / 0.4f;
    const float f2 = (std::log(2.0f / z0t(i, j)) - stability(2.0f * inv_l)) / 0.4f;
    // 10 m and 2 m values are the surface value plus flux scale times profile factor; t02 and t10
    // are then converted with pressure below.
    t10(i, j) = ths(i, j) + theta_star * f10;
    q10(i, j) = qs(i, j) + q_star * f10;
    t02(i, j) = ths(i, j) + theta_star * f2;
    q02(i, j) = qs(i, j) + q_star * f2;
    // Pressure at height z is linear between ps and pp(1) with weight z/z1; z1 40 gives 0.75·ps +
    // 0.25·pp(1) at 10 m, and (p·0.001)^0.28544 is the factor that turns ths into ts.
    const float z1 = gh(i, j, 1) - zs(i, j);
    const float w2 = 2.0f / z1, w10 = 10.0f / z1;
    t02(i, j) = t02(i, j) *
                std::pow(((1.0f - w2) * ps(i, j) + w2 * pp(i, j, 1)) * 0.001f, 0.28544f);
    t10(i, j) = t10(i, j) *
                std::pow(((1.0f - w10) * ps(i, j) + w10 * pp(i, j, 1)) * 0.001f, 0.28544f);
  }

  // Borrowed; level views read its vectors, so the History must outlive the model.
  const History& h_;
  int frame_;
  // A copy, so later changes to the caller's Switches do not reach this model.
  Switches sw_;
};

}  // namespace tevanor::test::e2e
