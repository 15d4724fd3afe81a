// Command line of make_sample_history: what to write and how the synthetic
// storm looks. Every option has a default, so the tool runs without any.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "sample_grid.hpp"
#include "sample_time.hpp"

namespace tevanor::sample {

inline constexpr std::string_view kToolName = "make_sample_history";

struct SampleSettings {
  std::string output = "sample_history.nc";
  int frames = 1;
  double first_minutes = 0.0;
  double interval_minutes = 180.0;
  std::string start_date = "2024-09-10_00:00:00";
  std::int64_t start_seconds = 0;  // derived from start_date
  bool per_frame = false;

  // E-grid dimensions as the domain attributes give them.
  int ix = 31, jy = 60, kz = 11;
  // Both spacings are stored as float, so values parsed as doubles are rounded on assignment;
  // check_settings requires each to lie in (0, 10] degrees.
  float dx = 0.18f, dy = 0.18f;  // A-grid spacing, rotated degrees
  float cen_lat = 20.0f, cen_lon = -70.0f;
  float dt = 30.0f;  // model time step, s
  // check_settings refuses negative values; 0 is the only value that means the bucket is never
  // emptied.
  int nprec = 360;   // precipitation bucket, time steps (0: never emptied)

  // The nest: lattice points from the rotated origin to the grid's middle
  // point at the first frame, and its move per frame.
  int nest_i = 0, nest_j = 0;
  // The nest's middle point at frame f lies nest_i + f nest_move_i columns and nest_j + f
  // nest_move_j rows from the rotated origin, as check_nest computes it.
  int nest_move_i = 0, nest_move_j = 0;

  // The vortex: centre at the first frame (defaults to the grid centre),
  // motion, intensity.
  std::optional<double> storm_lat, storm_lon;
  double storm_u = -4.0, storm_v = 1.5;  // m/s towards east and north
  double pressure_deficit = 40.0;        // hPa
  double vmax = 45.0;                    // m/s, vortex-relative 10 m wind
  double rmw = 50.0;                     // km
  double env_pressure = 1010.0;          // hPa

  // A box of rotated coordinates (degrees, fixed on the lattice) in which
  // the stored 10 m wind is one given grid-relative wind.
  struct WindPatch {
    double rlon0 = 0.0, rlon1 = 0.0, rlat0 = 0.0, rlat1 = 0.0;
    float u = 0.0f, v = 0.0f;
  };
  // Set only by a successful parse_wind_patch; check_settings then requires rlon0 < rlon1 and
  // rlat0 < rlat1.
  std::optional<WindPatch> wind_patch;

  // When set, check_settings requires a history field name other than NPREC.
  std::string double_field;  // empty: every real field in single precision
  std::string omit_field;    // empty: all 24 history fields are stored
  std::string storm_center;  // empty: no storm_center file
  bool print_centres = false;
};

// The defaults quoted in this text repeat the member initialisers of SampleSettings, so a change
// to one needs the same change in the other.
inline constexpr std::string_view kUsage =
    "usage: make_sample_history [options]\n"
    "Writes a synthetic model history file (netCDF classic) with a moving vortex.\n"
    "  -o, --output PATH        file to write (default sample_history.nc)\n"
    "  --frames N               time frames (default 1; 0 gives a file without frames)\n"
    "  --first-minutes M        forecast minutes of the first frame (default 0)\n"
    "  --interval M             minutes between frames (default 180)\n"
    "  --start-date STAMP       model start YYYY-MM-DD_HH:MM:SS (default 2024-09-10_00:00:00)\n"
    "  --per-frame              one file per frame: PATH_001, PATH_002, ...\n"
    "  --ix N, --jy N, --kz N   grid dimensions as the domain attributes give them\n"
    "                           (default 31 60 11; JY even; a real domain is 217 434 43)\n"
    "  --dx DEG, --dy DEG       A-grid spacing in rotated degrees (default 0.18 0.18)\n"
    "  --cen-lat DEG, --cen-lon DEG  centre of the rotated grid (default 20 -70)\n"
    "  --dt S                   model time step (default 30)\n"
    "  --nprec N                precipitation bucket in time steps (default 360; 0 never empties)\n"
    "  --nest-i N, --nest-j N   lattice points from the rotated origin to the grid's\n"
    "                           middle point at the first frame (default 0 0)\n"
    "  --nest-move-i N, --nest-move-j N  lattice points the nest moves per frame (default 0 0)\n"
    "  --storm-lat DEG, --storm-lon DEG  vortex centre at the first frame (default grid centre)\n"
    "  --storm-u MS, --storm-v MS  vortex motion towards east and north (default -4 1.5)\n"
    "  --pressure-deficit HPA   central pressure deficit (default 40)\n"
    "  --vmax MS                maximum vortex-relative 10 m wind (default 45)\n"
    "  --rmw KM                 radius of maximum wind (default 50)\n"
    "  --env-pressure HPA       environmental sea-level pressure (default 1010)\n"
    "  --wind-patch RLON0,RLON1,RLAT0,RLAT1,U,V  store the grid-relative 10 m wind (U, V)\n"
    "                           at the wind points of that box of rotated degrees\n"
    "  --double NAME            store the real field NAME in double precision\n"
    "  --omit-field NAME        leave the history field NAME out of the file\n"
    "  --storm-center PATH      also write the initial storm_center file\n"
    "  --print-centres          print the vortex's true centre per frame:\n"
    "                           centre FRAME STAMP MINUTES LAT LON I J X Y PMIN_HPA\n"
    "                           (I, J nearest A-grid point; X, Y fractional A-grid position)\n"
    "  -h, --help               this text\n";

// What parsing yields: settings to run with, a request for help, or a
// diagnostic for a bad command line.
struct ParsedCommandLine {
  // Filled option by option as parsing goes; after an error or a help request it holds only the
  // options read so far.
  SampleSettings settings;
  bool help = false;
  // Empty means the command line was accepted, or that help was asked for.
  std::string error;
};

// The whole text must be a decimal integer: from_chars takes a leading '-' but no '+' or spaces,
// stops at "12x" before the x, and reports out-of-range values, so each of these returns false.
inline bool parse_integer(std::string_view text, int& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && !text.empty();
}

// strtod skips leading spaces and must consume the rest of the text; "inf", "nan" and overflowing
// values are refused by the isfinite test.
inline bool parse_real(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && std::isfinite(value);
}

// The names of the history fields, in the order they are stored.
inline constexpr std::string_view kHistoryFieldNames[] = {
    "U10", "V10", "MSLP", "ACPREC", "NPREC", "XTIME", "HLAT", "HLON", "Z0",  "SM",   "FIS", "SST",
    "QS",  "THS", "USTAR", "TWBS",  "QWBS",  "U",     "V",    "W",    "T",   "Q",    "PINT", "CWM"};

// Exact, case-sensitive comparison against the 24 stored names.
inline bool is_history_field(std::string_view name) {
  for (std::string_view known : kHistoryFieldNames) {
    if (known == name) return true;
  }
  return false;
}

// The nest keeps its rows off the poles of the rotated grid and its
// columns within half a turn of the rotated origin in every frame.
inline bool has_nest(const SampleSettings& s) {
  // Any non-zero offset or move counts as a nest; with all four at zero the vortex start defaults
  // to the grid centre instead of the nest's middle.
  return s.nest_i != 0 || s.nest_j != 0 || s.nest_move_i != 0 || s.nest_move_j != 0;
}

inline std::string check_nest(const SampleSettings& s) {
  if (!has_nest(s)) return {};
  constexpr int kMaxShift = 100000;
  for (int v : {s.nest_i, s.nest_j, s.nest_move_i, s.nest_move_j}) {
    if (v < -kMaxShift || v > kMaxShift) return "the nest options must lie in -100000..100000";
  }
  // The middle point moves linearly, so its largest distance from the origin is reached at the
  // first or the last frame and only those two are tested; with no frames, only frame 0 is.
  const double last = s.frames > 0 ? s.frames - 1 : 0;
  for (double frame : {0.0, last}) {
    // Computed in double, so the product of two bounded options, up to 100000 each, cannot
    // overflow.
    const double mid_i = s.nest_i + frame * s.nest_move_i;
    const double mid_j = s.nest_j + frame * s.nest_move_j;
    // Half the A-grid's extent in points: about IX - 1 columns and JY / 2 rows.
    if ((std::fabs(mid_j) + s.jy / 2) * s.dy >= 89.0 ||
        (std::fabs(mid_i) + s.ix - 1) * s.dx >= 180.0) {
      // With the defaults (JY 60, DY 0.18, IX 31, DX 0.18) rows pass while |mid_j| is at most 464,
      // since (464 + 30) 0.18 = 88.92, and columns while |mid_i| is at most 969.
      return "the nest leaves the rotated grid (rows within 89 degrees, columns within 180)";
    }
  }
  return {};
}

// Checks the ranges the file and the storm need; empty when all is well.
inline std::string check_settings(SampleSettings& s) {
  // Checks run in order and the first failure is returned. The storm position and start_seconds
  // are written into s only after the range checks above them have passed.
  constexpr int kMaxDimension = 5000;
  if (s.ix < 4 || s.ix > kMaxDimension) return "--ix must lie in 4..5000";
  // An even JY gives an odd count of A-grid rows, ny = JY - 1; the default 60 gives 59.
  if (s.jy < 6 || s.jy > kMaxDimension || s.jy % 2 != 0) {
    return "--jy must be even and lie in 6..5000 (an odd number of rows)";
  }
  if (s.kz < 2 || s.kz > 1000) return "--kz must lie in 2..1000";
  // The negated form also refuses NaN, which a plain range comparison would let through.
  if (!(s.dx > 0.0f && s.dx <= 10.0f) || !(s.dy > 0.0f && s.dy <= 10.0f)) {
    return "--dx and --dy must lie in (0, 10] degrees";
  }
  if (!(std::fabs(s.cen_lat) < 90.0f)) return "--cen-lat must lie strictly between -90 and 90";
  if (s.frames < 0 || s.frames > 100000) return "--frames must lie in 0..100000";
  if (s.per_frame && s.frames == 0) return "--per-frame needs at least one frame";
  // The interval is only tested with two or more frames; with 0 or 1 frame any value is accepted.
  if (s.frames > 1 && !(s.interval_minutes > 0.0)) return "--interval must be positive";
  if (!(s.dt > 0.0f)) return "--dt must be positive";
  if (s.nprec < 0) return "--nprec must not be negative";
  if (!(s.pressure_deficit > 0.0) || !(s.vmax > 0.0) || !(s.rmw > 0.0)) {
    return "--pressure-deficit, --vmax and --rmw must be positive";
  }
  if (!(s.env_pressure > s.pressure_deficit)) return "--env-pressure must exceed the deficit";
  // check_nest reads frames, jy, ix, dy and dx, so it runs after those have been range-checked.
  const std::string nest = check_nest(s);
  if (!nest.empty()) return nest;
  if (s.wind_patch && !(s.wind_patch->rlon0 < s.wind_patch->rlon1 &&
                        s.wind_patch->rlat0 < s.wind_patch->rlat1)) {
    return "--wind-patch needs RLON0 < RLON1 and RLAT0 < RLAT1";
  }
  // Only when neither coordinate was given: the start is the nest's middle point at frame 0, for
  // example nest_i 10 with DX 0.18 gives rotated longitude 1.8 degrees, mapped to the earth about
  // the grid centre. If just one coordinate was given, the other falls back to the grid centre
  // below.
  if (has_nest(s) && !s.storm_lat && !s.storm_lon) {
    // A nest off the rotated origin: the vortex starts at its middle point.
    const LonLat middle = rotated_to_earth(s.nest_i * static_cast<double>(s.dx),
                                           s.nest_j * static_cast<double>(s.dy), s.cen_lon,
                                           s.cen_lat);
    s.storm_lat = middle.lat;
    s.storm_lon = middle.lon;
  }
  if (!s.storm_lat) s.storm_lat = s.cen_lat;
  if (!s.storm_lon) s.storm_lon = s.cen_lon;
  // Tested after the defaults are filled, so a latitude taken from the nest or from cen_lat is
  // held to the same limit.
  if (!(std::fabs(*s.storm_lat) < 89.0)) return "--storm-lat must lie strictly between -89 and 89";
  if (!s.double_field.empty()) {
    // NPREC is refused by name; every other history field is accepted.
    if (!is_history_field(s.double_field) || s.double_field == "NPREC") {
      return "--double needs the name of a real history field: " + s.double_field;
    }
  }
  if (!s.omit_field.empty() && !is_history_field(s.omit_field)) {
    return "--omit-field needs the name of a history field: " + s.omit_field;
  }
  // parse_stamp yields nothing for a malformed stamp; on success its value becomes start_seconds.
  const auto start = parse_stamp(s.start_date);
  if (!start) return "--start-date must be a stamp YYYY-MM-DD_HH:MM:SS: " + s.start_date;
  s.start_seconds = *start;
  // Frame times grow linearly, so testing the first and last frame covers every frame; for example
  // 3 frames at 180 minutes from minute 0 end at minute 360.
  const double last = s.first_minutes + (s.frames > 0 ? s.frames - 1 : 0) * s.interval_minutes;
  if (!stamp_after(s.start_seconds, s.first_minutes) || !stamp_after(s.start_seconds, last)) {
    return "the frames' time stamps leave years 1..9999";
  }
  return {};
}

// "RLON0,RLON1,RLAT0,RLAT1,U,V": six reals separated by commas.
inline bool parse_wind_patch(const std::string& text,
                             std::optional<SampleSettings::WindPatch>& patch) {
  // Splits at every comma; an empty piece, as in "1,,2" or a trailing comma, fails because
  // parse_real refuses empty text.
  std::vector<double> values;
  std::size_t at = 0;
  for (;;) {
    const std::size_t comma = text.find(',', at);
    double value = 0.0;
    const std::size_t length = comma == std::string::npos ? std::string::npos : comma - at;
    if (!parse_real(text.substr(at, length), value)) return false;
    values.push_back(value);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  // Only U and V are narrowed to float; the four rotated bounds stay double.
  constexpr double kFloatLimit = 1.0e30;  // keeps the narrowing to float defined
  if (values.size() != 6 || std::fabs(values[4]) >= kFloatLimit ||
      std::fabs(values[5]) >= kFloatLimit) {
    return false;
  }
  // patch is assigned only here, so a failed parse leaves any earlier patch in place.
  patch = SampleSettings::WindPatch{values[0], values[1], values[2], values[3],
                                    static_cast<float>(values[4]), static_cast<float>(values[5])};
  return true;
}

// Options are read left to right and a repeated option overwrites the earlier value. Help stops
// parsing at once, without check_settings, but only if no error came before it.
inline ParsedCommandLine parse_command_line(int argc, const char* const* argv) {
  ParsedCommandLine parsed;
  SampleSettings& s = parsed.settings;
  for (int n = 1; n < argc; ++n) {
    const std::string option = argv[n];
    if (option == "-h" || option == "--help") {
      parsed.help = true;
      return parsed;
    }
    if (option == "--per-frame") {
      s.per_frame = true;
      continue;
    }
    if (option == "--print-centres") {
      s.print_centres = true;
      continue;
    }
    // Every option other than the two flags above takes the next argument; a lone last argument
    // gets this combined message because it may be either unknown or missing its value.
    if (n + 1 >= argc) {
      parsed.error = "unknown option or missing value: " + option;
      return parsed;
    }
    // The value is taken as it stands even when it starts with '-', which lets negative numbers
    // such as "--storm-u -4" through.
    const std::string value = argv[++n];
    bool ok = true;
    double real = 0.0;
    // Float targets also need |value| < 1e30 so the cast stays within float's range; double
    // targets accept any finite value. The target is assigned only on success.
    const auto real_into = [&](auto& target) {
      using Target = std::remove_reference_t<decltype(target)>;
      constexpr double kFloatLimit = 1.0e30;  // keeps the narrowing to float defined
      ok = parse_real(value, real) &&
           (!std::is_same_v<Target, float> || std::fabs(real) < kFloatLimit);
      if (ok) target = static_cast<Target>(real);
    };
    if (option == "-o" || option == "--output") {
      ok = !value.empty();
      s.output = value;
    } else if (option == "--frames") {
      ok = parse_integer(value, s.frames);
    } else if (option == "--first-minutes") {
      real_into(s.first_minutes);
    } else if (option == "--interval") {
      real_into(s.interval_minutes);
    } else if (option == "--start-date") {
      // Stored unchecked; check_settings parses it and derives start_seconds.
      s.start_date = value;
    } else if (option == "--ix") {
      ok = parse_integer(value, s.ix);
    } else if (option == "--jy") {
      ok = parse_integer(value, s.jy);
    } else if (option == "--kz") {
      ok = parse_integer(value, s.kz);
    } else if (option == "--dx") {
      real_into(s.dx);
    } else if (option == "--dy") {
      real_into(s.dy);
    } else if (option == "--cen-lat") {
      real_into(s.cen_lat);
    } else if (option == "--cen-lon") {
      real_into(s.cen_lon);
    } else if (option == "--dt") {
      real_into(s.dt);
    } else if (option == "--nprec") {
      ok = parse_integer(value, s.nprec);
    } else if (option == "--storm-lat") {
      // The storm coordinates are doubles, so no float limit applies; a bad value is stored but
      // the error return follows at once.
      ok = parse_real(value, real);
      s.storm_lat = real;
    } else if (option == "--storm-lon") {
      ok = parse_real(value, real);
      s.storm_lon = real;
    } else if (option == "--storm-u") {
      real_into(s.storm_u);
    } else if (option == "--storm-v") {
      real_into(s.storm_v);
    } else if (option == "--pressure-deficit") {
      real_into(s.pressure_deficit);
    } else if (option == "--vmax") {
      real_into(s.vmax);
    } else if (option == "--rmw") {
      real_into(s.rmw);
    } else if (option == "--env-pressure") {
      real_into(s.env_pressure);
    } else if (option == "--nest-i") {
      ok = parse_integer(value, s.nest_i);
    } else if (option == "--nest-j") {
      ok = parse_integer(value, s.nest_j);
    } else if (option == "--nest-move-i") {
      ok = parse_integer(value, s.nest_move_i);
    } else if (option == "--nest-move-j") {
      ok = parse_integer(value, s.nest_move_j);
    } else if (option == "--wind-patch") {
      ok = parse_wind_patch(value, s.wind_patch);
    } else if (option == "--double") {
      // Both names are stored unchecked and validated against the history field list in
      // check_settings.
      s.double_field = value;
    } else if (option == "--omit-field") {
      s.omit_field = value;
    } else if (option == "--storm-center") {
      ok = !value.empty();
      s.storm_center = value;
    } else {
      parsed.error = "unknown option: " + option;
      return parsed;
    }
    if (!ok) {
      parsed.error = "bad value for " + option + ": " + value;
      return parsed;
    }
  }
  // Run once, after every option is read, so the checks see each option's final value; on success
  // the storm position and start_seconds are filled.
  parsed.error = check_settings(s);
  return parsed;
}

}  // namespace tevanor::sample
