// Every product switched on over a sample forecast of two frames in one
// file: the run ends normally and each product's data file holds the same
// number of bytes per frame, with its descriptors rewritten.
#include <gtest/gtest.h>

#include <filesystem>

#include "run_program.hpp"
#include "tevanor_args.hpp"

using namespace tevanor::test;

namespace {

const char* const kDataFiles[] = {"swath_std.dat", "sigma_lev.dat", "press_lev.dat",
                                  "basic_std.dat", "bas2d_std.dat", "height_lev.dat",
                                  "height_cyl.dat", "cfads_demo.dat"};
const char* const kTextFiles[] = {"swath_std.ctl", "sigma_rot.ctl", "sigma_std.ctl",
                                  "press_rot.ctl", "press_std.ctl", "basic_std.ctl",
                                  "basic_std.msg", "basic_std.txt", "bas2d_std.ctl",
                                  "height_rot.ctl", "height_std.ctl", "height_cyl.ctl",
                                  "height_cpr.ctl",
                                  "cfads_demo.ctl", "fcst_track.msg", "fcst_track.txt",
                                  "atcf_track.msg"};

std::vector<std::string> all_products(const std::string& history, int frames) {
  auto args = tevanor_arguments(history);
  for (int pos : {2, 3, 4, 5, 6, 7, 8, 9, 12}) set_argument(args, pos, "1");
  set_argument(args, 29, std::to_string(frames));
  return args;
}

}  // namespace

TEST(AllProducts, TwoFramesAppendEqualRecordsAndRewriteDescriptors) {
  TempDir dir;
  const std::string tool = environment("TEVANOR_TOOLS") + "/make_sample_history";
  const auto sample = run_program(
      tool, {"-o", "one.nc", "--frames", "1", "--storm-center", "storm_center"}, dir.path());
  ASSERT_EQ(sample.exit_status, 0) << sample.err;
  ASSERT_EQ(run_program(tool, {"-o", "two.nc", "--frames", "2"}, dir.path()).exit_status, 0);

  const auto one = run_program(environment("TEVANOR_BIN"), all_products("one.nc", 1), dir.path());
  ASSERT_EQ(one.exit_status, 0) << one.err;
  std::vector<std::uintmax_t> frame_bytes;
  for (const char* f : kDataFiles) {
    frame_bytes.push_back(std::filesystem::file_size(dir / f));
    EXPECT_GT(frame_bytes.back(), 0u) << f;
  }
  // The forecast started again: its data files, its record of the frames
  // held and its first guess.
  for (const char* f : kDataFiles) std::filesystem::remove(dir / f);
  std::filesystem::remove(dir / "tevanor.frames");
  write_file(dir / "storm_center", "  20.0  -70.0  0.0\n");

  const auto two = run_program(environment("TEVANOR_BIN"), all_products("two.nc", 2), dir.path());
  ASSERT_EQ(two.exit_status, 0) << two.err;
  for (std::size_t n = 0; n < std::size(kDataFiles); ++n)
    EXPECT_EQ(std::filesystem::file_size(dir / kDataFiles[n]), 2 * frame_bytes[n]) << kDataFiles[n];
  for (const char* f : kTextFiles) EXPECT_GT(std::filesystem::file_size(dir / f), 0u) << f;
  // Rewritten each frame: one copy of the descriptor, declaring two times.
  const std::string ctl = read_file(dir / "sigma_rot.ctl");
  EXPECT_EQ(ctl.find("DSET"), ctl.rfind("DSET"));
  EXPECT_NE(ctl.find("TDEF      2"), std::string::npos) << ctl;
}
