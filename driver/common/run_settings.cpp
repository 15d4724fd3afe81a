// Reading the run settings from the command line and deriving the switches.
#include "run_settings.hpp"

#include "free_input.hpp"
#include "stop.hpp"
#include "text.hpp"

namespace tevanor {

namespace {

// Positions 2 to 29, in position order.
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
// One slot per argument after history_file, so setting_slot(position) reads kSettingSlots[position
// - 2]. The assert ties the table to kArgumentCount.
static_assert(std::size(kSettingSlots) == kArgumentCount - 1);

// derive_run_switches pads each of these names to kHistoryNameLength. It sets active_count to
// kHistoryFieldCount when a 3D product is selected and to kHistoryFieldCount2d otherwise.
const char* const kHistoryFieldNames[kHistoryFieldCount] = {
    "U10", "V10", "MSLP", "ACPREC", "NPREC", "XTIME", "HLAT",  "HLON", "Z0",   "SM",   "FIS",  "SST",
    "QS",  "THS", "USTAR", "TWBS",  "QWBS",  "U",     "V",     "W",    "T",    "Q",    "PINT", "CWM",
};

// derive_run_switches puts this in place of an aspect_ratio given as 0.
constexpr float kDefaultAspectRatio = 0.8f;
// derive_grid_flags treats a spacing above this value as a coarse domain.
constexpr float kCoarseSpacing = 0.1f;  // rotated degrees

// Reads one value into the setting; the fault when the text holds none.
FreeReadFault read_setting(std::string_view text, const SettingMember& member,
                           RunSettings& settings) {
  // The visitor picks the reader method that matches the member's type and writes through the
  // member pointer straight into `settings`. A refused read leaves the setting as it was.
  struct Reader {
    FreeInputReader reader;
    RunSettings& settings;
    bool operator()(std::int32_t RunSettings::*m) { return reader.integer(settings.*m); }
    bool operator()(float RunSettings::*m) { return reader.real(settings.*m); }
    bool operator()(std::string RunSettings::*m) { return reader.text(settings.*m); }
  };
  Reader read{FreeInputReader(text), settings};
  // Only the first value of the text is read; anything after it is ignored.
  std::visit(read, member);
  return read.reader.fault();
}

const char* expected_value(const SettingMember& member) {
  // The index is treated as the type of the alternative: 0 is the integer member, 1 the float
  // member, and anything else the text member, matching the overloads of Reader.
  switch (member.index()) {
    case 0:
      return "a whole number";
    case 1:
      return "a number";
    default:
      return "a text";
  }
}

// What the setting's type can hold, for a number it cannot.
const char* value_range(const SettingMember& member) {
  // The float range runs from the smallest subnormal value to the largest finite value.
  return member.index() == 0
             ? "a whole number from -2147483648 to 2147483647"
             : "a number of magnitude from 1.4e-45 to 3.4028235e+38, or 0";
}

// The names of positions first..last, with "to" between the ends.
std::string named_positions(int first, int last) {
  const auto named = [](int position) {
    // Position 2 is kSettingSlots[0], so named(3) gives "3 (do_pressure)".
    return std::to_string(position) + " (" + kSettingSlots[position - 2].name + ")";
  };
  if (first == last) return "argument " + named(first) + " is missing";
  return "arguments " + named(first) + " to " + named(last) + " are missing";
}

// `given` counts history_file as well. With 5 arguments the parse stops at position 6 and reports
// positions 6 (do_basic) through the last one as missing. With 0 arguments the message says only
// that no arguments were given.
std::string missing_diagnostic(int position, std::size_t given) {
  const std::string takes = "the program takes " + std::to_string(kArgumentCount);
  if (given == 0) return "tevanor: no arguments were given: " + takes + "\n" + usage_line();
  const std::string count =
      std::to_string(given) + (given == 1 ? " argument was" : " arguments were") + " given";
  return "tevanor: " + count + ": " + takes + ", and " +
         named_positions(position, kArgumentCount) + "\n" + usage_line();
}

std::string unreadable_diagnostic(int position, const SettingSlot& slot, std::string_view text,
                                  FreeReadFault fault) {
  // `text` is the whole argument as written, not the part cut to kArgumentTextLength, so the
  // message shows what the user typed.
  const std::string start = "tevanor: argument " + std::to_string(position) + " (" + slot.name +
                            ") \"" + std::string(text) + "\" ";
  if (fault == FreeReadFault::OutOfRange)
    return start + "is out of range for the setting: " + value_range(slot.member);
  return start + "is not " + expected_value(slot.member);
}

// Only exactly 1 turns a switch on; 2 or -1 leave it off.
bool on(std::int32_t setting) { return setting == 1; }

// start_date is written in 10 and 11 columns and read back as YYYYMMDDHH.
constexpr std::int32_t kFirstTenDigitNumber = 1'000'000'000;
constexpr int kMonths = 12, kHoursPerDay = 24;

// A century year is a leap year only when it divides by 400, so 1900 is not one and 2000 is.
bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  constexpr int kDays[kMonths] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // month must be in 1..12; start_date_fault checks it before calling this.
  return month == 2 && leap_year(year) ? 29 : kDays[month - 1];
}

std::string two_digits(int n) {
  // Adds a leading zero below 10: 7 becomes "07".
  std::string text(n < 10 ? 1 : 0, '0');
  text += std::to_string(n);
  return text;
}

// Why start_date is no date YYYYMMDDHH; empty when it is one.
std::string start_date_fault(std::int32_t date) {
  // Any value below ten digits is refused here, negative values included. From the right, the hour
  // is the last two digits, the day the two before it, the month the two before that, and the year
  // everything above. The month is checked before the day, because days_in_month needs a valid
  // month.
  if (date < kFirstTenDigitNumber) return "is not a date of ten digits (YYYYMMDDHH)";
  const int hour = date % 100, day = date / 100 % 100, month = date / 10'000 % 100;
  const int year = date / 1'000'000;
  const std::string not_a_date = "is not a date (YYYYMMDDHH): ";
  if (month < 1 || month > kMonths) return not_a_date + "there is no month " + two_digits(month);
  if (day < 1 || day > days_in_month(year, month))
    return not_a_date + "month " + two_digits(month) + " of " + std::to_string(year) +
           " has no day " + two_digits(day);
  if (hour >= kHoursPerDay) return not_a_date + "there is no hour " + two_digits(hour) + " (00 to 23)";
  return {};
}

// The texts of the ATCF records are separated by commas.
bool holds_separator(const std::string& text) {
  // Quotes are refused as well as commas, because a text that starts with a quote is read as
  // quoted.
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
  // The length is checked on the raw argument, because parse_run_settings cuts history_file to
  // kHistoryFileLength and would hide an over-long path.
  if (!arguments.empty() && arguments[0].size() > kHistoryFileLength)
    return "tevanor: argument 1 (history_file) is " + std::to_string(arguments[0].size()) +
           " characters long: a path of at most " + std::to_string(kHistoryFileLength) +
           " characters is taken";
  if (const std::string fault = start_date_fault(settings.start_date); !fault.empty())
    return refused(16, "start_date", arguments.at(15), fault);
  if (holds_separator(settings.cyclone_number))
    return refused(15, "cyclone_number", settings.cyclone_number,
                   "holds a comma or a quote, which would split the ATCF records");
  if (holds_separator(settings.technique))
    return refused(25, "technique", settings.technique,
                   "holds a comma or a quote, which would split the ATCF records");
  return {};
}

const SettingSlot& setting_slot(int position) {
  return kSettingSlots[static_cast<std::size_t>(position - 2)];
}

std::string usage_line() {
  std::string line = "usage: tevanor history_file";
  for (const SettingSlot& slot : kSettingSlots) line += std::string(" ") + slot.name;
  return line;
}

bool parse_run_settings(const std::vector<std::string>& arguments, RunSettings& settings,
                        std::string& diagnostic) {
  // history_file is copied as it is and is not read by the free-format rules, so blanks or commas
  // in the path are kept.
  settings.history_file = padded(arguments.empty() ? std::string_view() : arguments[0],
                                 kHistoryFileLength);
  for (std::size_t index = 1; index < kArgumentCount; ++index) {
    const int position = static_cast<int>(index) + 1;
    const SettingSlot& slot = kSettingSlots[index - 1];
    if (index >= arguments.size()) {
      diagnostic = missing_diagnostic(position, arguments.size());
      return false;
    }
    // Only the first kArgumentTextLength characters are read.
    const std::string_view text = std::string_view(arguments[index]).substr(0, kArgumentTextLength);
    // Settings are written in position order, and the first refused argument stops the parse with
    // the earlier settings already written.
    const FreeReadFault fault = read_setting(text, slot.member, settings);
    if (fault != FreeReadFault::None) {
      diagnostic = unreadable_diagnostic(position, slot, arguments[index], fault);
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

  // Cylinder products need the height fields, so either switch turns them on.
  w.height_fields = w.do_height || w.do_cylinder;
  w.any_3d_product = w.do_sigma || w.do_pressure || w.do_height || w.do_basic ||
                     w.do_cylinder || w.do_cfad || w.rereduce_mslp;

  if (s.basin_letter == "L") {
    w.basin_code = "AL";
  } else if (s.basin_letter == "E") {
    w.basin_code = "EP";
  } else {
    // Any basin letter other than "L" or "E" gives "XX".
    w.basin_code = "XX";
  }

  // A zero aspect ratio means the default of 0.8; it is replaced before any later step reads it.
  if (s.aspect_ratio == 0.0f) s.aspect_ratio = kDefaultAspectRatio;

  HistoryFieldTable& table = config.history_fields;
  for (int n = 0; n < kHistoryFieldCount; ++n) {
    table.names[n] = padded(kHistoryFieldNames[n], kHistoryNameLength);
  }
  table.active_count = w.any_3d_product ? kHistoryFieldCount : kHistoryFieldCount2d;
}

void read_run_settings(const std::vector<std::string>& arguments, RunConfig& config) {
  std::string diagnostic;
  // The order matters. The free-format parse comes first, then the value checks that need the
  // parsed settings, and the switches are derived only from settings that passed both.
  if (!parse_run_settings(arguments, config.settings, diagnostic)) fail_run(diagnostic);
  diagnostic = argument_value_fault(arguments, config.settings);
  if (!diagnostic.empty()) fail_run(diagnostic);
  derive_run_switches(config);
}

void derive_grid_flags(float dx, RunConfig& config) {
  // dx is in rotated degrees: 0.15 marks a coarse domain, while 0.1 itself does not. refine_levels
  // also needs refine_coarse to be exactly 1.
  config.switches.coarse_domain = dx > kCoarseSpacing;
  config.switches.refine_levels = config.switches.coarse_domain && config.settings.refine_coarse == 1;
}

}  // namespace tevanor
