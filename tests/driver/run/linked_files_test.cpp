// Rewritten files that are symbolic links: "storm_center" and a descriptor
// linked into another directory. A frame replaces the links' targets, and
// the links stay links; a frame that fails, or one that is killed and
// undone by the next run, gives the targets back their content.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fault_injection.hpp"
#include "run_program.hpp"
#include "spoilt_history.hpp"
#include "tevanor_args.hpp"

using namespace tevanor::test;

namespace {

namespace fs = std::filesystem;

const char* const kLinked[] = {"storm_center", "swath_std.ctl"};
const std::string kOldDescriptor = "the descriptor of an earlier frame\n";

struct LinkedFiles : ::testing::Test {
  TempDir dir, targets, plain;  // the run's directory, the links' targets, a run without links
  std::string history = (plain / "history.nc").string();

  void SetUp() override {
    ASSERT_TRUE(SpoiltHistory({.frames = 1}).write(history));
    for (const TempDir* d : {&dir, &plain}) {
      write_file(*d / "storm_center", kHistoryStormCenter);
      write_file(*d / "swath_std.ctl", kOldDescriptor);
    }
    for (const char* name : kLinked) {
      fs::rename(dir / name, targets / name);
      fs::create_symlink(targets / name, dir / name);
    }
  }
  std::vector<std::string> swath() {
    auto args = tevanor_arguments(history);
    set_argument(args, 5, "1");
    return args;
  }
  ChildResult run(const TempDir& d) { return run_program(environment("TEVANOR_BIN"), swath(), d.path()); }
  ChildResult run(const Fault& fault) {
    return run_program_with_fault(environment("TEVANOR_BIN"), swath(), dir.path(), fault);
  }
  void expect_links_holding(const std::string& storm_center, const std::string& descriptor) {
    for (const char* name : kLinked) {
      EXPECT_TRUE(fs::is_symlink(dir / name)) << name;
      EXPECT_FALSE(fs::exists(targets / (std::string(name) + ".new"))) << name;
    }
    EXPECT_EQ(read_file(targets / "storm_center"), storm_center);
    EXPECT_EQ(read_file(targets / "swath_std.ctl"), descriptor);
  }
};

TEST_F(LinkedFiles, FrameReplacesTheTargetsAndKeepsTheLinks) {
  const auto expected = run(plain);
  ASSERT_EQ(expected.exit_status, 0) << describe(expected);
  const auto r = run(dir);
  ASSERT_EQ(r.exit_status, 0) << describe(r);
  expect_links_holding(read_file(plain / "storm_center"), read_file(plain / "swath_std.ctl"));
  EXPECT_NE(read_file(targets / "storm_center"), kHistoryStormCenter);
}

TEST_F(LinkedFiles, FailedFrameRestoresTheTargets) {
  // The frame has written everything when the journal cannot be removed.
  const auto r = run(Fault{"unlink", "tevanor.journal", 1, "enospc"});
  EXPECT_EQ(r.exit_status, 127) << describe(r);
  expect_links_holding(kHistoryStormCenter, kOldDescriptor);
}

TEST_F(LinkedFiles, KilledFrameIsRestoredIntoTheTargets) {
  const auto killed = run(Fault{"unlink", "tevanor.journal", 1, "kill"});
  ASSERT_NE(killed.signal, 0) << describe(killed);
  // A run that restores at start-up, then stops at its missing history file.
  auto args = swath();
  args[0] = (dir / "missing.nc").string();
  const auto next = run_program(environment("TEVANOR_BIN"), args, dir.path());
  EXPECT_NE(next.err.find("of an earlier run did not finish; its output files are restored"),
            std::string::npos)
      << describe(next);
  expect_links_holding(kHistoryStormCenter, kOldDescriptor);
}

// A "storm_center" that links to a file not there (yet): the run fails,
// and the link is neither removed nor taken for a missing file; once its
// target is back, the next run writes the frame into it.
TEST_F(LinkedFiles, DanglingStormCenterLinkIsKept) {
  fs::rename(targets / "storm_center", targets / "storm_center.away");
  const auto failed = run(dir);
  EXPECT_EQ(failed.exit_status, 127) << describe(failed);
  EXPECT_TRUE(fs::is_symlink(dir / "storm_center"));
  EXPECT_FALSE(fs::exists(dir / "tevanor.journal"));
  fs::rename(targets / "storm_center.away", targets / "storm_center");
  const auto expected = run(plain);
  ASSERT_EQ(expected.exit_status, 0) << describe(expected);
  const auto r = run(dir);
  EXPECT_EQ(r.exit_status, 0) << describe(r);
  expect_links_holding(read_file(plain / "storm_center"), read_file(plain / "swath_std.ctl"));
}

}  // namespace
