// Derived thermodynamic fields of a frame: the fields the products write
// that the history file does not hold (surface air temperature, sea-only
// surface fields, upward-positive fluxes, column water, mid-layer heights,
// dew point, relative humidity, equivalent potential temperature) and the
// optional re-reduction of sea-level pressure with its land smoothing.
//
// Arithmetic is single precision, in the order of the formulas.
#pragma once

#include <string>  // for agrid_fields.hpp, which uses std::string

#include "agrid_fields.hpp"
#include "array.hpp"
#include "history_reader.hpp"
#include "run_settings.hpp"

namespace tevanor {

// Completes the field set of one frame; the frame loop runs it when
// any_3d_product is on. Reads ps, THS, qs, sm, zs, pp, tt, qq, cw and the
// frame's layer depths dp (mb); writes ts, ssq, sst (undefined off the
// sea), tw and qw, qqh, cwh (mm), gh (m), p0 (when rereduce_mslp is on),
// td and rh. tw and qw turn upward positive, each only when supplied says
// this frame read it ("TWBS", "QWBS"): a flux kept from an earlier frame
// has been turned already. The equivalent potential temperature is
// derive_equivalent_potential_temperatures'.
void derive_thermodynamic_fields(const RunConfig& config, const GridSizes& sizes,
                                 const Field3& dp, const SuppliedFields& supplied,
                                 AGridFields& fields);

// How the whole-array steps below take exp, log and pow: the C library's
// functions point by point, or the exact vector forms of
// exact_float_math.hpp (the same bits), which run only where
// exact_float_math_vectorised() (elsewhere Vector gives Library), so the
// default takes the vector forms where they can run.
enum class FloatMath { Library, Vector };

// qt, point by point from pp, qq and tt (equivalent_potential_temperature).
void derive_equivalent_potential_temperatures(AGridFields& fields,
                                              FloatMath math = FloatMath::Vector);

// Dew point td (K) and relative humidity rh (%) from pressure p (mb),
// specific humidity q (kg/kg) and temperature t (K), point by point; all
// arrays of one shape. The dew point never exceeds t, rh never exceeds 100.
// A point without vapour (q of 0 or below) gets the dew point of vanishing
// vapour pressure (capped by t) and rh 0; a point where an input holds the
// undefined value gets the undefined value in both outputs.
void dewpoint_rh(const Field3& p, const Field3& q, const Field3& t, Field3& td, Field3& rh,
                 FloatMath math = FloatMath::Vector);
void dewpoint_rh(const Field2& p, const Field2& q, const Field2& t, Field2& td, Field2& rh);

// The same for one point.
void dewpoint_rh(float p, float q, float t, float& td, float& rh);

// Equivalent potential temperature (K) of air at pressure p (mb), specific
// humidity q (kg/kg) and temperature t0 (K), by lifting to the condensation
// level. Air without vapour (q of 0 or below) gives its potential
// temperature.
float equivalent_potential_temperature(float p, float q, float t0);

// Re-reduces p0 from the lowest mid-layer (pp, tt, qq, gh at level 1) and
// smooths it over the interior non-sea points (sm below 1) in 20 passes.
void rereduce_sea_level_pressure(const GridSizes& sizes, AGridFields& fields);

// Sets to the undefined value (1.0e25) the members of the field set that
// this run never computes, so the products write a defined value for them.
// Call once after the field set is allocated. With any_3d_product but
// without surface_layer these are the surface-layer members z0m, t10, q10,
// t02 and q02. Without any_3d_product no product writes a derived or
// surface-layer member, and nothing is set; with both on, nothing is set.
void initialise_uncomputed_members(const RunConfig& config, AGridFields& fields);

}  // namespace tevanor
