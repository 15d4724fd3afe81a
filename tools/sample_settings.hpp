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
  float dx = 0.18f, dy = 0.18f;  // A-grid spacing, rotated degrees
  float cen_lat = 20.0f, cen_lon = -70.0f;
  float dt = 30.0f;  // model time step, s
  int nprec = 360;   // precipitation bucket, time steps (0: never emptied)

  // The vortex: centre at the first frame (defaults to the grid centre),
  // motion, intensity.
  std::optional<double> storm_lat, storm_lon;
  double storm_u = -4.0, storm_v = 1.5;  // m/s towards east and north
  double pressure_deficit = 40.0;        // hPa
  double vmax = 45.0;                    // m/s, vortex-relative 10 m wind
  double rmw = 50.0;                     // km
  double env_pressure = 1010.0;          // hPa

  std::string double_field;  // empty: every real field in single precision
  std::string storm_center;  // empty: no storm_center file
  bool print_centres = false;
};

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
    "  --storm-lat DEG, --storm-lon DEG  vortex centre at the first frame (default grid centre)\n"
    "  --storm-u MS, --storm-v MS  vortex motion towards east and north (default -4 1.5)\n"
    "  --pressure-deficit HPA   central pressure deficit (default 40)\n"
    "  --vmax MS                maximum vortex-relative 10 m wind (default 45)\n"
    "  --rmw KM                 radius of maximum wind (default 50)\n"
    "  --env-pressure HPA       environmental sea-level pressure (default 1010)\n"
    "  --double NAME            store the real field NAME in double precision\n"
    "  --storm-center PATH      also write the initial storm_center file\n"
    "  --print-centres          print the vortex's true centre per frame:\n"
    "                           centre FRAME STAMP MINUTES LAT LON I J X Y PMIN_HPA\n"
    "                           (I, J nearest A-grid point; X, Y fractional A-grid position)\n"
    "  -h, --help               this text\n";

// What parsing yields: settings to run with, a request for help, or a
// diagnostic for a bad command line.
struct ParsedCommandLine {
  SampleSettings settings;
  bool help = false;
  std::string error;
};

inline bool parse_integer(std::string_view text, int& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && !text.empty();
}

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

// Checks the ranges the file and the storm need; empty when all is well.
inline std::string check_settings(SampleSettings& s) {
  constexpr int kMaxDimension = 5000;
  if (s.ix < 4 || s.ix > kMaxDimension) return "--ix must lie in 4..5000";
  if (s.jy < 6 || s.jy > kMaxDimension || s.jy % 2 != 0) {
    return "--jy must be even and lie in 6..5000 (an odd number of rows)";
  }
  if (s.kz < 2 || s.kz > 1000) return "--kz must lie in 2..1000";
  if (!(s.dx > 0.0f && s.dx <= 10.0f) || !(s.dy > 0.0f && s.dy <= 10.0f)) {
    return "--dx and --dy must lie in (0, 10] degrees";
  }
  if (!(std::fabs(s.cen_lat) < 90.0f)) return "--cen-lat must lie strictly between -90 and 90";
  if (s.frames < 0 || s.frames > 100000) return "--frames must lie in 0..100000";
  if (s.per_frame && s.frames == 0) return "--per-frame needs at least one frame";
  if (s.frames > 1 && !(s.interval_minutes > 0.0)) return "--interval must be positive";
  if (!(s.dt > 0.0f)) return "--dt must be positive";
  if (s.nprec < 0) return "--nprec must not be negative";
  if (!(s.pressure_deficit > 0.0) || !(s.vmax > 0.0) || !(s.rmw > 0.0)) {
    return "--pressure-deficit, --vmax and --rmw must be positive";
  }
  if (!(s.env_pressure > s.pressure_deficit)) return "--env-pressure must exceed the deficit";
  if (!s.storm_lat) s.storm_lat = s.cen_lat;
  if (!s.storm_lon) s.storm_lon = s.cen_lon;
  if (!(std::fabs(*s.storm_lat) < 89.0)) return "--storm-lat must lie strictly between -89 and 89";
  if (!s.double_field.empty()) {
    bool known = false;
    for (std::string_view name : kHistoryFieldNames) known = known || name == s.double_field;
    if (!known || s.double_field == "NPREC") {
      return "--double needs the name of a real history field: " + s.double_field;
    }
  }
  const auto start = parse_stamp(s.start_date);
  if (!start) return "--start-date must be a stamp YYYY-MM-DD_HH:MM:SS: " + s.start_date;
  s.start_seconds = *start;
  const double last = s.first_minutes + (s.frames > 0 ? s.frames - 1 : 0) * s.interval_minutes;
  if (!stamp_after(s.start_seconds, s.first_minutes) || !stamp_after(s.start_seconds, last)) {
    return "the frames' time stamps leave years 1..9999";
  }
  return {};
}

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
    if (n + 1 >= argc) {
      parsed.error = "unknown option or missing value: " + option;
      return parsed;
    }
    const std::string value = argv[++n];
    bool ok = true;
    double real = 0.0;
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
    } else if (option == "--double") {
      s.double_field = value;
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
  parsed.error = check_settings(s);
  return parsed;
}

}  // namespace tevanor::sample
