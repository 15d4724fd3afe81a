// The physical constants of the driver, each defined once, in the precision
// the formulas use them. The undefined value, which the GrADS files share,
// is kUndefinedValue (undefined_value.hpp).
#pragma once

namespace tevanor {

inline constexpr float kGravity = 9.80616f;          // m/s2
inline constexpr float kDryGasConstant = 287.053f;   // Rd, J/(kg K)
inline constexpr float kKappa = 0.28544f;            // Poisson exponent Rd / cp
inline constexpr float kVirtualFactor = 0.608f;      // virtual temperature: (1 + 0.608 q) T
inline constexpr float kGasConstantRatio = 0.62198f; // Rd / Rv
inline constexpr float kHeatCapacity = 1005.65f;     // cp, J/(kg K)
inline constexpr float kLatentHeat = 2.5e6f;         // Lv, J/kg
inline constexpr float kFreezingPoint = 273.15f;     // K
inline constexpr float kLapseRate = 0.0065f;         // standard atmosphere, K/m
inline constexpr float kKarman = 0.4f;               // von Karman constant

// pi rounded to single precision; kPiDouble is the same number carried in
// double precision, for the formulas worked in double.
inline constexpr float kPi = 3.1415927f;
inline constexpr double kPiDouble = kPi;

}  // namespace tevanor
