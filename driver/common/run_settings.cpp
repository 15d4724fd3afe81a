// Reading the run settings from the command line and deriving the switches.
#include "run_settings.hpp"

#include <variant>

#include "free_input.hpp"
#include "stop.hpp"
#include "text.hpp"

namespace tevanor {

namespace {

// Where positions 2 to 29 go, in position order.
using SettingMember =
    std::variant<std::int32_t RunSettings::*, float RunSettings::*, std::string RunSettings::*>;

struct SettingSlot {
  const char* name;
  SettingMember member;
};

const SettingSlot kSettingSlots[] = {
    {"do_sigma", &RunSettings::do_sigma},
    {"do_pressure", &RunSettings::do_pressure},
    {"do_height", &RunSettings::do_height},
    {"do_swath", &RunSettings::do_swath},
    {"do_basic", &RunSettings::do_basic},
    {"do_cylinder", &RunSettings::do_cylinder},
    {"track_tilt", &RunSettings::track_tilt},
    {"do_cfad", &RunSettings::do_cfad},
    {"keep_rim", &RunSettings::keep_rim},
    {"refine_coarse", &RunSettings::refine_coarse},
    {"surface_layer", &RunSettings::surface_layer},
    {"domain_id", &RunSettings::domain_id},
    {"basin_letter", &RunSettings::basin_letter},
    {"cyclone_number", &RunSettings::cyclone_number},
    {"start_date", &RunSettings::start_date},
    {"box_width", &RunSettings::box_width},
    {"box_width_d1", &RunSettings::box_width_d1},
    {"aspect_ratio", &RunSettings::aspect_ratio},
    {"grid_spacing", &RunSettings::grid_spacing},
    {"center_on_storm", &RunSettings::center_on_storm},
    {"cyl_radius", &RunSettings::cyl_radius},
    {"cyl_dr", &RunSettings::cyl_dr},
    {"cyl_dazimuth", &RunSettings::cyl_dazimuth},
    {"technique", &RunSettings::technique},
    {"init_wind10", &RunSettings::init_wind10},
    {"rereduce_mslp", &RunSettings::rereduce_mslp},
    {"accumulate_precip", &RunSettings::accumulate_precip},
    {"tdef_count", &RunSettings::tdef_count},
};
static_assert(std::size(kSettingSlots) == kArgumentCount - 1);

const char* const kHistoryFieldNames[kHistoryFieldCount] = {
    "U10", "V10", "MSLP", "ACPREC", "NPREC", "XTIME", "HLAT",  "HLON", "Z0",   "SM",   "FIS",  "SST",
    "QS",  "THS", "USTAR", "TWBS",  "QWBS",  "U",     "V",     "W",    "T",    "Q",    "PINT", "CWM",
};

constexpr float kDefaultAspectRatio = 0.8f;
constexpr float kCoarseSpacing = 0.1f;  // rotated degrees

// Reads one value into the setting; false when the text holds none.
bool read_setting(std::string_view text, const SettingMember& member, RunSettings& settings) {
  struct Reader {
    std::string_view text;
    RunSettings& settings;
    bool operator()(std::int32_t RunSettings::*m) const {
      return read_free_integer(text, settings.*m);
    }
    bool operator()(float RunSettings::*m) const { return read_free_real(text, settings.*m); }
    bool operator()(std::string RunSettings::*m) const {
      return read_free_text(text, settings.*m);
    }
  };
  return std::visit(Reader{text, settings}, member);
}

const char* expected_value(const SettingMember& member) {
  switch (member.index()) {
    case 0:
      return "a whole number";
    case 1:
      return "a number";
    default:
      return "a text";
  }
}

std::string missing_diagnostic(int position, const char* name, std::size_t given) {
  return "tevanor: argument " + std::to_string(position) + " (" + name +
         ") is missing: the program takes " + std::to_string(kArgumentCount) +
         " arguments, " + std::to_string(given) + " were given";
}

std::string unreadable_diagnostic(int position, const SettingSlot& slot, std::string_view text) {
  return "tevanor: argument " + std::to_string(position) + " (" + slot.name + ") \"" +
         std::string(text) + "\" is not " + expected_value(slot.member);
}

bool on(std::int32_t setting) { return setting == 1; }

// start_date is written in 10 and 11 columns and read back as YYYYMMDDHH.
constexpr std::int32_t kFirstTenDigitNumber = 1'000'000'000;

// The texts of the ATCF records are separated by commas.
bool holds_separator(const std::string& text) {
  return text.find_first_of(",'\"") != std::string::npos;
}

std::string refused(int position, const char* name, const std::string& value,
                    const std::string& reason) {
  return "tevanor: argument " + std::to_string(position) + " (" + name + ") \"" + value +
         "\" " + reason;
}

}  // namespace

std::string argument_value_fault(const std::vector<std::string>& arguments,
                                 const RunSettings& settings) {
  if (!arguments.empty() && arguments[0].size() > kHistoryFileLength)
    return "tevanor: argument 1 (history_file) is " + std::to_string(arguments[0].size()) +
           " characters long: a path of at most " + std::to_string(kHistoryFileLength) +
           " characters is taken";
  if (settings.start_date < kFirstTenDigitNumber)
    return refused(16, "start_date", std::to_string(settings.start_date),
                   "is not a date of ten digits (YYYYMMDDHH)");
  if (holds_separator(settings.cyclone_number))
    return refused(15, "cyclone_number", settings.cyclone_number,
                   "holds a comma or a quote, which would split the ATCF records");
  if (holds_separator(settings.technique))
    return refused(25, "technique", settings.technique,
                   "holds a comma or a quote, which would split the ATCF records");
  return {};
}

bool parse_run_settings(const std::vector<std::string>& arguments, RunSettings& settings,
                        std::string& diagnostic) {
  settings.history_file = padded(arguments.empty() ? std::string_view() : arguments[0],
                                 kHistoryFileLength);
  for (std::size_t index = 1; index < kArgumentCount; ++index) {
    const int position = static_cast<int>(index) + 1;
    const SettingSlot& slot = kSettingSlots[index - 1];
    if (index >= arguments.size()) {
      diagnostic = missing_diagnostic(position, slot.name, arguments.size());
      return false;
    }
    const std::string_view text = std::string_view(arguments[index]).substr(0, kArgumentTextLength);
    if (!read_setting(text, slot.member, settings)) {
      diagnostic = unreadable_diagnostic(position, slot, arguments[index]);
      return false;
    }
  }
  return true;
}

void derive_run_switches(RunConfig& config) {
  RunSettings& s = config.settings;
  RunSwitches& w = config.switches;
  w.do_sigma = on(s.do_sigma);
  w.do_pressure = on(s.do_pressure);
  w.do_height = on(s.do_height);
  w.do_swath = on(s.do_swath);
  w.do_basic = on(s.do_basic);
  w.do_cylinder = on(s.do_cylinder);
  w.track_tilt = on(s.track_tilt);
  w.do_cfad = on(s.do_cfad);
  w.keep_rim = on(s.keep_rim);
  w.surface_layer = on(s.surface_layer);
  w.rereduce_mslp = on(s.rereduce_mslp);
  w.accumulate_precip = on(s.accumulate_precip);

  w.height_fields = w.do_height || w.do_cylinder;
  w.any_3d_product = w.do_sigma || w.do_pressure || w.do_height || w.do_basic ||
                     w.do_cylinder || w.do_cfad || w.rereduce_mslp;

  if (s.basin_letter == "L") {
    w.basin_code = "AL";
  } else if (s.basin_letter == "E") {
    w.basin_code = "EP";
  } else {
    w.basin_code = "XX";
  }

  if (s.aspect_ratio == 0.0f) s.aspect_ratio = kDefaultAspectRatio;

  HistoryFieldTable& table = config.history_fields;
  for (int n = 0; n < kHistoryFieldCount; ++n) {
    table.names[n] = padded(kHistoryFieldNames[n], kHistoryNameLength);
  }
  table.active_count = w.any_3d_product ? kHistoryFieldCount : kHistoryFieldCount2d;
}

void read_run_settings(const std::vector<std::string>& arguments, RunConfig& config) {
  std::string diagnostic;
  if (!parse_run_settings(arguments, config.settings, diagnostic)) fail_run(diagnostic);
  diagnostic = argument_value_fault(arguments, config.settings);
  if (!diagnostic.empty()) fail_run(diagnostic);
  derive_run_switches(config);
}

void derive_grid_flags(float dx, RunConfig& config) {
  config.switches.coarse_domain = dx > kCoarseSpacing;
  config.switches.refine_levels = config.switches.coarse_domain && config.settings.refine_coarse == 1;
}

}  // namespace tevanor
