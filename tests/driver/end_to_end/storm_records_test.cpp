// End-to-end checks of the storm records of the shared run: the track
// records and ATCF lines of both frames, compared whole. The grid is
// rotated at the storm (cosa 0.998, sina 0.058 at the fix), the storm
// moves south-west so that its strongest winds lie in the north-west
// quarter, and in the second frame a patch of exactly 34 kt stored 10 m
// wind lies 560 to 640 nm north-west of the centre, across the ring
// limit of 600: its north-west 34 kt radius reaches the limit and is
// reported as 0.
//
// How the expected lines were worked out: once, by a separate program
// written for this purpose from the formulas of the storm centre search
// (first-guess move with the mean 10 m wind, pressure-weighted centroids
// over the five search radii, the window test) and of the storm structure
// (maximum wind and its radius, the polar grid of 1 nm rings, the peak
// mean tangential wind, the wind radii by quarter with their end
// azimuths, the ring limit), on the fields of the reference model in this
// directory (reference_frame.hpp), with the records formatted by their
// field widths. Nothing of the program was used. Its output was pasted
// here; tevanor's lines agree with it character for character.
#include <gtest/gtest.h>

#include <string>

#include "end_to_end_run.hpp"

using namespace tevanor::test;
using namespace tevanor::test::e2e;

namespace {

const std::string kTrack =
    " 2024091000    0   0    0   -72.89104  22.65183   989.051   42.307\n"
    " 2024091000    2  30    0   -73.42196  22.24940   988.164   45.993\n";

const std::string kAtcf =
    "AL, 09, 2024091000, 00, TEVA,   0, 227N,  729W,  82,  989, XX,  34, NEQ,  166,   99,  141,  173, 1050,    0,  38\n"
    "AL, 09, 2024091000, 00, TEVA,   0, 227N,  729W,  82,  989, XX,  50, NEQ,   91,   61,   82,   94, 1050,    0,  38\n"
    "AL, 09, 2024091000, 00, TEVA,   0, 227N,  729W,  82,  989, XX,  64, NEQ,   61,    0,   43,   63, 1050,    0,  38\n"
    "AL, 09, 2024091000, 30, TEVA,   2, 222N,  734W,  89,  988, XX,  34, NEQ,  207,  125,  169,    0, 1050,    0,  24\n"
    "AL, 09, 2024091000, 30, TEVA,   2, 222N,  734W,  89,  988, XX,  50, NEQ,  108,   76,  109,  132, 1050,    0,  24\n"
    "AL, 09, 2024091000, 30, TEVA,   2, 222N,  734W,  89,  988, XX,  64, NEQ,   78,   27,   91,   75, 1050,    0,  24\n";

// Without a three-dimensional product the initial 10 m wind is the stored
// one reduced from 33 m to 10 m by the logarithmic law (and raised above
// 60 kt): the first frame's maximum wind and radii differ; the second
// frame reads the stored wind as the other run does.
const std::string kSwathOnlyTrack =
    " 2024091000    0   0    0   -72.89104  22.65183   989.051   40.931\n"
    " 2024091000    2  30    0   -73.42196  22.24940   988.164   45.993\n";

const std::string kSwathOnlyAtcf =
    "AL, 09, 2024091000, 00, TEVA,   0, 227N,  729W,  80,  989, XX,  34, NEQ,  170,   96,  132,  176, 1050,    0,  38\n"
    "AL, 09, 2024091000, 00, TEVA,   0, 227N,  729W,  80,  989, XX,  50, NEQ,   90,   46,   76,   93, 1050,    0,  38\n"
    "AL, 09, 2024091000, 00, TEVA,   0, 227N,  729W,  80,  989, XX,  64, NEQ,   60,    0,    0,   62, 1050,    0,  38\n"
    "AL, 09, 2024091000, 30, TEVA,   2, 222N,  734W,  89,  988, XX,  34, NEQ,  207,  125,  169,    0, 1050,    0,  24\n"
    "AL, 09, 2024091000, 30, TEVA,   2, 222N,  734W,  89,  988, XX,  50, NEQ,  108,   76,  109,  132, 1050,    0,  24\n"
    "AL, 09, 2024091000, 30, TEVA,   2, 222N,  734W,  89,  988, XX,  64, NEQ,   78,   27,   91,   75, 1050,    0,  24\n";

}  // namespace

TEST(EndToEndStormRecords, TrackAndAtcfLinesOfBothFrames) {
  const EndToEndRun& run = EndToEndRun::get();
  ASSERT_EQ(run.generator().exit_status, 0) << describe(run.generator());
  ASSERT_EQ(run.main().exit_status, 0) << describe(run.main());
  EXPECT_EQ(read_file(run.main_dir() / "fcst_track.txt"), kTrack);
  EXPECT_EQ(read_file(run.main_dir() / "atcf_track.txt"), kAtcf);
  // The last fix and its minute as one free-format record: a blank, then
  // each value in 11 columns with 7 significant digits and 4 blanks, one
  // blank between values.
  EXPECT_EQ(read_file(run.main_dir() / "storm_center"),
            std::string(" ") + "   22.24940" + "    " + " " + "  -73.42196" + "    " + " " +
                "   150.0000" + "    " + "\n");
}

TEST(EndToEndStormRecords, SwathOnlyRunTakesTheStoredInitialWind) {
  const EndToEndRun& run = EndToEndRun::get();
  ASSERT_EQ(run.swath_only().exit_status, 0) << describe(run.swath_only());
  EXPECT_EQ(read_file(run.swath_dir() / "fcst_track.txt"), kSwathOnlyTrack);
  EXPECT_EQ(read_file(run.swath_dir() / "atcf_track.txt"), kSwathOnlyAtcf);
}

// A history file without ACPREC, whose bucket (NPREC 2000000000 steps of
// 120 s) is too long for a rate: no frame supplies a precipitation, so none
// is finished, and the rate that such a bucket cannot give is never asked
// for (finishing it would stop the run).
TEST(EndToEndStormRecords, PrecipitationIsFinishedOnlyWhenTheFrameSuppliesIt) {
  TempDir dir;
  const auto made = run_program(environment("TEVANOR_TOOLS") + "/make_sample_history",
                                {"-o", "history.nc", "--frames", "2", "--omit-field", "ACPREC",
                                 "--nprec", "2000000000", "--dt", "120", "--storm-center",
                                 "storm_center"},
                                dir.path());
  ASSERT_EQ(made.exit_status, 0) << describe(made);
  const auto r =
      run_program(environment("TEVANOR_BIN"), tevanor_arguments("history.nc"), dir.path());
  EXPECT_EQ(r.exit_status, 0) << describe(r);
  EXPECT_EQ(r.out.find("ACPREC"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" Normal Termination  -- \n"), std::string::npos) << describe(r);
}

// The same bucket with ACPREC in the file: a run without products does not
// convert the precipitation it never writes, yet its bucket is checked as
// in every run (2000000000 * 120 s is 4000000256 minutes in single
// precision), and the frame stops before any record is written.
TEST(EndToEndStormRecords, StormOnlyRunChecksTheBucketOfAnUnusedPrecipitation) {
  TempDir dir;
  const auto made = run_program(environment("TEVANOR_TOOLS") + "/make_sample_history",
                                {"-o", "history.nc", "--frames", "1", "--nprec", "2000000000",
                                 "--dt", "120", "--storm-center", "storm_center"},
                                dir.path());
  ASSERT_EQ(made.exit_status, 0) << describe(made);
  const auto r =
      run_program(environment("TEVANOR_BIN"), tevanor_arguments("history.nc"), dir.path());
  EXPECT_EQ(r.exit_status, 1) << describe(r);
  EXPECT_NE(r.err.find("tevanor: the precipitation bucket (NPREC * DT) of 4000000256.0 minutes "
                       "is out of range\n"),
            std::string::npos)
      << describe(r);
  EXPECT_EQ(read_file(dir.path() / "fcst_track.txt"), "");
}
