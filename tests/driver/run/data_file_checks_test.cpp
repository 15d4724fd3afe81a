#include "data_file_checks.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "run_program.hpp"

using namespace tevanor;

TEST(DataFileFault, WholeFramesOfTheRunsRecords) {
  // 4 records of 3 x 2 values: 4 * (24 + 8) = 128 bytes a frame.
  const DataFrameLayout layout{OutputFileId::SwathStdDat, 4, 3, 2};
  EXPECT_EQ(layout.record_bytes(), 32u);
  EXPECT_EQ(layout.frame_bytes(), 128u);
  EXPECT_EQ(data_file_fault(layout, 0, 0), "");
  EXPECT_EQ(data_file_fault(layout, 256, 24), "");
  EXPECT_EQ(data_file_fault(layout, 255, 24),
            "it holds 255 bytes, not a whole number of this run's frames (4 records of 3 x 2 "
            "values, 128 bytes)");
  // Records of 4 x 1 values: the same frame length, another record length.
  EXPECT_EQ(data_file_fault(layout, 128, 16),
            "its first record holds 16 bytes of values, this run's records 24 (a frame: 4 "
            "records of 3 x 2 values, 128 bytes)");
}

// Whole records of the run's plane size, each opening with the right
// marker, are not enough: the length must be whole frames.
TEST(DataFileFault, WholeRecordsButNotWholeFrames) {
  // 4 records of 3 x 2 values: records of 32 bytes, frames of 128.
  const DataFrameLayout layout{OutputFileId::SwathStdDat, 4, 3, 2};
  const struct {
    std::uint64_t length;
    const char* fault;
  } cases[] = {
      {32, "it holds 32 bytes, not a whole number of this run's frames (4 records of 3 x 2 "
           "values, 128 bytes)"},
      {160, "it holds 160 bytes, not a whole number of this run's frames (4 records of 3 x 2 "
            "values, 128 bytes)"},
      {352, "it holds 352 bytes, not a whole number of this run's frames (4 records of 3 x 2 "
            "values, 128 bytes)"},
      {128, ""},
      {384, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(data_file_fault(layout, c.length, 24), c.fault) << c.length;
}

// A data file that is not a regular file (given the name after the run
// opened it) is examined without blocking on it: the check ends the run
// naming it.
TEST(WholeFrames, DataFileThatIsNotARegularFileEndsTheRunWithoutBlocking) {
  namespace fs = std::filesystem;
  const struct {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* kind;
  } cases[] = {
      {"a named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "a named pipe (FIFO)"},
      {"a directory", [](const fs::path& p) { fs::create_directory(p); }, "a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    c.make(dir / "swath_std.dat");
    RunConfig config;
    config.switches.do_swath = true;
    ProductGrids grids;
    grids.swath_nx = 3;
    grids.swath_ny = 2;
    const auto result = test::run_in_child(
        [&] { check_whole_frames(config, GridSizes{}, grids, OutputFileSet(config.switches)); },
        dir.path());
    EXPECT_EQ(result.exit_status, 127) << test::describe(result);
    EXPECT_EQ(result.err, std::string("tevanor: output file \"swath_std.dat\" is ") + c.kind +
                              ", not a regular file; put the forecast's file back, or run the "
                              "forecast again in a fresh directory\n");
  }
}
