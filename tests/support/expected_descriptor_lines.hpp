// Descriptor lines that several tests expect, typed once by hand: the
// variable lines of the surface field stack and the ZDEF list of the
// pressure levels.
//
// Header-only.
#pragma once

#include <string>
#include <vector>

namespace tevanor::test {

// The 22 variable lines of the surface field stack in the rotated wording,
// with accumulated precipitation.
inline const std::vector<std::string> kRotatedSurfaceStackLines = {
    " xx        0   0    Earth longitude (deg)             ",
    " yy        0   0    Earth latitude  (deg)             ",
    " zs        0   0    Earth topography (m)              ",
    " sm        0   0    Sea mask (0/1: land/sea)          ",
    " z0m       0   0    momentum roughness height (m)     ",
    " z0t       0   0    thermal  roughness height (m)     ",
    " uf        0   0    friction velocity  (m/s)          ",
    " prc       0   0    accumulated precipitation (mm)    ",
    " cwh       0   0    column water condensate (mm)      ",
    " qqh       0   0    column precipitable water (mm)    ",
    " ps        0   0    surface air pressure (mb)         ",
    " p0        0   0    mean-sea-level pressure (mb)      ",
    " tw        0   0    sensible heat flux (W/m^2)        ",
    " qw        0   0    latent   heat flux (W/m^2)        ",
    " ts        0   0    surface air temperature (K)       ",
    " qs        0   0    surface specific humidity (kg/kg) ",
    " sst       0   0    sea-surface temperature (K)       ",
    " ssq       0   0    sea-sfc specific humidity (kg/kg) ",
    " t10       0   0    10m air temperature (K)           ",
    " q10       0   0    10m specific humidity (kg/kg)     ",
    " u10       0   0    rotated 10m x-wind (m/s)          ",
    " v10       0   0    rotated 10m y-wind (m/s)          ",
};

// The ZDEF line and the ten free-format lines of the 39 pressure levels.
inline const std::vector<std::string> kPressureLevelListLines = {
    " ZDEF     39   LEVELS",
    "    1000.000        975.0000        950.0000        925.0000     ",
    "    900.0000        875.0000        850.0000        825.0000     ",
    "    800.0000        775.0000        750.0000        725.0000     ",
    "    700.0000        675.0000        650.0000        625.0000     ",
    "    600.0000        575.0000        550.0000        525.0000     ",
    "    500.0000        475.0000        450.0000        425.0000     ",
    "    400.0000        375.0000        350.0000        325.0000     ",
    "    300.0000        275.0000        250.0000        225.0000     ",
    "    200.0000        175.0000        150.0000        125.0000     ",
    "    100.0000        75.00000        55.00000    ",
};

}  // namespace tevanor::test
