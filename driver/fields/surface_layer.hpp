// Surface-layer diagnostics: the reduction of the initial 10 m wind, the
// sea roughness, the initial-time friction velocity and heat fluxes, and
// the 10 m and 2 m temperature and humidity by surface-layer similarity.
//
// Arithmetic is single precision, in the order of the formulas.
#pragma once

#include <string>  // for agrid_fields.hpp, which uses std::string

#include "agrid_fields.hpp"
#include "array.hpp"
#include "run_settings.hpp"

namespace tevanor {

// Momentum roughness (m) over sea for a wind speed s (m/s) already floored
// at 1 m/s.
float sea_roughness(float s);

// A 10 m speed above 60 kt (30.866674 m/s) grows by 0.12 of its excess.
float high_wind_increase(float s10);

// Stability function of the temperature and humidity profiles at
// zeta = height / Obukhov length (negative unstable, positive stable).
float stability_psi(float zeta);

// Takes the stored 10 m wind as the wind at 33 m and reduces it to 10 m by
// the logarithmic law (history roughness z0t over land, the sea roughness
// wherever sm is not 0); with surface_layer on the high-wind increase
// follows. Changes u10 and v10. The frame loop runs it at the initial time
// (XTIME exactly 0) when init_wind10 is 1.
void reduce_initial_wind10(const RunConfig& config, AGridFields& fields);

// The momentum roughness z0m; at the initial time also uf, z0t over sea,
// tw, qw and the 10 m wind from the lowest mid-layer; then t10, q10, t02
// and q02 in every frame; then, unless keep_rim is on, the undefined rim.
// Runs after derive_thermodynamic_fields (needs ts, gh and the upward
// fluxes); the frame loop runs it when any_3d_product and surface_layer
// are both on.
void diagnose_surface_layer(const RunConfig& config, const GridSizes& sizes,
                            const FrameScalars& frame, AGridFields& fields);

// Sets rows 1-4 and ny-3..ny and columns 1-4 and nx-3..nx of uf, z0m, z0t,
// tw, qw, ts, qs, sst, ssq, t02, q02, t10 and q10 to the undefined value.
void set_undefined_rim(const GridSizes& sizes, AGridFields& fields);

}  // namespace tevanor
