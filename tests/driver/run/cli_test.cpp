// The program's command line, run as a child process in a fresh directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "exit_statuses.hpp"
#include "run_program.hpp"
#include "spoilt_history.hpp"

using namespace tevanor::test;

namespace {

// Exit status of a run whose 29 arguments are good but whose history file
// does not exist: the failing stop after the "Error opening" lines, once the
// output files are open.
constexpr int kExitWithoutHistoryFile = 1;

// 29 arguments, every switch off; `on` lists positions to set to 1.
std::vector<std::string> arguments(const std::vector<int>& on = {}) {
  std::vector<std::string> args = {
      "missing_history.nc", "0", "0", "0",    "0",    "0", "0",  "0",  "0", "0",
      "0",                  "0", "1", "L",    "09",   "2023081500", "10.", "20.", "0.", "0",
      "0",                  "300", "0", "0",  "TEVA", "0", "0",  "0",  "21"};
  for (int p : on) args[p - 1] = "1";
  return args;
}

ChildResult run_tevanor(const std::vector<std::string>& args, const TempDir& dir) {
  const std::string program = environment("TEVANOR_BIN");
  if (program.empty()) ADD_FAILURE() << "TEVANOR_BIN is not set";
  return run_program(program, args, dir.path());
}

// The run's selection is seen in the files it leaves: a run ends at once
// when its history file does not exist, and then removes the files it
// created, so these runs read a history file without frames, which ends
// the run normally with the created files left empty.
ChildResult run_without_frames(std::vector<std::string> args, const TempDir& dir) {
  write_file(dir / "storm_center", kHistoryStormCenter);
  const TempDir history_dir;
  const auto history = history_dir / "no_frames.nc";
  if (!SpoiltHistory({.frames = 0}).write(history)) ADD_FAILURE() << "cannot write " << history;
  args[0] = history.string();
  return run_tevanor(args, dir);
}

// The four track files, and "storm_center", which start-up checks.
const std::vector<std::string> kTrackFiles = {"atcf_track.msg", "atcf_track.txt",
                                              "fcst_track.msg", "fcst_track.txt", "storm_center"};

std::vector<std::string> with_track_files(std::vector<std::string> names) {
  names.insert(names.end(), kTrackFiles.begin(), kTrackFiles.end());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Cli, MissingArgumentEndsTheRunBeforeAnyFileIsOpened) {
  TempDir dir;
  auto args = arguments();
  args.pop_back();
  const ChildResult result = run_tevanor(args, dir);
  EXPECT_EQ(result.exit_status, kExitDiagnostic) << describe(result);
  EXPECT_NE(result.err.find("argument 29"), std::string::npos) << describe(result);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(directory_entries(dir.path()).empty());
}

TEST(Cli, TooFewArgumentsSayHowManyAndShowTheUsage) {
  TempDir dir;
  const ChildResult result = run_tevanor({}, dir);
  EXPECT_EQ(result.exit_status, kExitDiagnostic) << describe(result);
  EXPECT_EQ(result.err,
            "tevanor: no arguments were given: the program takes 29\n"
            "usage: tevanor history_file do_sigma do_pressure do_height do_swath do_basic "
            "do_cylinder track_tilt do_cfad keep_rim refine_coarse surface_layer domain_id "
            "basin_letter cyclone_number start_date box_width box_width_d1 aspect_ratio "
            "grid_spacing center_on_storm cyl_radius cyl_dr cyl_dazimuth technique init_wind10 "
            "rereduce_mslp accumulate_precip tdef_count\n");
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(directory_entries(dir.path()).empty());
}

TEST(Cli, UnreadableArgumentEndsTheRunBeforeAnyFileIsOpened) {
  TempDir dir;
  auto args = arguments({5});
  args[16] = "wide";  // box_width
  const ChildResult result = run_tevanor(args, dir);
  EXPECT_EQ(result.exit_status, kExitDiagnostic) << describe(result);
  EXPECT_NE(result.err.find("argument 17"), std::string::npos) << describe(result);
  EXPECT_TRUE(directory_entries(dir.path()).empty());
}

struct SelectionCase {
  std::vector<int> on;
  std::vector<std::string> product_files;
};

TEST(Cli, CreatesExactlyTheFilesItsSwitchesSelect) {
  const std::vector<std::string> all_products = {
      "swath_std.ctl",  "swath_std.dat",  "sigma_lev.dat",  "sigma_rot.ctl",  "sigma_std.ctl",
      "press_lev.dat",  "press_rot.ctl",  "press_std.ctl",  "basic_std.ctl",  "basic_std.dat",
      "basic_std.msg",  "basic_std.txt",  "bas2d_std.ctl",  "bas2d_std.dat",  "height_lev.dat",
      "height_rot.ctl", "height_std.ctl", "height_cyl.dat", "height_cyl.ctl", "height_cpr.ctl",
      "cfads_demo.ctl", "cfads_demo.dat"};
  const SelectionCase cases[] = {
      {{}, {}},
      {{5}, {"swath_std.ctl", "swath_std.dat"}},
      {{2}, {"sigma_lev.dat", "sigma_rot.ctl", "sigma_std.ctl"}},
      {{3}, {"press_lev.dat", "press_rot.ctl", "press_std.ctl"}},
      {{6},
       {"basic_std.ctl", "basic_std.dat", "basic_std.msg", "basic_std.txt", "bas2d_std.ctl",
        "bas2d_std.dat"}},
      {{4}, {"height_lev.dat", "height_rot.ctl", "height_std.ctl"}},
      {{7}, {"height_cyl.dat", "height_cyl.ctl", "height_cpr.ctl"}},
      {{9}, {"cfads_demo.ctl", "cfads_demo.dat"}},
      // Switches that select no file of their own.
      {{8, 10, 11, 12, 21, 26, 27, 28}, {}},
      {{2, 3, 4, 5, 6, 7, 9}, all_products},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.on));
    TempDir dir;
    const ChildResult result = run_without_frames(arguments(c.on), dir);
    EXPECT_EQ(result.exit_status, 0) << describe(result);
    EXPECT_EQ(directory_entries(dir.path()), with_track_files(c.product_files));
  }
}

TEST(Cli, SwitchOnlyWhenExactlyOne) {
  for (const char* text : {"2", "-1", "0"}) {
    TempDir dir;
    auto args = arguments();
    args[4] = text;  // do_swath
    run_without_frames(args, dir);
    EXPECT_EQ(directory_entries(dir.path()), kTrackFiles) << text;
  }
  for (const char* text : {"01", "+1"}) {
    TempDir dir;
    auto args = arguments();
    args[4] = text;
    run_without_frames(args, dir);
    EXPECT_EQ(directory_entries(dir.path()), with_track_files({"swath_std.ctl", "swath_std.dat"}))
        << text;
  }
}

TEST(Cli, ExistingFilesKeepTheirContent) {
  TempDir dir;
  write_file(dir / "fcst_track.txt", "earlier track line\n");
  write_file(dir / "fcst_track.msg", "earlier header\n");
  write_file(dir / "swath_std.dat", std::string("\0\0\0\4abcd\0\0\0\4", 12));
  write_file(dir / "storm_center", kHistoryStormCenter);
  const ChildResult result = run_tevanor(arguments({5}), dir);
  EXPECT_EQ(result.exit_status, kExitWithoutHistoryFile) << describe(result);
  EXPECT_EQ(read_file(dir / "fcst_track.txt"), "earlier track line\n");
  EXPECT_EQ(read_file(dir / "fcst_track.msg"), "earlier header\n");
  EXPECT_EQ(read_file(dir / "swath_std.dat"), std::string("\0\0\0\4abcd\0\0\0\4", 12));
  // The one file of the set this run created goes with the run's end.
  EXPECT_FALSE(std::filesystem::exists(dir / "swath_std.ctl"));
}

// Here a link into a directory that does not exist, which the open cannot
// create the file through.
TEST(Cli, OutputFileThatCannotBeOpenedIsNamed) {
  TempDir dir;
  std::filesystem::create_symlink(dir / "missing" / "atcf_track.txt", dir / "atcf_track.txt");
  write_file(dir / "storm_center", kHistoryStormCenter);
  const ChildResult result = run_tevanor(arguments(), dir);
  EXPECT_EQ(result.exit_status, kExitDiagnostic) << describe(result);
  EXPECT_EQ(result.err,
            "tevanor: cannot open file \"atcf_track.txt\": No such file or directory\n");
  // The files before it in the table were opened, and nothing was written.
  EXPECT_EQ(read_file(dir / "fcst_track.msg"), "");
  EXPECT_FALSE(std::filesystem::exists(dir / "swath_std.ctl"));
}

}  // namespace
