// The storm records of a real-size domain over three chained frames,
// compared with the reference model of the storm steps
// (reference_storm.hpp) on the reference frames of the same history file.
//
// The domain: an A-grid of 961 x 433 points, 0.035 by 0.12 rotated
// degrees. Both sizes are needed at once: the whole 900 nm polar grid fits
// in the usable window (the outermost closed isobar is searched only then;
// on 431 columns that needs at least 0.071 degrees), and the centroid's
// rows within 1 degree hold up to 57 points, longer than the 32 the centroid
// tests at a time. Frames at 720, 1440 and 2160 minutes, the position
// carried from one to the next in "storm_center". The storm is broad
// (radius of maximum wind 300 km), so that the centroid passes creep and
// where they end depends on where they start; it moves west-north-west on
// rows 200 to 210, away from the centre row 217, rows whose spacing is a
// tenth larger than the first row's. A patch of stored 10 m wind of 60 m/s,
// stronger than the vortex, lies west of the storm: every point inside it
// ties for the maximum wind (the farthest one gives the radius), and it
// moves the mean 10 m wind, in the second frame only because the mean-wind
// box grows with the 720 minutes since the last fix.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "reference_storm.hpp"
#include "run_program.hpp"
#include "tevanor_args.hpp"

using namespace tevanor::test;
using namespace tevanor::test::e2e;

namespace {

constexpr int kFrames = 3;

const std::vector<std::string> kRealSizeHistory = {
    "-o", "history.nc", "--frames", "3", "--first-minutes", "720", "--interval", "720",
    "--ix", "482", "--jy", "434", "--kz", "2", "--dx", "0.035", "--dy", "0.12",
    "--storm-lat", "18", "--storm-lon", "-69", "--storm-u", "-3", "--storm-v", "1.5",
    "--rmw", "300", "--wind-patch", "-4.0,-2.3,-3.5,-0.5,-48,36", "--storm-center",
    "storm_center"};

// Every product off: the frame reads only the storm-records fields.
std::vector<std::string> storm_only_arguments() {
  std::vector<std::string> args = tevanor_arguments("../history.nc");
  set_argument(args, 16, "2024091000");
  set_argument(args, 29, std::to_string(kFrames));
  return args;
}

StormPosition read_position(const std::filesystem::path& path) {
  std::istringstream in(read_file(path));
  StormPosition p;
  in >> p.lat >> p.lon >> p.minutes;
  return p;
}

// The run summary of each frame: the lines from " Processing Domain:" to
// " Equiv. A-Grid Dimensions:".
std::vector<std::string> summary_of(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(" Processing Domain:", 0) == 0) inside = true;
    if (inside) lines.push_back(line);
    if (line.rfind(" Equiv. A-Grid Dimensions:", 0) == 0) inside = false;
  }
  return lines;
}

}  // namespace

TEST(EndToEndStormRecords, RealSizeDomainOverThreeChainedFrames) {
  TempDir dir;
  const auto made = run_program(environment("TEVANOR_TOOLS") + "/make_sample_history",
                                kRealSizeHistory, dir.path());
  ASSERT_EQ(made.exit_status, 0) << describe(made);
  const std::filesystem::path run_dir = dir.path() / "run";
  std::filesystem::create_directory(run_dir);
  std::filesystem::copy_file(dir.path() / "storm_center", run_dir / "storm_center");
  const auto run = run_program(environment("TEVANOR_BIN"), storm_only_arguments(), run_dir);
  ASSERT_EQ(run.exit_status, 0) << describe(run);

  const History history(dir.path() / "history.nc",
                        {"XTIME", "MSLP", "U10", "V10", "HLAT", "HLON", "Z0", "SM"});
  ASSERT_EQ(history.frames(), kFrames);
  Switches storm_only;
  storm_only.any_3d = false;
  storm_only.surface_layer = false;
  storm_only.init_wind10 = false;
  storm_only.storm_fields_only = true;
  const RecordSettings settings;
  StormPosition position = read_position(dir.path() / "storm_center");
  StormPosition written;
  StormModel fix;
  std::vector<std::string> summary;
  std::string track, atcf;
  for (int f = 0; f < kFrames; ++f) {
    const FrameModel frame(history, f, storm_only);
    written = storm_frame(frame, history, position, fix);
    position = read_back(written);
    for (const std::string& line : summary_lines(frame, history, fix, settings))
      summary.push_back(line);
    track += track_line(frame, fix, settings);
    atcf += atcf_lines(frame, fix, settings);
    // What the frame is meant to exercise.
    EXPECT_NE(fix.poci, 1050) << "frame " << f + 1 << ": no closed isobar";
    EXPECT_EQ(fix.vmax, 60.0f) << "frame " << f + 1 << ": the patch is not the strongest wind";
    EXPECT_NE(fix.j, (frame.ny + 1) / 2) << "frame " << f + 1;
    EXPECT_TRUE(fix.well_defined) << "frame " << f + 1;
  }

  EXPECT_EQ(summary_of(run.out), summary) << run.out;
  EXPECT_EQ(read_file(run_dir / "fcst_track.txt"), track);
  EXPECT_EQ(read_file(run_dir / "atcf_track.txt"), atcf);
  EXPECT_EQ(read_file(run_dir / "storm_center"), position_record(written));
}
