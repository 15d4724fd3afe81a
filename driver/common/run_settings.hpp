// Run settings: the 29 positional command-line values and the switches
// derived from them, read once at start-up and read-only afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace tevanor {

inline constexpr int kArgumentCount = 29;
inline constexpr std::size_t kHistoryFileLength = 240;
inline constexpr std::size_t kArgumentTextLength = 20;
inline constexpr std::size_t kHistoryNameLength = 19;
inline constexpr int kHistoryFieldCount = 24;
inline constexpr int kHistoryFieldCount2d = 10;

struct RunSettings {
  // Positions 1 to 29 of the command line.
  std::string history_file = std::string(kHistoryFileLength, ' ');  // 240, blank-padded
  std::int32_t do_sigma = 0;
  std::int32_t do_pressure = 0;
  std::int32_t do_height = 0;
  std::int32_t do_swath = 0;
  std::int32_t do_basic = 0;
  std::int32_t do_cylinder = 0;
  std::int32_t track_tilt = 0;
  std::int32_t do_cfad = 0;
  std::int32_t keep_rim = 0;
  std::int32_t refine_coarse = 0;
  std::int32_t surface_layer = 0;
  std::int32_t domain_id = 0;
  std::string basin_letter = " ";     // 1 character
  std::string cyclone_number = "  ";  // 2 characters
  std::int32_t start_date = 0;        // YYYYMMDDHH
  float box_width = 0.0f;
  float box_width_d1 = 0.0f;
  float aspect_ratio = 0.0f;
  float grid_spacing = 0.0f;
  std::int32_t center_on_storm = 0;
  float cyl_radius = 0.0f;
  float cyl_dr = 0.0f;
  float cyl_dazimuth = 0.0f;
  std::string technique = "    ";  // 4 characters
  std::int32_t init_wind10 = 0;
  std::int32_t rereduce_mslp = 0;
  std::int32_t accumulate_precip = 0;
  std::int32_t tdef_count = 0;
};

// Where the values of positions 2 to 29 go, and the names the messages
// give them.
using SettingMember =
    std::variant<std::int32_t RunSettings::*, float RunSettings::*, std::string RunSettings::*>;

struct SettingSlot {
  const char* name;
  SettingMember member;
};

// The setting of `position`, 2 to 29.
const SettingSlot& setting_slot(int position);

// Switches derived once from the settings (a switch is on when its setting
// equals 1), and the two grid flags set after the domain attributes.
struct RunSwitches {
  bool do_sigma = false, do_pressure = false, do_height = false, do_swath = false,
       do_basic = false, do_cylinder = false, track_tilt = false, do_cfad = false,
       keep_rim = false, surface_layer = false, rereduce_mslp = false,
       accumulate_precip = false;
  bool height_fields = false;  // do_height or do_cylinder
  bool any_3d_product = false;
  std::string basin_code = "XX";  // 2 characters
  bool coarse_domain = false;     // set by derive_grid_flags
  bool refine_levels = false;     // set by derive_grid_flags
};

// The history-field table: 24 names of 19 characters, blank-padded, and how
// many of them are active (24 with a three-dimensional product, else 10).
struct HistoryFieldTable {
  std::array<std::string, kHistoryFieldCount> names;
  int active_count = kHistoryFieldCount2d;
};

struct RunConfig {
  RunSettings settings;
  RunSwitches switches;
  HistoryFieldTable history_fields;
};

// The command line's form, the 29 arguments by name:
//   usage: tevanor history_file do_sigma do_pressure ... tdef_count
std::string usage_line();

// Reads the command-line arguments after the program name into `settings`,
// in position order. Position 1 is taken as it stands, cut or padded to 240
// characters; positions 2 to 29 are read from their first 20 characters by
// the free-format input rules. Returns false at the first argument that is
// missing or holds no value of its setting's type, with a diagnostic naming
// it; arguments after position 29 are not looked at. Too few arguments give
// two lines, how many were given and which are missing, then usage_line:
//   tevanor: 28 arguments were given: the program takes 29, and argument 29
//   (tdef_count) is missing
// A number of the setting's form that its type cannot hold ("9999999999",
// "3.5e38") is said to be out of range for the setting; the argument is
// shown as it was given.
bool parse_run_settings(const std::vector<std::string>& arguments, RunSettings& settings,
                        std::string& diagnostic);

// Derives, in this order, the run switches, the height-field flag,
// any_3d_product, basin_code, the aspect_ratio replacement (exactly 0
// becomes 0.8) and the history-field table with its active count.
void derive_run_switches(RunConfig& config);

// Why values that were read cannot be used, naming the argument; empty
// when they can: a history path longer than 240 characters (it would be
// cut and name another file), a start_date that is not a date of ten
// digits (YYYYMMDDHH: a month 1 to 12, a day of that month, an hour 0 to
// 23), a cyclone_number or technique holding a comma or a quote (they go
// into the comma-separated ATCF records).
std::string argument_value_fault(const std::vector<std::string>& arguments,
                                 const RunSettings& settings);

// parse_run_settings, argument_value_fault, then derive_run_switches. An
// argument that cannot be read or used ends the run with the diagnostic and
// exit status 127.
void read_run_settings(const std::vector<std::string>& arguments, RunConfig& config);

// The two flags that depend on the history file's x spacing "DX" (rotated
// degrees): coarse_domain when dx > 0.1, refine_levels when also
// refine_coarse equals 1.
void derive_grid_flags(float dx, RunConfig& config);

}  // namespace tevanor
