// The storm is followed through a sample forecast: a synthetic vortex at a
// known position off the grid points, moving with a steering flow, run once
// per file (chaining "storm_center") and once on one file holding every
// frame. The track records must follow the vortex.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "run_program.hpp"
#include "tevanor_args.hpp"

using namespace tevanor::test;

namespace {

constexpr int kFrames = 3;
constexpr double kSpacing = 0.18;    // rotated degrees, the sample's default
constexpr double kPressureDeficit = 40.0;
constexpr double kEnvironment = 1010.0;

struct TrueCentre {
  double lat, lon, pmin;
};

struct TrackRecord {
  int start, hour, minute;
  double lon, lat, pmin, vmax;
};

std::vector<TrueCentre> parse_centres(const std::string& text) {
  std::vector<TrueCentre> centres;
  std::istringstream in(text);
  std::string word, stamp;
  int frame = 0, i = 0, j = 0;
  double minutes = 0, lat = 0, lon = 0, x = 0, y = 0, pmin = 0;
  while (in >> word >> frame >> stamp >> minutes >> lat >> lon >> i >> j >> x >> y >> pmin)
    centres.push_back({lat, lon, pmin});
  return centres;
}

std::vector<TrackRecord> parse_track(const std::string& text) {
  std::vector<TrackRecord> records;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    TrackRecord r{};
    int ignored = 0;
    if (std::sscanf(line.c_str(), "%d %d %d %d %lf %lf %lf %lf", &r.start, &r.hour, &r.minute,
                    &ignored, &r.lon, &r.lat, &r.pmin, &r.vmax) == 8)
      records.push_back(r);
  }
  return records;
}

struct StormTrack : ::testing::Test {
  TempDir dir;
  std::string tool = environment("TEVANOR_TOOLS") + "/make_sample_history";

  std::vector<TrueCentre> make_sample(bool per_frame) {
    std::vector<std::string> args = {"-o", "history.nc", "--frames",
                                     std::to_string(kFrames), "--interval", "180",
                                     // off the grid points, moving north-west
                                     "--storm-lat", "20.07", "--storm-lon", "-69.95",
                                     "--storm-center", "storm_center", "--print-centres"};
    if (per_frame) args.push_back("--per-frame");
    const auto r = run_program(tool, args, dir.path());
    EXPECT_EQ(r.exit_status, 0) << r.err;
    return parse_centres(r.out);
  }

  ChildResult run_tevanor(const std::string& file) {
    auto args = tevanor_arguments(file);
    set_argument(args, 29, std::to_string(kFrames));
    return run_program(environment("TEVANOR_BIN"), args, dir.path());
  }

  void expect_follows(const std::vector<TrueCentre>& truth) {
    const auto track = parse_track(read_file(dir / "fcst_track.txt"));
    ASSERT_EQ(track.size(), truth.size());
    for (std::size_t n = 0; n < truth.size(); ++n) {
      SCOPED_TRACE("frame " + std::to_string(n + 1));
      EXPECT_EQ(track[n].hour, static_cast<int>(3 * n));
      // The centre is found at a grid point: within one grid spacing.
      EXPECT_NEAR(track[n].lat, truth[n].lat, kSpacing);
      EXPECT_NEAR(track[n].lon, truth[n].lon, kSpacing / std::cos(truth[n].lat * M_PI / 180.0));
      // The minimum pressure of the nearest points: within a tenth of the deficit.
      EXPECT_NEAR(track[n].pmin, truth[n].pmin, 0.1 * kPressureDeficit);
      EXPECT_LT(track[n].pmin, kEnvironment - 0.5 * kPressureDeficit);
      // The sample's maximum wind is 45 m/s relative to the moving vortex.
      EXPECT_GT(track[n].vmax, 35.0);
      EXPECT_LT(track[n].vmax, 55.0);
    }
  }
};

}  // namespace

TEST_F(StormTrack, OneRunPerFrameChainsTheStormCentre) {
  const auto truth = make_sample(true);
  ASSERT_EQ(truth.size(), static_cast<std::size_t>(kFrames));
  for (int f = 1; f <= kFrames; ++f) {
    char name[32];
    std::snprintf(name, sizeof name, "history.nc_%03d", f);
    const auto r = run_tevanor(name);
    ASSERT_EQ(r.exit_status, 0) << r.err;
  }
  expect_follows(truth);
  // The last run's position and forecast minutes were written back.
  const std::string centre = read_file(dir / "storm_center");
  EXPECT_NE(centre.find("360.0000"), std::string::npos) << centre;
}

TEST_F(StormTrack, OneRunOverAFileOfSeveralFrames) {
  const auto truth = make_sample(false);
  const auto r = run_tevanor("history.nc");
  ASSERT_EQ(r.exit_status, 0) << r.err;
  expect_follows(truth);
  const auto atcf = read_file(dir / "atcf_track.txt");
  EXPECT_EQ(atcf.substr(0, 4), "AL, ");
}

TEST_F(StormTrack, MissingStormCenterEndsTheRunBeforeAnyRecord) {
  make_sample(false);
  std::filesystem::remove(dir / "storm_center");
  const auto r = run_tevanor("history.nc");
  EXPECT_EQ(r.exit_status, 127);
  EXPECT_NE(r.err.find("storm_center"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(dir / "fcst_track.txt"), "");
}
