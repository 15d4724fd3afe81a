// The sample history tool's options for the end-to-end file: a nest off
// the rotated origin that moves per frame, a patch of one 10 m wind, a
// field left out, and their refusals.
#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <vector>

#include "reference_frame.hpp"
#include "run_program.hpp"

using namespace tevanor::test;
using namespace tevanor::test::e2e;

namespace {

ChildResult run_tool(const std::vector<std::string>& args, const TempDir& dir) {
  return run_program(environment("TEVANOR_TOOLS") + "/make_sample_history", args, dir.path());
}

const std::vector<std::string> kNest = {
    "-o", "h.nc", "--frames", "2", "--ix", "29", "--jy", "66", "--kz", "5", "--dx", "0.5",
    "--dy", "0.4", "--cen-lat", "15", "--cen-lon", "-60", "--nest-i", "-24", "--nest-j", "20",
    "--nest-move-i", "-1", "--nest-move-j", "-1"};

}  // namespace

// The first mass point (A-grid point 1, 1) lies 1 - 28 columns and
// 1 - 33 rows from the grid's middle point, which lies (-24, 20) lattice
// points from the rotated origin in the first frame and (-25, 19) in the
// second.
TEST(SampleOptions, NestLiesOffTheRotatedOriginAndMovesPerFrame) {
  TempDir dir;
  const auto r = run_tool(kNest, dir);
  ASSERT_EQ(r.exit_status, 0) << describe(r);
  const History h(dir / "h.nc");
  ASSERT_EQ(h.frames(), 2);
  const float expected[2][2] = {{-25.5f, -4.8f}, {-26.0f, -5.2f}};
  for (int frame = 0; frame < 2; ++frame) {
    const LonLat rotated = earth_to_rotated(h.var(frame, "HLON")[0], h.var(frame, "HLAT")[0],
                                            h.cen_lon, h.cen_lat);
    EXPECT_NEAR(rotated.lon, expected[frame][0], 1e-4) << frame;
    EXPECT_NEAR(rotated.lat, expected[frame][1], 1e-4) << frame;
  }
}

TEST(SampleOptions, WindPatchAndOmittedField) {
  TempDir dir;
  std::vector<std::string> args = kNest;
  for (const char* a :
       {"--wind-patch", "-20.1,-17.9,13.9,16.1,17.4911098,-2.5", "--omit-field", "ACPREC"})
    args.push_back(a);
  const auto r = run_tool(args, dir);
  ASSERT_EQ(r.exit_status, 0) << describe(r);
  const History h(dir / "h.nc");
  EXPECT_FALSE(h.has(0, "ACPREC"));
  EXPECT_TRUE(h.has(0, "MSLP"));
  // Second frame: the middle point at (-25, 19) lattice points, so stored
  // row y lies at rotated latitude (y - 14) * 0.4 and the wind point of
  // value x at rotated longitude (column - 53) * 0.5.
  int inside = 0;
  for (int y = 1; y <= h.nye; ++y)
    for (int x = 1; x <= h.nxe; ++x) {
      const int column = y % 2 == 1 ? 2 * x : 2 * x - 1;
      const float rlon = static_cast<float>(column - 53) * 0.5f;
      const float rlat = static_cast<float>(y - 14) * 0.4f;
      const bool in_patch = rlon >= -20.1f && rlon <= -17.9f && rlat >= 13.9f && rlat <= 16.1f;
      const std::size_t n = static_cast<std::size_t>(y - 1) * h.nxe + (x - 1);
      const float u = h.var(1, "U10")[n], v = h.var(1, "V10")[n];
      EXPECT_EQ(in_patch, u == 17.4911098f && v == -2.5f) << x << " " << y;
      inside += in_patch;
    }
  EXPECT_GT(inside, 10);
}

TEST(SampleOptions, RefusesBadNestPatchAndFieldOptions) {
  const std::vector<std::vector<std::string>> bad = {
      {"--omit-field", "FOO"},
      {"--wind-patch", "1,0,0,1,2,3"},
      {"--wind-patch", "0,1,0,1,2"},
      {"--wind-patch", "0,1,0,1,2,x"},
      {"--nest-j", "300", "--dy", "0.4"},
      {"--nest-i", "1", "--nest-move-i", "200000"}};
  for (const auto& args : bad) {
    TempDir dir;
    const auto r = run_tool(args, dir);
    EXPECT_EQ(r.exit_status, 127) << args[0] << " " << args[1] << "\n" << describe(r);
    EXPECT_FALSE(std::filesystem::exists(dir / "sample_history.nc")) << args[0];
  }
}
