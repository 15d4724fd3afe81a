/*
 * Refuses run settings that would make the frames write a grid or descriptor they cannot hold,
 * naming the argument and its value. The checks come in two stages. check_argument_settings looks
 * only at the arguments, at start-up. check_domain_settings runs once the history file's grid
 * sizes and domain attributes are known: it computes each selected product's grid, tests the
 * descriptors it would write, and returns the grids. Every check runs only for products the
 * switches select, and the first fault ends the run through fail_run. argument_settings_fault
 * gives the start-up fault as text without ending the run; empty means none.
 */
#include "settings_checks.hpp"

#include <cmath>
#include <string_view>

#include "basic_product.hpp"
#include "cfad_product.hpp"
#include "cylinder_files.hpp"
#include "descriptor.hpp"
#include "interp_kernels.hpp"
#include "level_product.hpp"
#include "horizontal_interp.hpp"
#include "number_text.hpp"
#include "plane_record.hpp"
#include "standard_grid.hpp"
#include "storm_cylinder.hpp"
#include "stop.hpp"
#include "swath_product.hpp"

namespace tevanor {

namespace {

// The count fields of the descriptors (I7) hold at most this many points
// or times.
constexpr std::int32_t kLargestCount = 9'999'999;
// Quotients whose odd grid size stays a count the descriptors can hold.
constexpr float kLargestGridQuotient = 9'999'990.0f;
// A positive azimuth spacing above this gives nint(360 / spacing) = 0.
constexpr float kLargestAzimuthSpacing = 720.0f;

// A run argument's position and name, as the refusals quote them. For example, named(kAspectRatio,
// v) begins "argument 19 (aspect_ratio)" and then gives the value's shortest text.
struct Setting {
  int position;
  const char* name;
};
constexpr Setting kBoxWidth{17, "box_width"};
constexpr Setting kBoxWidthD1{18, "box_width_d1"};
constexpr Setting kAspectRatio{19, "aspect_ratio"};
constexpr Setting kGridSpacing{20, "grid_spacing"};
constexpr Setting kCylRadius{22, "cyl_radius"};
constexpr Setting kCylDr{23, "cyl_dr"};
constexpr Setting kCylDazimuth{24, "cyl_dazimuth"};
constexpr Setting kTdefCount{29, "tdef_count"};

std::string named(const Setting& s, float value) {
  return "argument " + std::to_string(s.position) + " (" + s.name + ") " + shortest_text(value);
}

bool any_latlon_product(const RunSwitches& on) {
  return on.do_swath || on.do_sigma || on.do_pressure || on.do_height || on.do_basic;
}

bool any_level_product(const RunSwitches& on) {
  return on.do_sigma || on.do_pressure || on.do_height;
}

// True when any product that writes a descriptor is on; only then is tdef_count checked.
bool any_descriptor(const RunSwitches& on) {
  return any_latlon_product(on) || on.do_cylinder || on.do_cfad;
}

// The odd grid size of q when it is a count the descriptors can hold.
bool grid_count(float q, std::int32_t& n) {
  // The test is negated so that NaN and infinite quotients fail too, since any comparison with NaN
  // is false. For example, a width of 2,000,000 degrees at 0.1 gives 20,000,000 and is refused. On
  // failure `n` is left as it was.
  if (!(q >= 0.0f && q <= kLargestGridQuotient)) return false;
  n = odd_grid_size(q);
  return true;
}

// Domain 1 uses box_width_d1 (argument 18) and every other domain uses box_width (17). basic_width
// picks the value the same way, so a message names the setting whose value it quotes.
const Setting& basic_width_setting(const RunSettings& s) {
  return s.domain_id == 1 ? kBoxWidthD1 : kBoxWidth;
}

float basic_width(const RunSettings& s) {
  return s.domain_id == 1 ? s.box_width_d1 : s.box_width;
}

// A grid spacing, and what it is called in a message.
struct Spacing {
  float degrees;
  std::string text;
};

Spacing given_spacing(float d) { return {d, "a spacing of " + shortest_text(d) + " degrees"}; }

// A spacing taken from the history file's "DX" (a third of it on a
// coarse domain).
Spacing dx_spacing(float dx, float d, bool third = false) {
  return {d, "the history file's spacing \"DX\" of " + shortest_text(dx) + " degrees" +
                 (third ? ", divided by 3 on a coarse domain," : "")};
}

// A latlon grid of `width` degrees at spacing d: nx = odd grid size of
// width / d, ny = odd grid size of nx * aspect_ratio; empty when sound.
std::string latlon_grid_fault(std::string_view what, const std::string& width_text, float width,
                              const Spacing& d, float aspect_ratio, std::int32_t& nx,
                              std::int32_t& ny) {
  // The checks run in order and the first fault is returned: the points in a row, then the rows
  // from nx times aspect_ratio, then the whole plane against one record. nx and ny hold the grid's
  // sizes only when the returned text is empty.
  if (!grid_count(width / d.degrees, nx))
    return width_text + " at " + d.text + " gives " + std::string(what) + " more than " +
           std::to_string(kLargestCount) + " points a row";
  if (!grid_count(static_cast<float>(nx) * aspect_ratio, ny))
    return named(kAspectRatio, aspect_ratio) + " gives " + std::string(what) + " of " +
           std::to_string(nx) + " points a row more than " + std::to_string(kLargestCount) +
           " rows";
  if (!plane_fits_record(nx, ny))
    return width_text + " and " + named(kAspectRatio, aspect_ratio) + " give " +
           std::string(what) + " of " + points_text(nx, ny) + ", too large for one record";
  return {};
}

// Every refusal carries the "tevanor: " prefix and ends the run through fail_run. refuse_if does
// nothing for an empty fault, which is the sound case.
[[noreturn]] void refuse(const std::string& reason) { fail_run("tevanor: " + reason); }

void refuse_if(const std::string& fault) {
  if (!fault.empty()) refuse(fault);
}

// A descriptor the frames would write must be sound on this domain.
void check_descriptor_on_domain(const DescriptorContent& content, std::string_view file_name,
                                std::string_view settings) {
  // descriptor_fault gives what is wrong. The refusal adds the descriptor's file and the settings
  // that led to it.
  const std::string fault = descriptor_fault(content);
  if (!fault.empty())
    refuse("cannot write descriptor \"" + std::string(file_name) + "\" on this domain with " +
           std::string(settings) + ": " + fault);
}

// ---- at start-up --------------------------------------------------------

std::string basic_argument_fault(const RunSettings& s) {
  const Setting& width_setting = basic_width_setting(s);
  const float width = basic_width(s);
  // Only a negative width is refused; a width of 0 passes here.
  if (width < 0.0f)
    return named(width_setting, width) +
           " gives the basic product's latlon grid no points: it must not be negative";
  if (!(s.grid_spacing > 0.0f)) return {};  // the spacing comes from DX
  // These sizes are not kept. check_basic works them out again after the domain attributes,
  // whichever spacing applies.
  std::int32_t nx = 0, ny = 0;
  return latlon_grid_fault("the basic product's latlon grid",
                           named(width_setting, width) + " with " +
                               named(kGridSpacing, s.grid_spacing),
                           width, given_spacing(s.grid_spacing), s.aspect_ratio, nx, ny);
}

std::string cylinder_argument_fault(const RunSettings& s) {
  // The three cylinder settings are checked in this order and the first fault is reported. A
  // cyl_dr of 0 passes (it asks for the automatic spacing, checked later against DY), and a
  // cyl_dazimuth of exactly 720 passes.
  if (s.cyl_dr < 0.0f)
    return named(kCylDr, s.cyl_dr) +
           " gives the storm cylinder no rings: it must not be negative (0: automatic)";
  if (s.cyl_radius < 0.0f)
    return named(kCylRadius, s.cyl_radius) +
           " gives the storm cylinder no rings: it must not be negative";
  if (s.cyl_dazimuth > kLargestAzimuthSpacing)
    return named(kCylDazimuth, s.cyl_dazimuth) +
           " gives the storm cylinder no azimuth: it must be at most 720 degrees";
  return {};
}

// ---- after the domain attributes -----------------------------------------

// The name of the first level product's descriptors that is on.
std::string_view level_descriptor_stem(const RunSwitches& on) {
  // This is called only when a level product is on, so reaching "height" means only the height
  // product is. Sigma is taken before pressure, and pressure before height.
  if (on.do_sigma) return "sigma";
  if (on.do_pressure) return "press";
  return "height";
}

ProductGrid check_level_products(const RunConfig& config, const GridSizes& sizes,
                                 const DomainAttributes& domain) {
  const RunSwitches& on = config.switches;
  const ProductGrid grid = level_product_grid(sizes, domain, on.refine_levels);
  if (!plane_fits_record(grid.nx, grid.ny))
    refuse(std::string("the level products' grid of ") + points_text(grid.nx, grid.ny) +
           (on.refine_levels ? " (the A-grid refined threefold, argument 11 (refine_coarse))"
                             : " (the A-grid)") +
           " is too large for one record");
  std::int32_t ny_std = 0;
  // The standard grid's row count comes from nx times aspect_ratio. For example, nx 201 with
  // aspect_ratio 50,000 gives 10,050,000, above the limit, and is refused.
  if (!grid_count(static_cast<float>(grid.nx) * config.settings.aspect_ratio, ny_std))
    refuse(named(kAspectRatio, config.settings.aspect_ratio) +
           " gives the level products' standard grid of " + std::to_string(grid.nx) +
           " points a row more than " + std::to_string(kLargestCount) + " rows");

  // The sigma product has the history file's nz levels; otherwise the descriptor is tested with
  // kHeightLevelCount levels.
  const std::int32_t levels = on.do_sigma ? sizes.nz : kHeightLevelCount;
  const std::string stem(level_descriptor_stem(on));
  // The rotated descriptor is tested first, then the standard one, whose axes come from the
  // domain's centre and aspect_ratio. A fault blames the A-grid or aspect_ratio respectively,
  // under the names of the first level product that is on.
  for (const bool standard : {false, true}) {
    const HorizontalAxes axes =
        standard ? standard_axes(grid, domain.cen_lon, domain.cen_lat, config.settings.aspect_ratio)
                 : rotated_axes(grid);
    // The descriptor built for the test has the grid's axes, `levels` index levels, tdef_count
    // times and the single variable line "tt".
    DescriptorContent c;
    c.pdef = axes.pdef;
    c.x = axes.x;
    c.y = axes.y;
    c.z = index_axis(levels);
    c.tdef_count = config.settings.tdef_count;
    c.variables = {VariableLine{"tt", levels, "air temperature (K)"}};
    check_descriptor_on_domain(c, stem + (standard ? "_std.ctl" : "_rot.ctl"),
                               standard ? named(kAspectRatio, config.settings.aspect_ratio)
                                        : std::string("the A-grid"));
  }
  return grid;
}

void check_swath(const RunConfig& config, const DomainAttributes& domain, ProductGrids& grids) {
  const RunSettings& s = config.settings;
  // The swath always takes box_width_d1 and DX itself as its spacing, whatever domain_id is. Its
  // sizes land in grids.swath_nx and swath_ny, which the descriptor then uses.
  refuse_if(latlon_grid_fault("the swath grid", named(kBoxWidthD1, s.box_width_d1), s.box_width_d1,
                              dx_spacing(domain.dx, domain.dx), s.aspect_ratio, grids.swath_nx,
                              grids.swath_ny));
  check_descriptor_on_domain(swath_descriptor(config, domain, grids.swath_nx, grids.swath_ny),
                             "swath_std.ctl", named(kBoxWidthD1, s.box_width_d1));
}

void check_basic(const RunConfig& config, const DomainAttributes& domain, ProductGrids& grids) {
  const RunSettings& s = config.settings;
  const bool coarse = config.switches.coarse_domain;
  // On a coarse domain DX is multiplied by kOneThird, so DX 0.09 gives about 0.03 degrees. A
  // positive grid_spacing overrides both, and the spacing's text names whichever source was used.
  const float dxs = coarse ? domain.dx * kOneThird : domain.dx;
  const float d = s.grid_spacing > 0.0f ? s.grid_spacing : dxs;
  const Spacing spacing = s.grid_spacing > 0.0f ? given_spacing(d)
                                                : dx_spacing(domain.dx, d, coarse);
  const std::string width_text = named(basic_width_setting(s), basic_width(s));
  refuse_if(latlon_grid_fault("the basic product's latlon grid", width_text, basic_width(s),
                              spacing, s.aspect_ratio, grids.basic_nx, grids.basic_ny));
  // A frame whose grid cannot be placed about its centre writes it about
  // the rotated grid's origin: that grid must be describable.
  StandardGrid grid;
  grid.nxo = grids.basic_nx;
  grid.nyo = grids.basic_ny;
  grid.dxo = grid.dyo = d;
  place_standard_grid_on_origin(grid, domain, GridCoordinates::Earth);
  // The basic and the surface descriptors are both tested on this same grid, so either can refuse
  // the width.
  check_descriptor_on_domain(basic_descriptor(config, grid), "basic_std.ctl", width_text);
  check_descriptor_on_domain(surface_descriptor(config, grid), "bas2d_std.ctl", width_text);
}

void check_cylinder(const RunConfig& config, const DomainAttributes& domain, ProductGrids& grids) {
  // A DY below 0.005 degrees gives no automatic ring spacing.
  if (config.settings.cyl_dr == 0.0f && automatic_ring_spacing(domain.dy) < 1.0f)
    refuse("argument 23 (cyl_dr) 0 asks for the storm cylinder's automatic ring spacing, \"DY\" "
           "* 100 km rounded, and the history file's attribute \"DY\" (" +
           shortest_text(domain.dy) + ") gives 0 km: give cyl_dr a ring spacing in km");
  // The dimensions are worked out again with the real DY and kept in grids.cylinder, whichever way
  // the spacing is chosen; both cylinder descriptors are then tested.
  grids.cylinder = cylinder_dimensions(config.settings, domain.dy);
  check_cylinder_descriptors(cylinder_descriptors(config, grids.cylinder), "height_cyl.ctl",
                             "height_cpr.ctl");
}

}  // namespace

std::string argument_settings_fault(const RunConfig& config) {
  const RunSettings& s = config.settings;
  const RunSwitches& on = config.switches;
  // The checks run in this order and the first fault wins. Each is skipped when its products are
  // off, so a negative aspect_ratio passes when only the cylinder and CFAD products are on.
  if (any_descriptor(on) && (s.tdef_count < 1 || s.tdef_count > kLargestCount))
    return "argument " + std::to_string(kTdefCount.position) + " (" + kTdefCount.name + ") " +
           std::to_string(s.tdef_count) +
           " is no number of times a descriptor can declare: it must lie in 1.." +
           std::to_string(kLargestCount);
  // The negated test refuses 0, negative values and NaN alike.
  if (any_latlon_product(on) && !(s.aspect_ratio > 0.0f))
    return named(kAspectRatio, s.aspect_ratio) +
           " gives the latlon grids no rows: it must be positive (0: 0.8)";
  // A box_width_d1 of 0 passes here; the swath grid's sizes are checked after the domain
  // attributes, when DX is known.
  if (on.do_swath && s.box_width_d1 < 0.0f)
    return named(kBoxWidthD1, s.box_width_d1) +
           " gives the swath grid no points: it must not be negative";
  if (on.do_basic)
    if (auto fault = basic_argument_fault(s); !fault.empty()) return fault;
  if (on.do_cylinder)
    if (auto fault = cylinder_argument_fault(s); !fault.empty()) return fault;
  return {};
}

void check_argument_settings(const RunConfig& config) {
  refuse_if(argument_settings_fault(config));
  // A ring spacing that is given needs no domain attribute: the cylinder's
  // dimensions and descriptors are known now.
  if (config.switches.do_cylinder && config.settings.cyl_dr > 0.0f) {
    // check_cylinder works these dimensions out again with the history file's DY and keeps them.
    const CylinderDimensions dims = cylinder_dimensions(config.settings, 0.0f);
    check_cylinder_descriptors(cylinder_descriptors(config, dims), "height_cyl.ctl",
                               "height_cpr.ctl");
  }
}

// Runs after the history file's sizes and domain attributes are read. The checks go swath, level
// products, basic, cylinder, then CFAD, and the first refusal ends the run. The grids of products
// that are off keep their defaults.
ProductGrids check_domain_settings(const RunConfig& config, const GridSizes& sizes,
                                   const DomainAttributes& domain) {
  const RunSwitches& on = config.switches;
  ProductGrids grids;
  if (on.do_swath) check_swath(config, domain, grids);
  if (any_level_product(on)) grids.level = check_level_products(config, sizes, domain);
  if (on.do_basic) check_basic(config, domain, grids);
  if (on.do_cylinder) check_cylinder(config, domain, grids);
  if (on.do_cfad)
    check_descriptor_on_domain(cfad_descriptor(sizes.nz, config.settings.tdef_count),
                               "cfads_demo.ctl", "the history file's levels");
  return grids;
}

}  // namespace tevanor
