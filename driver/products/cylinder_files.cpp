/*
 * Writes one frame of the height-cylinder product. It first checks that the surface planes and
 * every level field match the (n_az + 1) x (n_r + 1) cylinder, then builds the rectangular and
 * polar descriptors from the cylinder's dimensions and checks them. Only then does it append the
 * records and rewrite both descriptors, so a frame that fails a check leaves all three files
 * untouched. The variable lines list the surface stack and then one line per kCylinderLevelTable
 * entry with kHeightLevelCount levels; a reader pairs them with the records in file order.
 */
#include "cylinder_files.hpp"

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "descriptor.hpp"
#include "fixed_format.hpp"
#include "plane_record.hpp"
#include "stop.hpp"
#include "surface_stack_lines.hpp"

namespace tevanor {

namespace {

constexpr std::string_view kDataFile = "height_cyl.dat";
constexpr std::string_view kRectangularTitle = "Height-cylinder data on rectangular grid";
constexpr std::string_view kPolarTitle = "Height-cylinder data on polar projection";

constexpr NumberField kF10_3{10, 3};
constexpr NumberField kF13_6{13, 6};

// The x axis starts at the bearing of azimuth 0 (south); the rectangular
// y axis at the centre; the polar y axis puts ring 0 at -90 and ring n_r at
// -80 degrees latitude.
constexpr float kFirstBearing = -180.0f;
constexpr float kFullCircle = 360.0f;
constexpr float kPolarFirst = -90.0f;
constexpr float kPolarBand = 10.0f;
// Turns dr_m into the rectangular y step in km; for example, dr_m = 2000 gives a step of 2 km.
constexpr float kKmPerMetre = 0.001f;

// Descriptions of the level fields, in kCylinderLevelTable order:
// pp qq cw tt td qt uu vv ww ux vx mw rh.
constexpr std::array<std::string_view, kCylinderLevelFields> kLevelDescriptions = {
    "air  pressure  (mb)",       "specific humidity (kg/kg)",     "total condensate  (kg/kg)",
    "air  temperature  (K)",     "dewpoint temperature (K)",      "equiv. pot. temperature (K)",
    "outward radial wind (m/s)", "CCW tangential wind (m/s)",     "vertical  wind (m/s)",
    "horizontal divergence (/s)", "relative vorticity (/s)",      "vertical mass flux (kg/m^2/s)",
    "relative humidity (%)",
};

// Starts from the rotated wording of the surface stack and rewords u10 and v10 as radial and
// tangential. It then adds one line per level field, each spanning kHeightLevelCount levels, with
// the description at the same index.
std::vector<VariableLine> variable_lines(bool accumulate_precip) {
  std::vector<VariableLine> lines = surface_stack_lines(accumulate_precip, StackWording::Rotated);
  set_description(lines, "u10", "10m   radial   wind (m/s)");
  set_description(lines, "v10", "10m tangential wind (m/s)");
  for (std::size_t n = 0; n < kCylinderLevelTable.size(); ++n)
    lines.push_back(VariableLine{std::string(kCylinderLevelTable[n].name), kHeightLevelCount,
                                 std::string(kLevelDescriptions[n])});
  return lines;
}

// True when the formatted number has no non-zero digit, as in "0.000" or "-0.000".
bool shows_as_zero(const std::string& text) {
  return text.find_first_of("123456789") == std::string::npos;
}

// A positive step too small for its number field would be written as 0.
void check_step_shows(float step, NumberField field, std::string_view what,
                      std::string_view file_name) {
  // For example, a step of 0.0004 formats as "0.000" in F10.3, so the run ends naming the
  // descriptor file.
  if (shows_as_zero(fmt_f(step, field.width, field.decimals)))
    fail_run("tevanor: cannot write descriptor \"" + std::string(file_name) + "\": " +
             std::string(what) + " " + std::to_string(step) + " shows as 0 in F" +
             std::to_string(field.width) + "." + std::to_string(field.decimals));
}

// Holds what both descriptors share; x and y are filled in afterwards by cylinder_descriptors.
DescriptorContent base_content(const RunConfig& config, std::string_view title) {
  DescriptorContent content;
  content.data_file = kDataFile;
  content.title = title;
  content.z = levels_axis(kHeightLevels);
  content.tdef_count = config.settings.tdef_count;
  content.variables = variable_lines(config.switches.accumulate_precip);
  return content;
}

void write_records(const CylinderSample& c, OutputFile& data) {
  // n_az and n_r count intervals, so each axis carries one more point than its count.
  const int na = c.dims.n_az + 1, nr = c.dims.n_r + 1;
  std::vector<std::span<const float>> planes;
  // The planes vector is the record order: surface planes 1..kCylinderSurfacePlanes, then each
  // level field's heights from level 1 upward, which kCylinderFrameRecords counts.
  for (int plane = 1; plane <= kCylinderSurfacePlanes; ++plane)
    planes.push_back(c.surface.level(plane));
  for (const Field3* field : cylinder_level_fields(c))
    for (int k = 1; k <= kHeightLevelCount; ++k) planes.push_back(field->level(k));
  append_plane_records(data, planes, na, nr);
}

void check_shapes(const CylinderSample& c) {
  const int na = c.dims.n_az + 1, nr = c.dims.n_r + 1;
  auto fits = [&](const Field3& f, int nz) { return f.nx() == na && f.ny() == nr && f.nz() == nz; };
  bool ok = fits(c.surface, kCylinderSurfacePlanes);
  // Once ok is false, the && skips the remaining fits calls; any single mismatch ends the run.
  for (const Field3* field : cylinder_level_fields(c)) ok = ok && fits(*field, kHeightLevelCount);
  if (!ok)
    fail_run("tevanor: cannot write " + std::string(kDataFile) +
             ": the cylinder arrays do not match its " + std::to_string(na) + " x " +
             std::to_string(nr) + " points");
}

}  // namespace

CylinderDescriptors cylinder_descriptors(const RunConfig& config, const CylinderDimensions& d) {
  // For example, n_az = 72 gives a 5 degree step, so the n_az + 1 columns run from -180 to 180.
  const float daz = kFullCircle / static_cast<float>(d.n_az);
  const float dkm = d.dr_m * kKmPerMetre;
  // With ring 0 alone the single ring takes the whole polar band.
  const float dpol = d.n_r > 0 ? kPolarBand / static_cast<float>(d.n_r) : kPolarBand;

  CylinderDescriptors c{base_content(config, kRectangularTitle), base_content(config, kPolarTitle)};
  c.rectangular.x = linear_axis(d.n_az + 1, kFirstBearing, daz, kF10_3, kF10_3);
  c.rectangular.y = linear_axis(d.n_r + 1, 0.0f, dkm, kF10_3, kF10_3);
  // The polar x axis has the same start and step as the rectangular one and differs only in
  // printing its step as F13.6.
  c.polar.x = linear_axis(d.n_az + 1, kFirstBearing, daz, kF10_3, kF13_6);
  c.polar.y = linear_axis(d.n_r + 1, kPolarFirst, dpol, kF10_3, kF13_6);
  return c;
}

void check_cylinder_descriptors(const CylinderDescriptors& c, std::string_view rectangular_name,
                                std::string_view polar_name) {
  check_descriptor(c.rectangular, rectangular_name);
  check_descriptor(c.polar, polar_name);
  // Each step is checked in the same number field that linear_axis was given for it above.
  check_step_shows(c.rectangular.x.step, kF10_3, "XDEF step", rectangular_name);
  check_step_shows(c.rectangular.y.step, kF10_3, "YDEF step", rectangular_name);
  check_step_shows(c.polar.x.step, kF13_6, "XDEF step", polar_name);
  check_step_shows(c.polar.y.step, kF13_6, "YDEF step", polar_name);
}

void write_cylinder_files(const RunConfig& config, const CylinderSample& cylinder,
                          CylinderFiles files) {
  // The shape check and both descriptor checks come before the first write, so a failure leaves
  // the files untouched.
  check_shapes(cylinder);
  const CylinderDescriptors descriptors = cylinder_descriptors(config, cylinder.dims);
  check_cylinder_descriptors(descriptors, files.rectangular.name(), files.polar.name());

  write_records(cylinder, files.data);
  write_descriptor(files.rectangular, descriptors.rectangular);
  write_descriptor(files.polar, descriptors.polar);
  files.data.close();
  files.rectangular.close();
  files.polar.close();
}

}  // namespace tevanor
