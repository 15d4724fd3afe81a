// Storm centre search: locates the tropical cyclone on the A-grid in every
// frame, starting from the position that the previous frame (or run) left
// in the text file "storm_center", and rewrites that file with the new fix.
//
// At the initial time (XTIME <= 0) the file's position is the fix. After it
// the position is first moved with the mean 10 m wind over the elapsed time
// and then refined by pressure-weighted centroids over five search radii;
// of the five results the one closest to the moved first guess is kept.
//
// Every box the search reads is kept inside the usable window (a margin of
// 3 points on every side). A position from the file that maps outside the
// grid is clamped: at the initial time the centre is limited to the usable
// window (the file's longitude and latitude stay the fix's; a warning on
// the error stream says so), after it the row is limited to the grid
// before the move, whose result is limited to the window in any case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "agrid_fields.hpp"
#include "grid_geometry.hpp"
#include "storm_fix.hpp"

namespace tevanor {

inline constexpr std::string_view kStormCenterFile = "storm_center";

// Points between the grid's edge and the usable window on every side.
inline constexpr int kWindowMargin = 3;

// The usable window: A-grid columns first_i..last_i, rows first_j..last_j.
struct UsableWindow {
  int first_i, last_i, first_j, last_j;
};

inline UsableWindow usable_window(const GridSizes& sizes) {
  return {kWindowMargin + 1, sizes.nx - kWindowMargin, kWindowMargin + 1,
          sizes.ny - kWindowMargin};
}

// The contents of "storm_center": the fix of the frame that wrote it.
struct StormCenterRecord {
  float lat = 0.0f;    // degrees north
  float lon = 0.0f;    // degrees east
  float xtime = 0.0f;  // forecast minutes
};

// Reads the first three values of the file by the free-format input rules.
// The file is refused, ending the run with a diagnostic that names it and
// shows what it must hold (exit status 127), when it does not exist, is a
// symbolic link whose target cannot be reached, is not a regular file (a
// named pipe or a device is never opened for a read that could block), holds
// more than 4096 bytes, cannot be read, is empty, holds no three numbers, a
// latitude beyond 90 degrees either way or a longitude beyond 360, or cannot
// be rewritten (the directory the rewrite writes in does not allow it):
//   tevanor: file "storm_center" holds "x" as its longitude, which is not a
//   number; it must hold the storm's latitude (degrees north), longitude
//   (degrees east) and forecast minutes, as in "20.0 -70.0 0"
// Start-up reads it so before any output file is opened, and every frame
// again before its search.
StormCenterRecord read_storm_center(const std::string& path);

// The record of the file when read_storm_center would take it; none, and
// no message, when it would refuse it.
std::optional<StormCenterRecord> usable_storm_center(
    const std::string& path = std::string(kStormCenterFile));

// Replaces the file whole by one free-format record of the three values
// (written beside it, then renamed over it, so that the file never holds
// a part of a record); a failed write, rename or close ends the run (exit
// status 127) with the file as it was.
void write_storm_center(const std::string& path, const StormCenterRecord& record);

// The search proper, from the previous fix `previous` (no file access):
// sets storm_i, storm_j, storm_lon, storm_lat, pmin, the window part of
// well_defined and, after the initial time, search_radius and pass_count.
// A grid without a usable window stops the run (exit status 1).
void locate_storm_centre(const StormCenterRecord& previous, const GridSizes& sizes,
                         const DomainAttributes& domain, const FrameScalars& frame,
                         const AGridFields& fields, const GridGeometry& geometry,
                         StormFix& fix);

// Stops the run (exit status 1) when the fix's latitude, longitude or
// minimum pressure, or the frame's XTIME, is not a finite number (a
// sea-level pressure of NaN, for one): such a fix is never written.
void check_fix_finite(const StormFix& fix, float xtime);

// Frames are run in forecast-time order: a frame whose XTIME is below the
// minutes held in the file stops the run (exit status 1) with
//   tevanor: the frame <stamp> at <XTIME> minutes comes before the <minutes>
//   minutes held in "storm_center"; run the frames of a forecast in
//   forecast-time order
// Called after the frame's history read and before the frame writes
// anything. A file that read_storm_center refuses passes here; the search
// step then ends the run with its diagnostic.
void check_frame_order(const FrameScalars& frame,
                       const std::string& path = std::string(kStormCenterFile));

// One frame's step: read_storm_center, locate_storm_centre, check_fix_finite,
// then write_storm_center with the new fix and the frame's XTIME; the frame
// has written nothing before this step.
void search_storm_centre(const GridSizes& sizes, const DomainAttributes& domain,
                         const FrameScalars& frame, const AGridFields& fields,
                         const GridGeometry& geometry, StormFix& fix,
                         const std::string& path = std::string(kStormCenterFile));

}  // namespace tevanor
