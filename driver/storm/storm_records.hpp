// Reporting one frame's storm: the run summary on standard output, the
// track record and the ATCF records, and the header and column-description
// files that go with them.
//
//   "fcst_track.msg"  two header lines, rewritten in every frame
//   "fcst_track.txt"  one track record per frame, appended
//   "atcf_track.msg"  the ATCF column description, rewritten in every frame
//   "atcf_track.txt"  the 34 kt record, and the 50 and 64 kt records when
//                     the storm is that strong, appended only when the
//                     centre is well defined
// A value too wide for its fixed field is written as asterisks filling it.
#pragma once

#include <cstdint>

#include "agrid_fields.hpp"
#include "grid_geometry.hpp"
#include "output_file.hpp"
#include "output_file_set.hpp"
#include "run_settings.hpp"
#include "storm_fix.hpp"

namespace tevanor {

// The frame's forecast time: m = nint(XTIME) minutes, hour = m div 60,
// minute = m - 60 * hour (both toward zero).
struct ForecastTime {
  std::int32_t hour = 0;
  std::int32_t minute = 0;
};
ForecastTime forecast_time(float xtime);

// The four open track files of the output file set.
struct StormTrackFiles {
  OutputFile& fcst_msg;  // "fcst_track.msg"
  OutputFile& fcst_txt;  // "fcst_track.txt"
  OutputFile& atcf_msg;  // "atcf_track.msg"
  OutputFile& atcf_txt;  // "atcf_track.txt"
};

// The four track files of the run's output file set.
StormTrackFiles storm_track_files(OutputFileSet& set);

// Stops the run (exit status 1) when the storm's minimum pressure or
// maximum wind is a value the records' columns cannot hold without
// asterisks: the ATCF records write them as whole mb in five columns and
// whole kt in four, the narrowest of their columns (the track's MSLP(mb)
// and Vmax(ms), and the run summary's, hold more). So a frame's minimum
// pressure rounds to -9999..99999 mb and its maximum wind to 0..9999 kt
// (below 5144.19 m/s); a value that is not a number is refused too:
//   tevanor: the storm's minimum pressure (1e+30 mb) is a value the
//   records' pressure columns cannot hold: a frame's minimum pressure lies
//   in -9999..99999 mb (rounded to whole mb, as the ATCF records write it)
void check_record_values(const StormFix& fix);

// Prints the run summary, writes the four files and closes them, after
// check_record_values. A failed write or close ends the run (exit status
// 127).
void write_storm_records(const RunConfig& config, const GridSizes& sizes,
                         const DomainAttributes& domain, const FrameScalars& frame,
                         const GridGeometry& geometry, const StormFix& fix,
                         const StormTrackFiles& files);

}  // namespace tevanor
