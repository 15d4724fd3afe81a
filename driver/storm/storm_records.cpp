/*
 * Turns one frame's storm fix into text: a run summary on the output stream, a track header and
 * one fixed-column track record, and ATCF records with their column notes. write_storm_records
 * first checks that the rounded pressure and wind fit the records' integer columns, stopping the
 * run otherwise. It then prints the summary and writes to the four files that storm_track_files
 * picks from the output set, closing all four at the end. ATCF data records are written only for a
 * well-defined fix, while the column notes are written every time. forecast_time splits XTIME into
 * the hour and minute that both record kinds print.
 */
#include "storm_records.hpp"

#include <cmath>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "fixed_format.hpp"
#include "free_format.hpp"
#include "message_streams.hpp"
#include "number_text.hpp"
#include "stop.hpp"
#include "text.hpp"

namespace tevanor {

namespace {

constexpr std::int32_t kMinutesPerHour = 60;

// The two header lines of "fcst_track.msg", one free-format write.
constexpr std::string_view kTrackHeader[] = {
    "start_date   hr  min  bad   stormlon  stormlat  MSLP(mb)  Vmax(ms)",
    "----------  ---  ---  ---  ---------  --------  --------  --------",
};

// The column description of "atcf_track.msg", between two blank records;
// every text is written padded to kAtcfNoteWidth characters.
constexpr std::size_t kAtcfNoteWidth = 61;
constexpr std::string_view kAtcfColumns[] = {
    "Column  1. Storm basin: AL = Atlantic.",
    "Column  2. Annual cyclone number: 1-99.",
    "Column  3. Model start date: YYYYMMDDHH.",
    "Column  4. Forecast minute: 00-59.",
    "Column  5. Technique: 4 characters.",
    "Column  6. Forecast hour: 0-999.",
    "Column  7. Latitude  (tenths of degree).",
    "Column  8. Longitude (tenths of degree).",
    "Column  9. Maximum 10-meter wind speed (kt).",
    "Column 10. Minimum sea-level pressure  (mb).",
    "Column 11. Storm type: XX = unknown.",
    "Column 12. Wind speed (kt)  of storm radii being shown.",
    "Column 13. Starting quarter of storm radii being shown.",
    "Column 14. Radius (nm) of given wind speed in NE quarter.",
    "Column 15. Radius (nm) of given wind speed in SE quarter.",
    "Column 16. Radius (nm) of given wind speed in SW quarter.",
    "Column 17. Radius (nm) of given wind speed in NW quarter.",
    "Column 18. Pressure (mb) of outermost closed isobar.",
    "Column 19. Radius (nm) of outermost closed isobar.",
    "Column 20. Radius (nm) of max 10-meter wind speed.",
};

// The narrowest columns of the storm's intensity: the ATCF records' whole
// mb (I5) and whole kt (I4). A wind speed is never below 0.
constexpr double kLowestPressureMb = -9999.0, kHighestPressureMb = 99999.0;
constexpr double kLowestWindKt = 0.0, kHighestWindKt = 9999.0;

// Each record that the free-format write produced becomes one line of the file, in order.
void write_records(OutputFile& file, const FreeFormat& write) {
  for (const std::string& line : write.records()) file.write_line(line);
}

// Two fixed-point values in 12 columns with 5 decimals.
std::string two_f12(float a, float b) { return fmt_f(a, 12, 5) + fmt_f(b, 12, 5); }

void print_run_summary(const RunConfig& config, const GridSizes& sizes,
                       const DomainAttributes& domain, const FrameScalars& frame,
                       const GridGeometry& geometry, const StormFix& fix) {
  const ForecastTime t = forecast_time(frame.xtime);
  const int ic = (sizes.nx + 1) / 2;
  const int jc = (sizes.ny + 1) / 2;
  // The diagonal of the A-grid spacing, printed as the native E-grid resolution for both axes; for
  // example, dx = dy = 0.03 degrees gives about 0.04243.
  const float native = std::sqrt(domain.dy * domain.dy + domain.dx * domain.dx);

  std::ostream& out = output_stream();
  out << '\n';
  out << " Processing Domain: " << fmt_i(config.settings.domain_id, 3) << '\n';
  out << " Forecast Hour Min: " << fmt_i(t.hour, 3) << fmt_i(t.minute, 3) << '\n';
  // This line appears only for a fix that is not well defined, so a well-defined run prints one
  // line fewer.
  if (!fix.well_defined) out << " Storm Center is NOT well defined !" << '\n';
  out << " Storm Search R (deg) &  Iterations =" << fmt_f(fix.search_radius, 12, 5)
      << fmt_i(fix.pass_count, 6) << '\n';
  out << " Max 10m Wind (m/s) & Min MSLP (mb) =" << two_f12(fix.vmax, fix.pmin) << '\n';
  out << " Radii of Max Wind, Max Avg Vt (km) =" << two_f12(fix.rmw, fix.rvt) << '\n';
  out << " Storm Center by Avg MSLP: lon, lat =" << two_f12(fix.storm_lon, fix.storm_lat)
      << '\n';
  // The domain's centre point uses integer division, so nx = 100 gives column 50 and nx = 101
  // gives column 51.
  const EarthPoint centre = geometry.earth_at(ic, jc);
  out << " Processed  Domain Center: lon, lat =" << two_f12(centre.lon, centre.lat) << '\n';
  out << " Origin of  Rotated  Grid: lon, lat =" << two_f12(domain.cen_lon, domain.cen_lat)
      << '\n';
  out << " Native E-Grid Resolution: lon, lat =" << two_f12(native, native) << '\n';
  out << " Equiv. A-Grid Resolution: lon, lat =" << two_f12(domain.dx, domain.dy) << '\n';
  out << " Equiv. A-Grid Dimensions:  X, Y, Z =" << fmt_i(sizes.nx, 10) << fmt_i(sizes.ny, 10)
      << fmt_i(sizes.nz, 10) << '\n';
}

// (I11,I5,I4,I5,F12.5,F10.5,F10.3,F9.3)
std::string track_record(const RunConfig& config, const ForecastTime& t, const StormFix& fix) {
  // The "bad" column holds 1 when the fix is not well defined and 0 when it is.
  const int bad = fix.well_defined ? 0 : 1;
  return fmt_i(config.settings.start_date, 11) + fmt_i(t.hour, 5) + fmt_i(t.minute, 4) +
         fmt_i(bad, 5) + fmt_f(fix.storm_lon, 12, 5) + fmt_f(fix.storm_lat, 10, 5) +
         fmt_f(fix.pmin, 10, 3) + fmt_f(fix.vmax, 9, 3);
}

// One ATCF line for wind threshold number `t` (0, 1, 2 for 34, 50, 64 kt).
std::string atcf_record(const RunConfig& config, const ForecastTime& time,
                        const StormFix& fix, std::size_t t) {
  const std::int32_t lat10 = nint(fix.storm_lat * 10.0f);
  // The longitude is written in tenths of a degree west: an east longitude of -70.0 becomes
  // nint(700.0) = 700, printed before "W". The latitude is written the same way, so 20.0 becomes
  // 200 before "N".
  const std::int32_t lon10 = nint(0.0f - fix.storm_lon * 10.0f);
  // Row t of wind_radii matches kWindThresholdsKt[t], which is printed in column 12; its four
  // quarters follow in the NE, SE, SW, NW order that column 13's "NEQ" announces.
  const auto& radii = fix.wind_radii[t];
  std::string line;
  line += fmt_a(config.switches.basin_code, 2) + ",";
  line += fmt_a(config.settings.cyclone_number, 3) + ",";
  line += fmt_i(config.settings.start_date, 11) + ",";
  line += fmt_i(time.minute, 3, 2) + ",";
  line += fmt_a(config.settings.technique, 5) + ",";
  line += fmt_i(time.hour, 4) + ",";
  line += fmt_i(lat10, 4) + "N,";
  line += fmt_i(lon10, 5) + "W,";
  line += fmt_i(fix.vmax_kt, 4) + ",";
  line += fmt_i(fix.pmin_mb, 5) + ",";
  line += fmt_a(" XX", 3) + ",";
  line += fmt_i(kWindThresholdsKt[t], 4) + ",";
  line += fmt_a(" NEQ", 4) + ",";
  line += fmt_i(radii[kQuarterNE], 5) + ",";
  line += fmt_i(radii[kQuarterSE], 5) + ",";
  line += fmt_i(radii[kQuarterSW], 5) + ",";
  line += fmt_i(radii[kQuarterNW], 5) + ",";
  line += fmt_i(fix.poci, 5) + ",";
  line += fmt_i(fix.roci, 5) + ",";
  line += fmt_i(fix.rmw_nm, 4);
  return line;
}

void write_atcf_records(const RunConfig& config, const ForecastTime& time, const StormFix& fix,
                        OutputFile& file) {
  // Stopping at the first threshold not reached is enough because the thresholds ascend. For
  // example, vmax_kt 55 writes the 34 and 50 kt records and stops at 64.
  for (std::size_t t = 0; t < kWindThresholdsKt.size(); ++t) {
    // The 34 kt record always; a stronger one when the storm reaches it.
    if (t > 0 && fix.vmax_kt < kWindThresholdsKt[t]) break;
    file.write_line(atcf_record(config, time, fix, t));
  }
}

// The column notes are one free-format write: a blank record, the twenty texts each padded to 61
// characters, then another blank record.
void write_atcf_columns(OutputFile& file) {
  FreeFormat write;
  write.text(blanks(kAtcfNoteWidth));
  for (const std::string_view column : kAtcfColumns) write.text(padded(column, kAtcfNoteWidth));
  write.text(blanks(kAtcfNoteWidth));
  write_records(file, write);
}

}  // namespace

// XTIME is rounded to whole minutes and then split; for example, 90.4 becomes 90 minutes, which is
// hour 1, minute 30. Integer division truncates toward zero, so -90 gives hour -1, minute -30.
ForecastTime forecast_time(float xtime) {
  const std::int32_t minutes = nint(xtime);
  ForecastTime t;
  t.hour = minutes / kMinutesPerHour;
  t.minute = minutes - kMinutesPerHour * t.hour;
  return t;
}

void check_record_values(const StormFix& fix) {
  // Rounded as the records round them (nint, halves away from zero), in
  // double precision, so that no value overflows on the way.
  const double pmin_mb = std::round(static_cast<double>(fix.pmin));
  // The test is negated so that a NaN pressure is refused too, because every comparison with NaN
  // is false. The limits are the extremes that an I5 column can print.
  if (!(pmin_mb >= kLowestPressureMb && pmin_mb <= kHighestPressureMb))
    stop_run("tevanor: the storm's minimum pressure (" + shortest_text(fix.pmin) +
                 " mb) is a value the records' pressure columns cannot hold: a frame's minimum "
                 "pressure lies in -9999..99999 mb (rounded to whole mb, as the ATCF records "
                 "write it)",
             kStopFailed);
  // The knots are computed in single precision as the records compute them, then rounded in double
  // precision. The upper limit of 9999 kt is about 5144.19 m/s.
  const double vmax_kt = std::round(static_cast<double>(fix.vmax * kKnotsPerMs));
  if (!(vmax_kt >= kLowestWindKt && vmax_kt <= kHighestWindKt))
    stop_run("tevanor: the storm's maximum wind (" + shortest_text(fix.vmax) +
                 " m/s) is a value the records' wind columns cannot hold: a frame's maximum "
                 "wind lies in 0..9999 kt (rounded to whole kt, as the ATCF records write it: "
                 "below 5144.19 m/s)",
             kStopFailed);
}

StormTrackFiles storm_track_files(OutputFileSet& set) {
  // The four files are the track message, track text, ATCF message and ATCF text, in that order.
  return {set.file(OutputFileId::FcstTrackMsg), set.file(OutputFileId::FcstTrackTxt),
          set.file(OutputFileId::AtcfTrackMsg), set.file(OutputFileId::AtcfTrackTxt)};
}

void write_storm_records(const RunConfig& config, const GridSizes& sizes,
                         const DomainAttributes& domain, const FrameScalars& frame,
                         const GridGeometry& geometry, const StormFix& fix,
                         const StormTrackFiles& files) {
  // The check runs before anything is printed or written, so a value out of range stops the run
  // before this frame's summary or records appear.
  check_record_values(fix);
  print_run_summary(config, sizes, domain, frame, geometry, fix);

  // The two header lines are written together as one free-format write, in every call.
  FreeFormat header;
  for (const std::string_view text : kTrackHeader) header.text(text);
  write_records(files.fcst_msg, header);

  const ForecastTime time = forecast_time(frame.xtime);
  files.fcst_txt.write_line(track_record(config, time, fix));
  // A fix that is not well defined still gets its track record, with bad = 1, but no ATCF data
  // record.
  if (fix.well_defined) write_atcf_records(config, time, fix, files.atcf_txt);
  write_atcf_columns(files.atcf_msg);

  // All four files are closed once this frame's records are in them, whether or not an ATCF data
  // record was written.
  files.fcst_msg.close();
  files.fcst_txt.close();
  files.atcf_msg.close();
  files.atcf_txt.close();
}

}  // namespace tevanor
