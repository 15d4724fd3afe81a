// The 24 history fields of the sample file and how each is computed.
//
// Mass-point fields (pressures, temperatures, humidities, surface fields)
// sit on the mass points of the E-grid, the winds U, V, U10, V10 on its
// wind points; winds are stored grid-relative. Two-dimensional fields hold
// nxe x nye values, U, V, T, Q, CWM nxe x nye x (KZ - 1) mid-layers, W and
// PINT nxe x nye x KZ interfaces; XTIME and NPREC one value per frame.
//
// SampleState holds what stays fixed for the run (terrain, sea mask, the
// earth coordinates of the mass points, the steering flow in grid terms)
// and the per-frame vortex geometry; all arrays are allocated once.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>
#include <vector>

#include "sample_grid.hpp"
#include "sample_settings.hpp"
#include "sample_vortex.hpp"

namespace tevanor::sample {

enum class Shape { kSurface, kLayers, kInterfaces, kScalar };

enum class FieldId {
  kU10, kV10, kMSLP, kACPREC, kNPREC, kXTIME, kHLAT, kHLON, kZ0, kSM, kFIS, kSST,
  kQS, kTHS, kUSTAR, kTWBS, kQWBS, kU, kV, kW, kT, kQ, kPINT, kCWM
};

struct FieldSpec {
  FieldId id;
  std::string_view name;
  Shape shape;
  bool integer;
};

inline constexpr FieldSpec kFieldSpecs[] = {
    {FieldId::kU10, "U10", Shape::kSurface, false},
    {FieldId::kV10, "V10", Shape::kSurface, false},
    {FieldId::kMSLP, "MSLP", Shape::kSurface, false},
    {FieldId::kACPREC, "ACPREC", Shape::kSurface, false},
    {FieldId::kNPREC, "NPREC", Shape::kScalar, true},
    {FieldId::kXTIME, "XTIME", Shape::kScalar, false},
    {FieldId::kHLAT, "HLAT", Shape::kSurface, false},
    {FieldId::kHLON, "HLON", Shape::kSurface, false},
    {FieldId::kZ0, "Z0", Shape::kSurface, false},
    {FieldId::kSM, "SM", Shape::kSurface, false},
    {FieldId::kFIS, "FIS", Shape::kSurface, false},
    {FieldId::kSST, "SST", Shape::kSurface, false},
    {FieldId::kQS, "QS", Shape::kSurface, false},
    {FieldId::kTHS, "THS", Shape::kSurface, false},
    {FieldId::kUSTAR, "USTAR", Shape::kSurface, false},
    {FieldId::kTWBS, "TWBS", Shape::kSurface, false},
    {FieldId::kQWBS, "QWBS", Shape::kSurface, false},
    {FieldId::kU, "U", Shape::kLayers, false},
    {FieldId::kV, "V", Shape::kLayers, false},
    {FieldId::kW, "W", Shape::kInterfaces, false},
    {FieldId::kT, "T", Shape::kLayers, false},
    {FieldId::kQ, "Q", Shape::kLayers, false},
    {FieldId::kPINT, "PINT", Shape::kInterfaces, false},
    {FieldId::kCWM, "CWM", Shape::kLayers, false},
};

inline std::string_view memory_order_of(Shape shape) {
  switch (shape) {
    case Shape::kSurface: return "XY";
    case Shape::kLayers:
    case Shape::kInterfaces: return "XYZ";
    case Shape::kScalar: break;
  }
  return "0";
}

namespace surface {

inline constexpr double kSeaSurfaceTemperature = 302.0;  // K at CEN_LAT
inline constexpr double kSstPerDegreeNorth = -0.1;       // K per degree
inline constexpr double kLandHumidityFactor = 0.7;
inline constexpr double kExchangeCoefficient = 1.2e-3;  // heat and moisture
inline constexpr double kLandMomentumRoughness = 0.1;   // m
inline constexpr double kLandThermalRoughness = 0.05;   // m
inline constexpr double kCharnock = 0.0185;
inline constexpr double kSmoothSeaRoughness = 1.5e-5;   // m
inline constexpr double kMinimumFriction = 0.01;        // m/s
inline constexpr double kLandTop = 800.0;               // m, highest terrain
inline constexpr double kCoastHeight = 5.0;             // m
inline constexpr double kWarmCorePerHpa = 0.2;          // K per hPa of deficit
inline constexpr double kInflow10m = 20.0 * kDegreesToRadians;    // inflow angle
inline constexpr double kInflowLevels = 15.0 * kDegreesToRadians;  // lowest layers
inline constexpr double kLevelWindGain = 1.25;          // lowest-level / 10 m wind

// Friction velocity for a 10 m wind speed.
inline double friction_velocity(double speed, bool sea) {
  double ustar = 0.0;
  if (sea) {
    const double cd = std::min((0.75 + 0.067 * speed) * 1.0e-3, 2.4e-3);
    ustar = std::sqrt(cd) * speed;
  } else {
    ustar = 0.4 * speed / std::log(10.0 / kLandMomentumRoughness);
  }
  return std::max(ustar, kMinimumFriction);
}

// Precipitation rate, mm/h: the eyewall and a wider rain shield.
inline double rain_rate(const Vortex& vortex, double r) {
  return 25.0 * vortex.eyewall(r) + 4.0 * vortex.core(r, 5.0);
}

}  // namespace surface

class SampleState {
 public:
  explicit SampleState(const SampleSettings& s)
      : settings_(s),
        grid_(s.ix, s.jy, s.kz, s.dx, s.dy, s.cen_lon, s.cen_lat),
        vortex_(vortex_settings(s)) {
    const std::size_t plane = grid_.plane_size();
    for (auto* a : {&hlat_, &hlon_, &height_, &skin_, &steer_mass_u_, &steer_mass_v_,
                    &steer_wind_u_, &steer_wind_v_, &r_mass_, &mslp_, &ps_, &speed_mass_,
                    &wind_speed_, &wind_east_, &wind_north_}) {
      a->assign(plane, 0.0);
    }
    sea_.assign(plane, 1);
    sigma_.resize(static_cast<std::size_t>(grid_.kz) + 1);
    for (int k = 1; k <= grid_.kz; ++k) sigma_[k] = atmosphere::sigma(k, grid_.kz);
    grid_.origin_i = s.nest_i;
    grid_.origin_j = s.nest_j;
    build_static_fields();
  }

  const SampleGrid& grid() const { return grid_; }
  const Vortex& vortex() const { return vortex_; }
  double minutes() const { return minutes_; }
  const LonLat& centre_earth() const { return centre_earth_; }
  const LonLat& centre_rotated() const { return centre_rotated_; }

  std::size_t size_of(Shape shape) const {
    switch (shape) {
      case Shape::kSurface: return grid_.plane_size();
      case Shape::kLayers: return grid_.plane_size() * grid_.nz;
      case Shape::kInterfaces: return grid_.plane_size() * grid_.kz;
      case Shape::kScalar: break;
    }
    return 1;
  }

  // Places the nest and the vortex for frame `frame` (0 first) and fills
  // the per-frame arrays.
  void begin_frame(double minutes, int frame) {
    const int origin_i = settings_.nest_i + frame * settings_.nest_move_i;
    const int origin_j = settings_.nest_j + frame * settings_.nest_move_j;
    if (origin_i != grid_.origin_i || origin_j != grid_.origin_j) {
      grid_.origin_i = origin_i;
      grid_.origin_j = origin_j;
      build_static_fields();
    }
    minutes_ = minutes;
    centre_earth_ = vortex_.centre_at(minutes);
    centre_rotated_ =
        earth_to_rotated(centre_earth_.lon, centre_earth_.lat, grid_.cen_lon, grid_.cen_lat);
    for (int y = 1; y <= grid_.nye; ++y) {
      for (int x = 1; x <= grid_.nxe; ++x) frame_point(x, y);
    }
  }

  int nprec() const { return settings_.nprec; }

  // Fills `out` (size_of the field's shape values, x fastest, then y, then
  // level) with the current frame's values of a real field.
  void fill(FieldId id, float* out) const {
    switch (id) {
      case FieldId::kU10: return fill_wind10(out, true);
      case FieldId::kV10: return fill_wind10(out, false);
      case FieldId::kU: return fill_level_wind(out, true);
      case FieldId::kV: return fill_level_wind(out, false);
      case FieldId::kW: return fill_vertical_velocity(out);
      case FieldId::kT: return fill_temperature(out);
      case FieldId::kQ: return fill_humidity(out);
      case FieldId::kPINT: return fill_interface_pressure(out);
      case FieldId::kCWM: return fill_condensate(out);
      case FieldId::kXTIME: out[0] = static_cast<float>(minutes_); return;
      case FieldId::kNPREC: out[0] = static_cast<float>(settings_.nprec); return;
      default: break;
    }
    for (std::size_t n = 0; n < grid_.plane_size(); ++n) out[n] = static_cast<float>(surface_value(id, n));
  }

 private:
  static VortexSettings vortex_settings(const SampleSettings& s) {
    VortexSettings v;
    v.lat = *s.storm_lat;
    v.lon = *s.storm_lon;
    v.first_minutes = s.first_minutes;
    v.motion_u = s.storm_u;
    v.motion_v = s.storm_v;
    v.deficit = s.pressure_deficit * 100.0;
    v.env_pressure = s.env_pressure * 100.0;
    v.vmax = s.vmax;
    v.rmw = s.rmw * 1000.0;
    return v;
  }

  // Terrain height of a land patch in the north-west of the first frame's
  // domain, 0 at sea; it stays on its lattice points when the nest moves.
  double terrain(int i, int j) const {
    i += grid_.origin_i - settings_.nest_i;
    j += grid_.origin_j - settings_.nest_j;
    const double ci = 0.25 * grid_.nx, cj = 0.75 * grid_.ny;
    const double ai = std::max(0.15 * grid_.nx, 1.5), aj = std::max(0.12 * grid_.ny, 1.5);
    const double d2 = ((i - ci) / ai) * ((i - ci) / ai) + ((j - cj) / aj) * ((j - cj) / aj);
    if (d2 >= 1.0) return 0.0;
    return surface::kCoastHeight + (surface::kLandTop - surface::kCoastHeight) * (1.0 - d2) * (1.0 - d2);
  }

  // The steering flow (earth east, north) in grid terms at a point.
  void steering_in_grid(double i, double j, double& u, double& v) const {
    const LonLat earth = grid_.earth_at(i, j);
    const WindRotation rot = wind_rotation(grid_, earth, grid_.rotated_lat(j));
    const double norm = rot.cosa * rot.cosa + rot.sina * rot.sina;
    const double ue = settings_.storm_u, ve = settings_.storm_v;
    u = (rot.cosa * ue + rot.sina * ve) / norm;
    v = (rot.cosa * ve - rot.sina * ue) / norm;
  }

  void build_static_fields() {
    for (int y = 1; y <= grid_.nye; ++y) {
      for (int x = 1; x <= grid_.nxe; ++x) {
        const std::size_t n = grid_.offset(x, y);
        const int i = SampleGrid::mass_column(x, y);
        const LonLat earth = grid_.earth_at(i, y);
        hlat_[n] = earth.lat;
        hlon_[n] = earth.lon;
        height_[n] = terrain(i, y);
        sea_[n] = height_[n] > 0.0 ? 0 : 1;
        skin_[n] = sea_[n] ? surface::kSeaSurfaceTemperature +
                                 surface::kSstPerDegreeNorth * (earth.lat - grid_.cen_lat)
                           : atmosphere::kSeaLevelTemperature - atmosphere::kLapseRate * height_[n];
        steering_in_grid(i, y, steer_mass_u_[n], steer_mass_v_[n]);
        steering_in_grid(SampleGrid::wind_column(x, y), y, steer_wind_u_[n], steer_wind_v_[n]);
      }
    }
  }

  Offset offset_from_centre(int i, int j) const {
    return offset_between(grid_.rotated_lon(i), grid_.rotated_lat(j), centre_rotated_);
  }

  // Vortex wind (grid terms) of a given speed at unit offset (ex, ey) from
  // the centre, turned inward by the inflow angle.
  void vortex_wind(double ex, double ey, double speed, double inflow, double& u,
                   double& v) const {
    const double tangential = speed * std::cos(inflow), radial = speed * std::sin(inflow);
    const double h = vortex_.cyclonic_sense();
    u = tangential * h * -ey - radial * ex;
    v = tangential * h * ex - radial * ey;
  }

  void frame_point(int x, int y) {
    const std::size_t n = grid_.offset(x, y);
    const Offset m = offset_from_centre(SampleGrid::mass_column(x, y), y);
    r_mass_[n] = m.distance;
    mslp_[n] = vortex_.pressure(m.distance);
    ps_[n] = atmosphere::surface_pressure(mslp_[n], height_[n]);
    double u = 0.0, v = 0.0;
    if (m.distance > 0.0) {
      vortex_wind(m.east / m.distance, m.north / m.distance, vortex_.wind(m.distance),
                  surface::kInflow10m, u, v);
    }
    u += steer_mass_u_[n];
    v += steer_mass_v_[n];
    speed_mass_[n] = std::sqrt(u * u + v * v);

    const Offset w = offset_from_centre(SampleGrid::wind_column(x, y), y);
    wind_speed_[n] = vortex_.wind(w.distance);
    wind_east_[n] = w.distance > 0.0 ? w.east / w.distance : 0.0;
    wind_north_[n] = w.distance > 0.0 ? w.north / w.distance : 0.0;
  }

  // One wind component at a wind point: the vortex wind scaled by `gain`
  // and turned inward by `inflow`, plus the steering flow.
  double wind_component(std::size_t n, double gain, double inflow, bool x_component) const {
    double u = 0.0, v = 0.0;
    vortex_wind(wind_east_[n], wind_north_[n], wind_speed_[n] * gain, inflow, u, v);
    return x_component ? u + steer_wind_u_[n] : v + steer_wind_v_[n];
  }

  void fill_wind10(float* out, bool x_component) const {
    for (std::size_t n = 0; n < grid_.plane_size(); ++n) {
      out[n] = static_cast<float>(wind_component(n, 1.0, surface::kInflow10m, x_component));
    }
    if (settings_.wind_patch) fill_wind_patch(out, x_component, *settings_.wind_patch);
  }

  // The patch's wind at the wind points inside its box.
  void fill_wind_patch(float* out, bool x_component, const SampleSettings::WindPatch& p) const {
    for (int y = 1; y <= grid_.nye; ++y) {
      const double rlat = grid_.rotated_lat(y);
      if (rlat < p.rlat0 || rlat > p.rlat1) continue;
      for (int x = 1; x <= grid_.nxe; ++x) {
        const double rlon = grid_.rotated_lon(SampleGrid::wind_column(x, y));
        if (rlon < p.rlon0 || rlon > p.rlon1) continue;
        out[grid_.offset(x, y)] = x_component ? p.u : p.v;
      }
    }
  }

  double layer_sigma(int k) const { return 0.5 * (sigma_[k] + sigma_[k + 1]); }

  void fill_level_wind(float* out, bool x_component) const {
    const std::size_t plane = grid_.plane_size();
    for (int k = 1; k <= grid_.nz; ++k) {
      const double s = layer_sigma(k);
      const double gain = surface::kLevelWindGain * std::pow(s, 1.5);
      const double inflow = surface::kInflowLevels * std::clamp((s - 0.85) / 0.15, 0.0, 1.0);
      float* level = out + (k - 1) * plane;
      for (std::size_t n = 0; n < plane; ++n) {
        level[n] = static_cast<float>(wind_component(n, gain, inflow, x_component));
      }
    }
  }

  void fill_interface_pressure(float* out) const {
    const std::size_t plane = grid_.plane_size();
    for (int k = 1; k <= grid_.kz; ++k) {
      float* level = out + (k - 1) * plane;
      for (std::size_t n = 0; n < plane; ++n) {
        level[n] = static_cast<float>(atmosphere::interface_pressure(sigma_[k], ps_[n]));
      }
    }
  }

  void fill_vertical_velocity(float* out) const {
    const std::size_t plane = grid_.plane_size();
    for (int k = 1; k <= grid_.kz; ++k) {
      const double shape = std::sin(kPi * (1.0 - sigma_[k]));
      float* level = out + (k - 1) * plane;
      for (std::size_t n = 0; n < plane; ++n) {
        const double r = r_mass_[n];
        level[n] = static_cast<float>((1.5 * vortex_.eyewall(r) - 0.3 * vortex_.core(r, 0.5)) * shape);
      }
    }
  }

  double layer_pressure(int k, std::size_t n) const {
    return atmosphere::interface_pressure(layer_sigma(k), ps_[n]);
  }

  double layer_temperature(double p, double r) const {
    const double warm = surface::kWarmCorePerHpa * vortex_.settings().deficit * 0.01;
    return atmosphere::temperature(p) + warm * vortex_.core(r, 3.0) * atmosphere::warm_core_level(p);
  }

  double relative_humidity(double sigma, double r) const {
    const double env = atmosphere::relative_humidity(sigma);
    return env + (0.97 - env) * vortex_.core(r, 3.0);
  }

  void fill_temperature(float* out) const {
    const std::size_t plane = grid_.plane_size();
    for (int k = 1; k <= grid_.nz; ++k) {
      float* level = out + (k - 1) * plane;
      for (std::size_t n = 0; n < plane; ++n) {
        level[n] = static_cast<float>(layer_temperature(layer_pressure(k, n), r_mass_[n]));
      }
    }
  }

  void fill_humidity(float* out) const {
    constexpr double kDriest = 2.0e-6;
    const std::size_t plane = grid_.plane_size();
    for (int k = 1; k <= grid_.nz; ++k) {
      float* level = out + (k - 1) * plane;
      const double s = layer_sigma(k);
      for (std::size_t n = 0; n < plane; ++n) {
        const double p = layer_pressure(k, n);
        const double t = layer_temperature(p, r_mass_[n]);
        const double e = relative_humidity(s, r_mass_[n]) * atmosphere::saturation_vapour_pressure(t);
        level[n] = static_cast<float>(std::max(atmosphere::specific_humidity(e, p), kDriest));
      }
    }
  }

  void fill_condensate(float* out) const {
    const std::size_t plane = grid_.plane_size();
    for (int k = 1; k <= grid_.nz; ++k) {
      float* level = out + (k - 1) * plane;
      for (std::size_t n = 0; n < plane; ++n) {
        const double p = layer_pressure(k, n), r = r_mass_[n];
        const double deep = (p - 55000.0) / 25000.0, low = (p - 70000.0) / 20000.0;
        level[n] = static_cast<float>(1.2e-3 * vortex_.eyewall(r) * std::exp(-deep * deep) +
                                      2.0e-5 * vortex_.core(r, 6.0) * std::exp(-low * low));
      }
    }
  }

  // Hours of rain in the current precipitation bucket.
  double bucket_hours() const {
    const double bucket = settings_.nprec * static_cast<double>(settings_.dt) / 60.0;  // minutes
    if (minutes_ <= 0.0) return 0.0;
    if (bucket <= 0.0) return minutes_ / 60.0;
    double in_bucket = std::fmod(minutes_, bucket);
    if (in_bucket == 0.0) in_bucket = bucket;
    return in_bucket / 60.0;
  }

  // Value of a two-dimensional mass-point field at stored offset n.
  double surface_value(FieldId id, std::size_t n) const {
    const bool sea = sea_[n] != 0;
    const double speed = speed_mass_[n];
    switch (id) {
      case FieldId::kMSLP: return mslp_[n];
      case FieldId::kACPREC: return surface::rain_rate(vortex_, r_mass_[n]) * bucket_hours() * 0.001;
      case FieldId::kHLAT: return hlat_[n];
      case FieldId::kHLON: return hlon_[n];
      case FieldId::kSM: return sea ? 1.0 : 0.0;
      case FieldId::kFIS: return height_[n] * kGravity;
      case FieldId::kSST: return skin_[n];
      case FieldId::kTHS: return skin_[n] * std::pow(100000.0 / ps_[n], kPoissonExponent);
      case FieldId::kQS: return surface_humidity(n);
      case FieldId::kUSTAR: return surface::friction_velocity(speed, sea);
      case FieldId::kZ0: {
        if (!sea) return surface::kLandThermalRoughness;
        const double ustar = surface::friction_velocity(speed, true);
        return surface::kCharnock * ustar * ustar / kGravity + surface::kSmoothSeaRoughness;
      }
      case FieldId::kTWBS: {
        // Downward positive: a sea warmer than the air gives a negative flux.
        const double air = atmosphere::temperature(ps_[n]);
        return -kAirDensity * kHeatCapacity * surface::kExchangeCoefficient * speed * (skin_[n] - air);
      }
      case FieldId::kQWBS: {
        const double air = atmosphere::temperature(ps_[n]);
        const double q_air = relative_humidity(1.0, r_mass_[n]) * atmosphere::saturation_humidity(air, ps_[n]);
        // No dew: air moister than the surface gives no flux.
        return -kAirDensity * kLatentHeat * surface::kExchangeCoefficient * speed *
               std::max(surface_humidity(n) - q_air, 0.0);
      }
      default: break;
    }
    return 0.0;
  }

  double surface_humidity(std::size_t n) const {
    const double saturated = atmosphere::saturation_humidity(skin_[n], ps_[n]);
    return sea_[n] ? saturated : surface::kLandHumidityFactor * saturated;
  }

  const SampleSettings& settings_;
  SampleGrid grid_;
  Vortex vortex_;
  std::vector<double> sigma_;  // interfaces 1..kz

  // Fixed for the run, per stored point.
  std::vector<double> hlat_, hlon_, height_, skin_;
  std::vector<unsigned char> sea_;
  std::vector<double> steer_mass_u_, steer_mass_v_, steer_wind_u_, steer_wind_v_;

  // Per frame, per stored point: mass-point distance to the centre,
  // pressures, 10 m wind speed; wind-point vortex speed and direction.
  double minutes_ = 0.0;
  LonLat centre_earth_, centre_rotated_;
  std::vector<double> r_mass_, mslp_, ps_, speed_mass_;
  std::vector<double> wind_speed_, wind_east_, wind_north_;
};

}  // namespace tevanor::sample
