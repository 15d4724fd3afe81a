// One run at a time in a working directory: a run refuses a directory
// whose "tevanor.lock", or the directory itself, another run holds (exit
// status 75, at once: every run here is watched, and one caught waiting
// for a lock is ended there and fails its test), takes one a killed run left,
// and leaves none at its end. Removing or replacing the lock file by hand
// while a run works, or between another run's open of it and its lock,
// never lets two runs work at once.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bounded_child.hpp"
#include "directory_snapshot.hpp"
#include "exit_statuses.hpp"
#include "fault_injection.hpp"
#include "run_program.hpp"
#include "spoilt_history.hpp"
#include "tevanor_args.hpp"

using namespace tevanor::test;

namespace {

const std::string kLockFile = "tevanor.lock";

// A lock (flock) held by the test for another run, on a file or directory.
class HeldLock {
 public:
  explicit HeldLock(const std::filesystem::path& path, int flags = O_RDONLY | O_CREAT)
      : fd_(::open(path.c_str(), flags | O_CLOEXEC, 0644)) {
    locked_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  ~HeldLock() { release(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  bool locked() const { return locked_; }
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  bool locked_ = false;
};

std::string busy(const std::string& why) {
  return "tevanor: another run is working in this directory (" + why +
         "); this run changes nothing\n";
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
  ChildResult run(const std::vector<std::string>& args, const Fault& fault = {}) {
    return run_program_with_fault(environment("TEVANOR_BIN"), args, dir.path(), fault, {}, "",
                                  kChildTimeoutSeconds, waits_for_a_lock);
  }
};

// Another run holds the lock file (a run of an earlier version, or one on
// another node of a network file system, locks only the file), or the
// directory.
TEST_F(RunLock, RunInADirectoryAnotherRunHoldsChangesNothing) {
  ASSERT_EQ(run(swath_and_basic()).exit_status, 0);
  // The live journal of the run that holds the lock: a run that took it
  // for a killed run's would cut the track file back to nothing.
  write_file(dir / "tevanor.journal",
             "tevanor frame journal\nframe 19\n2026-08-01_06:00:00\nlength 0 fcst_track.txt\n"
             "absent storm_center\nend\n");
  write_file(dir / kLockFile, "");
  const struct {
    const char* what;
    std::filesystem::path locked;
    int flags;
    std::string err;
  } cases[] = {
      {"the lock file", dir / kLockFile, O_RDONLY, busy("\"tevanor.lock\" is locked")},
      {"the directory", dir.path(), O_RDONLY | O_DIRECTORY, busy("the directory is locked")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const HeldLock other(c.locked, c.flags);
    ASSERT_TRUE(other.locked());
    const auto before = snapshot(dir.path());
    const auto r = run(swath_and_basic());
    EXPECT_EQ(r.exit_status, kExitBusy) << describe(r);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(differences(snapshot(dir.path()), before), std::vector<std::string>{});
  }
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

// Between a run's open of the lock file and its lock, the file is removed
// (by the run that held it, at its end) or replaced (by a run that then
// locked the new file, as a run of another node does, which locks only
// the file): the lock taken on a file the name no longer names guards
// nothing, so the run locks the file the name names now.
TEST_F(RunLock, LockFileRemovedOrReplacedBetweenARunsOpenAndItsLock) {
  const Fault before_the_lock{"flock", kLockFile, 1, "replace"};
  {
    SCOPED_TRACE("removed");
    const auto r = run(swath_and_basic(), before_the_lock);
    EXPECT_EQ(r.exit_status, 0) << describe(r);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(std::filesystem::exists(dir / kLockFile));
  }
  {
    SCOPED_TRACE("replaced by a file another run holds");
    const HeldLock other(dir / (kLockFile + ".replacement"));
    ASSERT_TRUE(other.locked());
    const auto before = snapshot(dir.path());
    const auto r = run(swath_and_basic(), before_the_lock);
    EXPECT_EQ(r.exit_status, kExitBusy) << describe(r);
    EXPECT_EQ(r.err, busy("\"tevanor.lock\" is locked"));
    // Only the other run's file has moved to its name.
    auto expected = before;
    expected[kLockFile] = expected[kLockFile + ".replacement"];
    expected.erase(kLockFile + ".replacement");
    EXPECT_EQ(differences(snapshot(dir.path()), expected), std::vector<std::string>{});
  }
}

// A run of two frames stops at the end of its first frame, with the
// frame's journal live; meanwhile a second run is started, with the lock
// file left in place, or removed or replaced by hand. It is kept out at
// once (the directory is locked): had it come in, it would have taken the
// live journal for a killed run's and undone the frame. The first run,
// continued, finds the lock file changed before its second frame and
// locks the file the name names now; when another run holds that one (a
// run of another node, which locks only the file), it stops there, and a
// later run goes on from the frame it holds.
struct LockKeptOut : ::testing::Test {
  TempDir dir, clean, pid_dir;
  std::filesystem::path pid_file = pid_dir / "stopped";

  void SetUp() override {
    const auto made = run_program(environment("TEVANOR_TOOLS") + "/make_sample_history",
                                  {"-o", "h.nc", "--frames", "2", "--ix", "21", "--jy", "40",
                                   "--kz", "8", "--storm-center", "storm_center"},
                                  clean.path());
    ASSERT_EQ(made.exit_status, 0) << describe(made);
    write_snapshot(snapshot(clean.path()), dir.path());
    const auto r = run(clean);
    ASSERT_EQ(r.exit_status, 0) << describe(r);
  }
  ChildResult run(const TempDir& d, const Fault& fault = {},
                  const std::vector<std::pair<std::string, std::string>>& settings = {},
                  int timeout_seconds = kChildTimeoutSeconds) {
    auto args = tevanor_arguments("h.nc");
    set_argument(args, 29, "2");
    return run_program_with_fault(environment("TEVANOR_BIN"), args, d.path(), fault, settings, "",
                                  timeout_seconds, waits_for_a_lock);
  }
  // The pid of the first run once it has stopped (its pid written, then
  // the process seen stopped, so that the test's SIGCONT cannot come
  // before the stop); 0 when it ended first.
  pid_t wait_until_stopped(const std::atomic<bool>& ended) {
    while (!ended) {
      const std::string text = read_file(pid_file);
      if (!text.empty() && text.back() == '\n') {
        const auto pid = static_cast<pid_t>(std::stol(text));
        if (process_is_stopped(pid)) return pid;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
  }
};

TEST_F(LockKeptOut, SecondRunBesideAWorkingRunIsKeptOut) {
  const std::string relocked =
      "tevanor: warning: \"tevanor.lock\" was removed or replaced while this run held it; it is "
      "locked again\n";
  const struct {
    const char* what;
    bool remove, replace, other_holds_it;
    int status;
    std::string err;  // of the first run
  } cases[] = {
      {"left in place", false, false, false, 0, ""},
      {"removed", true, false, false, 0, relocked},
      {"replaced", true, true, false, 0, relocked},
      {"replaced by a file another run holds", true, true, true, kExitBusy,
       "tevanor: another run is working in this directory (\"tevanor.lock\" was removed or "
       "replaced while this run held it, and the other run holds it now); this run stops here\n"},
  };
  const Snapshot start = snapshot(dir.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : directory_entries(dir.path())) std::filesystem::remove(dir / name);
    write_snapshot(start, dir.path());
    std::filesystem::remove(pid_file);
    std::atomic<bool> ended{false};
    ChildResult first;
    std::thread first_run([&] {
      // It waits, stopped, for the second run: given that time as well.
      first = run(dir, {"unlink", "tevanor.journal", 1, "stop"},
                  {{"TEVANOR_STOPPED_PID", pid_file.string()}}, 4 * kChildTimeoutSeconds);
      ended = true;
    });
    const pid_t pid = wait_until_stopped(ended);
    EXPECT_NE(pid, 0) << "the first run did not stop";
    if (c.remove) std::filesystem::remove(dir / kLockFile);
    if (c.replace) write_file(dir / kLockFile, "");
    HeldLock other(dir / kLockFile, O_RDONLY);
    if (!c.other_holds_it) other.release();
    const auto second = run(dir);
    EXPECT_EQ(second.exit_status, kExitBusy) << describe(second);
    EXPECT_EQ(second.err, busy("the directory is locked"));
    EXPECT_TRUE(std::filesystem::exists(dir / "tevanor.journal"));  // the first run's, live
    if (pid != 0) ::kill(pid, SIGCONT);
    first_run.join();
    EXPECT_EQ(first.exit_status, c.status) << describe(first);
    EXPECT_EQ(first.err, c.err);
    if (c.other_holds_it) {
      // The first frame finished, the second not begun; the other run's
      // lock file is left to it.
      EXPECT_FALSE(std::filesystem::exists(dir / "tevanor.journal"));
      EXPECT_EQ(read_file(dir / "fcst_track.txt").size(), 67u);
      EXPECT_TRUE(std::filesystem::exists(dir / kLockFile));
      other.release();
      const auto later = run(dir);
      EXPECT_EQ(later.exit_status, 0) << describe(later);
    }
    EXPECT_EQ(differences(snapshot(dir.path()), snapshot(clean.path())), std::vector<std::string>{});
  }
}

}  // namespace
