// The checks that refuse a run's settings before the run writes anything.
//
// Whether a product can be made, and described, follows from the settings
// alone or from the settings and the domain attributes; so these checks
// run before the first frame, and a run they pass never stops for its
// settings in the middle of a frame (where the frame's track records and
// the earlier products would already have been appended).
//
//   at start-up, with the argument checks and before any output file is
//   opened: what the arguments alone decide (tdef_count, aspect_ratio, the
//   basic grid's width and spacing, the cylinder's rings and azimuths);
//   right after the domain attributes: every product grid and descriptor
//   the settings make on this domain.
// A refusal names the setting and ends the run (exit status 127).
#pragma once

#include <cstdint>
#include <string>

#include "agrid_fields.hpp"
#include "grid_axes.hpp"
#include "run_settings.hpp"
#include "storm_cylinder.hpp"

namespace tevanor {

// Why the settings of the products that are on cannot be used on any
// domain, naming the argument; empty when they can.
std::string argument_settings_fault(const RunConfig& config);

// argument_settings_fault; a fault ends the run (exit status 127).
void check_argument_settings(const RunConfig& config);

// The grids every frame of the run writes its records on, for the
// products that are on (the others' members stay 0).
struct ProductGrids {
  std::int32_t swath_nx = 0, swath_ny = 0;  // the swath grid
  ProductGrid level;                        // the level products' record grid
  std::int32_t basic_nx = 0, basic_ny = 0;  // the basic standard latlon grid
  CylinderDimensions cylinder;
};

// Sizes every product grid of the run and checks every descriptor its
// frames will write; a product the settings make unusable on this domain
// ends the run with a diagnostic naming the setting (exit status 127).
ProductGrids check_domain_settings(const RunConfig& config, const GridSizes& sizes,
                                   const DomainAttributes& domain);

}  // namespace tevanor
