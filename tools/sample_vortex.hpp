// The synthetic storm: a Holland-type vortex whose centre moves with a
// constant steering flow, and the standard tropical atmosphere around it.
#pragma once

#include <algorithm>
#include <cmath>

#include "sample_grid.hpp"

namespace tevanor::sample {

inline constexpr double kGravity = 9.80616;   // m/s2
inline constexpr double kGasConstant = 287.04;  // dry air, J/(kg K)
inline constexpr double kAirDensity = 1.15;   // kg/m3 near the sea surface
inline constexpr double kHeatCapacity = 1004.6;  // J/(kg K)
inline constexpr double kLatentHeat = 2.5e6;   // J/kg
inline constexpr double kPoissonExponent = 0.28544;  // R/cp

struct VortexSettings {
  double lat = 0.0, lon = 0.0;  // centre at the first frame, degrees
  double first_minutes = 0.0;
  double motion_u = 0.0, motion_v = 0.0;  // m/s towards east and north
  double deficit = 0.0;                   // central pressure deficit, Pa
  double env_pressure = 0.0;              // Pa
  double vmax = 0.0;                      // m/s
  double rmw = 0.0;                       // m
};

class Vortex {
 public:
  explicit Vortex(const VortexSettings& s)
      : s_(s),
        shape_(kAirDensity * std::exp(1.0) * s.vmax * s.vmax / s.deficit),
        cyclonic_(s.lat >= 0.0 ? 1.0 : -1.0) {}

  const VortexSettings& settings() const { return s_; }
  double central_pressure() const { return s_.env_pressure - s_.deficit; }
  // +1 for counter-clockwise rotation (northern hemisphere), -1 otherwise.
  double cyclonic_sense() const { return cyclonic_; }

  // Earth position of the centre at a frame's forecast minutes.
  LonLat centre_at(double minutes) const {
    const double seconds = (minutes - s_.first_minutes) * 60.0;
    const double lat = s_.lat + s_.motion_v * seconds / kMetresPerDegree;
    const double mean_lat = 0.5 * (s_.lat + lat) * kDegreesToRadians;
    const double lon = s_.lon + s_.motion_u * seconds / (kMetresPerDegree * std::cos(mean_lat));
    return {lon, lat};
  }

  // Sea-level pressure (Pa) at distance r (m) from the centre.
  double pressure(double r) const {
    if (r <= 0.0) return central_pressure();
    return s_.env_pressure - s_.deficit * (1.0 - std::exp(-scaled(r)));
  }

  // Vortex-relative 10 m wind speed (m/s) at distance r; vmax at r = rmw.
  double wind(double r) const {
    if (r <= 0.0) return 0.0;
    const double x = scaled(r);
    return s_.vmax * std::sqrt(x * std::exp(1.0 - x));
  }

  // A ring of weight 1 at the radius of maximum wind (eyewall).
  double eyewall(double r) const {
    const double d = (r - s_.rmw) / (0.5 * s_.rmw);
    return std::exp(-d * d);
  }

  // Weight 1 at the centre falling off over `radii` radii of maximum wind.
  double core(double r, double radii) const {
    const double d = r / (radii * s_.rmw);
    return std::exp(-d * d);
  }

 private:
  // (rmw / r)^B of the Holland profile.
  double scaled(double r) const { return std::pow(s_.rmw / r, shape_); }

  VortexSettings s_;
  double shape_;  // Holland B from the cyclostrophic balance at rmw
  double cyclonic_;
};

// Distance (m) between two points given in rotated degrees; a local plane
// is good enough over the extent of a vortex.
struct Offset {
  double east = 0.0, north = 0.0, distance = 0.0;
};

inline Offset offset_between(double rlon, double rlat, const LonLat& centre) {
  const double mean_lat = 0.5 * (rlat + centre.lat) * kDegreesToRadians;
  Offset o;
  o.east = (rlon - centre.lon) * kMetresPerDegree * std::cos(mean_lat);
  o.north = (rlat - centre.lat) * kMetresPerDegree;
  o.distance = std::sqrt(o.east * o.east + o.north * o.north);
  return o;
}

// The standard tropical atmosphere.
namespace atmosphere {

inline constexpr double kSeaLevelPressure = 101325.0;  // Pa
inline constexpr double kSeaLevelTemperature = 300.0;  // K
inline constexpr double kLapseRate = 0.0065;            // K/m
inline constexpr double kTropopauseTemperature = 200.0;  // K
inline constexpr double kModelTop = 2000.0;              // Pa

// Sigma of interface k = 1..kz: 1 at the surface, 0 at the model top,
// closer together near the surface.
inline double sigma(int k, int kz) {
  const double eta = static_cast<double>(k - 1) / (kz - 1);
  return 1.0 - std::pow(eta, 1.5);
}

inline double interface_pressure(double sigma, double surface_pressure) {
  return kModelTop + sigma * (surface_pressure - kModelTop);
}

inline double temperature(double p) {
  constexpr double kExponent = kGasConstant * kLapseRate / kGravity;
  return std::max(kSeaLevelTemperature * std::pow(p / kSeaLevelPressure, kExponent),
                  kTropopauseTemperature);
}

// Warm-core anomaly shape in the vertical, 1 near 300 hPa.
inline double warm_core_level(double p) {
  const double d = (p - 30000.0) / 20000.0;
  return std::exp(-d * d);
}

inline double saturation_vapour_pressure(double t) {
  return 611.2 * std::exp(17.67 * (t - 273.15) / (t - 29.65));
}

inline double specific_humidity(double vapour_pressure, double p) {
  return 0.622 * vapour_pressure / (p - 0.378 * vapour_pressure);
}

inline double saturation_humidity(double t, double p) {
  return specific_humidity(saturation_vapour_pressure(t), p);
}

// Environmental relative humidity (0..1) at sigma.
inline double relative_humidity(double sigma) { return 0.2 + 0.65 * sigma * sigma; }

// Surface pressure under sea-level pressure mslp at terrain height z.
inline double surface_pressure(double mslp, double z) {
  const double mean_t = kSeaLevelTemperature - 0.5 * kLapseRate * z;
  return mslp * std::exp(-kGravity * z / (kGasConstant * mean_t));
}

}  // namespace atmosphere

}  // namespace tevanor::sample
