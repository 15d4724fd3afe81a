// One run at a time in a working directory: a run refuses a directory
// whose "tevanor.lock" another run holds, takes one a killed run left, and
// leaves none at its end.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "run_program.hpp"
#include "spoilt_history.hpp"
#include "tevanor_args.hpp"

using namespace tevanor::test;

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitDiagnostic = 127;
constexpr int kExitBusy = 75;

// The name and content of every file of a directory.
std::map<std::string, std::string> snapshot(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : directory_entries(dir.path())) files[name] = read_file(dir / name);
  return files;
}

struct RunLock : ::testing::Test {
  TempDir dir;
  std::string history = (dir / "history.nc").string();

  void SetUp() override {
    ASSERT_TRUE(SpoiltHistory({.frames = 1}).write(history));
    write_file(dir / "storm_center", kHistoryStormCenter);
  }
  std::vector<std::string> swath_and_basic() {
    auto args = tevanor_arguments(history);
    set_argument(args, 5, "1");
    set_argument(args, 6, "1");
    return args;
  }
  ChildResult run(const std::vector<std::string>& args) {
    return run_program(environment("TEVANOR_BIN"), args, dir.path());
  }
};

TEST_F(RunLock, RunInADirectoryAnotherRunHoldsChangesNothing) {
  ASSERT_EQ(run(swath_and_basic()).exit_status, 0);
  // The live journal of the run that holds the lock: a run that took it
  // for a killed run's would cut the track file back to nothing.
  write_file(dir / "tevanor.journal",
             "tevanor frame journal\nframe 19\n2026-08-01_06:00:00\nlength 0 fcst_track.txt\n"
             "absent storm_center\nend\n");
  const int fd = ::open((dir / "tevanor.lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  const auto before = snapshot(dir);
  const auto r = run(swath_and_basic());
  ::close(fd);
  EXPECT_EQ(r.exit_status, kExitBusy) << describe(r);
  EXPECT_EQ(r.err,
            "tevanor: another run is working in this directory (\"tevanor.lock\" is locked); "
            "this run changes nothing\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(snapshot(dir), before);
}

TEST_F(RunLock, LockFileOfAKilledRunDoesNotStopTheNextRun) {
  write_file(dir / "tevanor.lock", "");  // present, held by no process
  const auto r = run(swath_and_basic());
  EXPECT_EQ(r.exit_status, 0) << describe(r);
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(std::filesystem::exists(dir / "tevanor.lock"));
}

TEST_F(RunLock, EveryEndOfARunRemovesTheLockFile) {
  std::filesystem::create_directory(dir / "a_directory");
  struct Case {
    const char* what;
    std::string history;
    std::string blocked;  // a directory in the place of this output file
    int status;
  } cases[] = {
      {"normal end", history, "", 0},
      {"history file missing", (dir / "missing.nc").string(), "", kExitFailed},
      {"history path a directory", (dir / "a_directory").string(), "", kExitFailed},
      {"output file that cannot be opened", history, "basic_std.ctl", kExitDiagnostic},
      {"stop in the frame", history, "", kExitFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.blocked.empty()) {
      std::filesystem::remove(dir / c.blocked);
      std::filesystem::create_directory(dir / c.blocked);
    }
    if (c.status == kExitFailed && c.history == history) {
      write_file(dir / "storm_center", "  20.0  -60.0  360.0\n");  // the frame comes before it
      std::filesystem::remove(dir / "tevanor.frames");  // which would hold the frame
    }
    auto args = swath_and_basic();
    args[0] = c.history;
    const auto r = run(args);
    EXPECT_EQ(r.exit_status, c.status) << describe(r);
    EXPECT_FALSE(std::filesystem::exists(dir / "tevanor.lock"));
    if (!c.blocked.empty()) std::filesystem::remove(dir / c.blocked);
  }
}

}  // namespace
