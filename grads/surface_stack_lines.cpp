/*
 * Builds the surface stack's variable lines from constant tables, in stack order: seven leading
 * planes, one prc line whose text follows accumulate_precip, ten middle planes, the two 2-m planes
 * only when asked, the two 10-m planes, and a wind pair chosen by wording. That makes 22 lines, or
 * 24 with the 2-m planes. set_description then rewords one line in place.
 */
#include "surface_stack_lines.hpp"

#include <cassert>

namespace tevanor {

namespace {

struct StackText {
  std::string_view name;
  std::string_view description;
};

constexpr StackText kLeadingPlanes[] = {
    {"xx", "Earth longitude (deg)"},
    {"yy", "Earth latitude  (deg)"},
    {"zs", "Earth topography (m)"},
    {"sm", "Sea mask (0/1: land/sea)"},
    {"z0m", "momentum roughness height (m)"},
    {"z0t", "thermal  roughness height (m)"},
    {"uf", "friction velocity  (m/s)"},
};
constexpr StackText kAccumulatedPrecip{"prc", "accumulated precipitation (mm)"};
constexpr StackText kPrecipRate{"prc", "precipitation rate (mm/hr)"};
constexpr StackText kMiddlePlanes[] = {
    {"cwh", "column water condensate (mm)"},
    {"qqh", "column precipitable water (mm)"},
    {"ps", "surface air pressure (mb)"},
    {"p0", "mean-sea-level pressure (mb)"},
    {"tw", "sensible heat flux (W/m^2)"},
    {"qw", "latent   heat flux (W/m^2)"},
    {"ts", "surface air temperature (K)"},
    {"qs", "surface specific humidity (kg/kg)"},
    {"sst", "sea-surface temperature (K)"},
    {"ssq", "sea-sfc specific humidity (kg/kg)"},
};
constexpr StackText k2mPlanes[] = {
    {"t02", "2-m air temperature (K)"},
    {"td2", "2-m dewpoint temperature (K)"},
};
constexpr StackText k10mPlanes[] = {
    {"t10", "10m air temperature (K)"},
    {"q10", "10m specific humidity (kg/kg)"},
};
constexpr StackText kRotatedWinds[] = {
    {"u10", "rotated 10m x-wind (m/s)"},
    {"v10", "rotated 10m y-wind (m/s)"},
};
constexpr StackText kStandardWinds[] = {
    {"u10", "10m zonal wind comp (m/s)"},
    {"v10", "10m meridional wind (m/s)"},
};

// The table's views are copied into owned strings, so the returned lines do not depend on the
// tables. Every stack line carries 0 in its middle field.
void add(std::vector<VariableLine>& lines, const StackText& text) {
  lines.push_back(VariableLine{std::string(text.name), 0, std::string(text.description)});
}

}  // namespace

std::vector<VariableLine> surface_stack_lines(bool accumulate_precip, StackWording wording,
                                              bool with_2m_planes) {
  std::vector<VariableLine> lines;
  // Reserving the larger count (24) covers both layouts, so the vector never grows while it is
  // filled.
  lines.reserve(kSurfaceStackPlanesWith2m);
  for (const auto& text : kLeadingPlanes) add(lines, text);
  // Both prc entries share the name, and only the description differs, so prc keeps the same
  // position either way.
  add(lines, accumulate_precip ? kAccumulatedPrecip : kPrecipRate);
  for (const auto& text : kMiddlePlanes) add(lines, text);
  if (with_2m_planes)
    for (const auto& text : k2mPlanes) add(lines, text);
  for (const auto& text : k10mPlanes) add(lines, text);
  for (const auto& text : wording == StackWording::Rotated ? kRotatedWinds : kStandardWinds)
    add(lines, text);
  return lines;
}

void set_description(std::vector<VariableLine>& lines, std::string_view name,
                     std::string_view description) {
  // Only the first line with the name changes. The stack's names are all distinct, so that is the
  // only one.
  for (auto& line : lines) {
    if (line.name == name) {
      line.description = description;
      return;
    }
  }
  // With NDEBUG this assert does nothing, and an absent name leaves the lines unchanged.
  assert(!"set_description: no line of that name");
}

}  // namespace tevanor
