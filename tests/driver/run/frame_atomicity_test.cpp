// A frame is all or nothing. A sample forecast of three frames, one run
// per frame, every product on: frame 2 fails (the disk fills at a chosen
// write) or is killed at a chosen file operation. The failed run leaves
// every file as it was before frame 2; after frame 2 is run again and then
// frame 3, every file of the directory is byte-identical to the files of a
// forecast that never failed.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>

#include "directory_snapshot.hpp"
#include "fault_injection.hpp"
#include "run_program.hpp"
#include "tevanor_args.hpp"

using namespace tevanor::test;

namespace {

constexpr int kFrames = 3;
const std::string kFrame2 = "2024-09-10_03:00:00";

// Every product on with the surface layer, a small standard grid.
std::vector<std::string> frame_arguments(int frame) {
  auto args = tevanor_arguments("h.nc_00" + std::to_string(frame));
  for (int pos : {2, 3, 4, 5, 6, 7, 8, 9, 12}) set_argument(args, pos, "1");
  set_argument(args, 13, "2");      // domain 2: box_width
  set_argument(args, 20, "0.5");    // grid_spacing
  set_argument(args, 22, "150.0");  // cyl_radius
  set_argument(args, 29, std::to_string(kFrames));
  return args;
}

ChildResult run_frame(int frame, const std::filesystem::path& dir) {
  return run_program(environment("TEVANOR_BIN"), frame_arguments(frame), dir);
}

// The directory of a forecast that never failed: before frame 1 (the
// history files and the first storm_center) and after each frame.
const std::vector<Snapshot>& uninterrupted_forecast() {
  static const std::vector<Snapshot> states = [] {
    TempDir dir;
    const auto sample =
        run_program(environment("TEVANOR_TOOLS") + "/make_sample_history",
                    {"-o", "h.nc", "--frames", std::to_string(kFrames), "--per-frame", "--ix", "21",
                     "--jy", "40", "--kz", "8", "--storm-center", "storm_center"},
                    dir.path());
    EXPECT_EQ(sample.exit_status, 0) << describe(sample);
    std::vector<Snapshot> result{snapshot(dir.path())};
    for (int frame = 1; frame <= kFrames; ++frame) {
      const auto run = run_frame(frame, dir.path());
      EXPECT_EQ(run.exit_status, 0) << describe(run);
      EXPECT_EQ(run.err, "");
      result.push_back(snapshot(dir.path()));
    }
    return result;
  }();
  return states;
}

struct Case {
  const char* what;
  Fault fault;
  std::string err;  // the error stream of the run that fails (full disk) or of the next run (kill)
  // The fault is met while a product is written behind the frame beside
  // another that writes too, or beside the frame's own writes (the storm
  // records beside the sigma-level product): when the disk fills then,
  // either may be the one whose write fails first and is named.
  bool beside = false;
  // Another text the error stream may show: the swath and sigma-level
  // products are written behind the frame from before the storm steps, so
  // they have changed files by the time "storm_center" is written (on a
  // run of one thread they have not).
  std::string also = "";
};


std::string full_disk(const std::string& file) {
  return "tevanor: cannot write file \"" + file + "\": No space left on device\n";
}

const std::string kRestored =
    "tevanor: the frame " + kFrame2 +
    " did not finish; its output files are restored to their state before it\n";
const std::string kRecovered =
    "tevanor: the frame " + kFrame2 +
    " of an earlier run did not finish; its output files are restored from \"tevanor.journal\" "
    "to their state before it\n";

// A full disk named for some file, then the restoration.
bool full_disk_of_some_file(const std::string& err) {
  const std::string head = "tevanor: cannot write file \"";
  const std::string tail = "\": No space left on device\n" + kRestored;
  return err.size() > head.size() + tail.size() && err.starts_with(head) && err.ends_with(tail) &&
         err.find('\n') == err.size() - tail.size() + tail.find('\n');
}

// Frame 2 is run again in `dir`, then frame 3: the directory matches the
// uninterrupted forecast after each; `err` is the first run's error stream.
void expect_runs_on_as_uninterrupted(const std::filesystem::path& dir, const std::string& err) {
  const auto& states = uninterrupted_forecast();
  const auto again = run_frame(2, dir);
  EXPECT_EQ(again.exit_status, 0) << describe(again);
  EXPECT_EQ(again.err, err);
  EXPECT_EQ(differences(snapshot(dir), states[2]), std::vector<std::string>{});
  const auto next = run_frame(3, dir);
  EXPECT_EQ(next.exit_status, 0) << describe(next);
  EXPECT_EQ(differences(snapshot(dir), states[3]), std::vector<std::string>{});
}

TEST(FrameAtomicity, UninterruptedForecastLeavesNoJournal) {
  const auto& states = uninterrupted_forecast();
  ASSERT_EQ(states.size(), kFrames + 1u);
  for (const auto& [name, content] : states.back()) {
    EXPECT_NE(name, "tevanor.journal");
    EXPECT_FALSE(name.ends_with(".new")) << name;
  }
  // Every file of the output file set, and the record of the frames held.
  EXPECT_EQ(states[3].size(), states[0].size() + 27);
  EXPECT_TRUE(states[3].count("tevanor.frames"));
}

TEST(FrameAtomicity, FullDiskInFrame2LeavesTheFilesOfFrame1) {
  const std::vector<Case> cases = {
      {"while the journal is written",
       {"write", "tevanor.journal", 1, "enospc"},
       full_disk("tevanor.journal")},
      {"while the journal is synced",
       {"fsync", "tevanor.journal", 1, "enospc"},
       full_disk("tevanor.journal")},
      {"while storm_center is written",
       {"write", "storm_center.new", 1, "enospc"},
       full_disk("storm_center"),
       false,
       full_disk("storm_center") + kRestored},
      {"in the first record of a data file",
       {"write", "sigma_lev.dat", 1, "enospc"},
       full_disk("sigma_lev.dat") + kRestored,
       true},
      {"in a later block of a data file",
       {"write", "press_lev.dat", 2, "enospc"},
       full_disk("press_lev.dat") + kRestored,
       true},
      {"while a descriptor is written",
       {"write", "press_std.ctl.new", 1, "enospc"},
       full_disk("press_std.ctl") + kRestored,
       true},
      {"while a rewritten text file is written",
       {"write", "basic_std.msg.new", 1, "enospc"},
       full_disk("basic_std.msg") + kRestored,
       true},
      {"in the frame's last record",
       {"write", "cfads_demo.dat", 1, "enospc"},
       full_disk("cfads_demo.dat") + kRestored,
       true},
  };
  const auto& states = uninterrupted_forecast();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_snapshot(states[1], dir.path());
    const auto failed =
        run_program_with_fault(environment("TEVANOR_BIN"), frame_arguments(2), dir.path(), c.fault);
    EXPECT_EQ(failed.exit_status, 127) << describe(failed);
    if (c.beside && failed.err != c.err) {
      EXPECT_TRUE(full_disk_of_some_file(failed.err)) << failed.err;
    } else if (c.also.empty() || failed.err != c.also) {
      EXPECT_EQ(failed.err, c.err);
    }
    EXPECT_EQ(differences(snapshot(dir.path()), states[1]), std::vector<std::string>{});
    expect_runs_on_as_uninterrupted(dir.path(), "");
  }
}

// A disk that fails while the finished frame is synced (before its journal
// is removed): the run ends with the failure, and the frame is undone.
TEST(FrameAtomicity, FailedSyncInFrame2LeavesTheFilesOfFrame1) {
  struct SyncCase {
    const char* what;
    Fault fault;
    std::string err;
  };
  const auto io_error = [](const std::string& what) {
    return "tevanor: cannot sync " + what + ": Input/output error\n" + kRestored;
  };
  TempDir dir;
  const std::string directory = std::filesystem::canonical(dir.path()).string();
  const std::string base = std::filesystem::path(directory).filename().string();
  const std::vector<SyncCase> cases = {
      {"an appended data file", {"fdatasync", "sigma_lev.dat", 1, "eio"},
       io_error("file \"sigma_lev.dat\"")},
      {"an appended text file", {"fdatasync", "fcst_track.txt", 1, "eio"},
       io_error("file \"fcst_track.txt\"")},
      {"a rewritten descriptor", {"fdatasync", "height_cyl.ctl", 1, "eio"},
       io_error("file \"height_cyl.ctl\"")},
      {"storm_center", {"fdatasync", "storm_center", 1, "eio"},
       io_error("file \"storm_center\"")},
      // The first sync of the directory makes the journal found.
      {"the working directory", {"fsync", base, 2, "eio"},
       io_error("directory \"" + directory + "\"")},
  };
  const auto& states = uninterrupted_forecast();
  for (const SyncCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : directory_entries(dir.path()))
      std::filesystem::remove(dir / name);
    write_snapshot(states[1], dir.path());
    const auto failed =
        run_program_with_fault(environment("TEVANOR_BIN"), frame_arguments(2), dir.path(), c.fault);
    EXPECT_EQ(failed.exit_status, 127) << describe(failed);
    EXPECT_EQ(failed.err, c.err);
    EXPECT_EQ(differences(snapshot(dir.path()), states[1]), std::vector<std::string>{});
    expect_runs_on_as_uninterrupted(dir.path(), "");
  }
}

// The last close of a replaced file's old content is made behind the
// frame; one that fails still fails the frame, before its end.
TEST(FrameAtomicity, FailedCloseOfAReplacedFileInFrame2LeavesTheFilesOfFrame1) {
  const std::vector<std::string> replaced = {
      "height_cyl.ctl",  // closed on the frame's thread
      "press_rot.ctl",   // closed behind the frame
  };
  TempDir dir;
  const auto& states = uninterrupted_forecast();
  for (const std::string& file : replaced) {
    SCOPED_TRACE(file);
    for (const std::string& name : directory_entries(dir.path()))
      std::filesystem::remove(dir / name);
    write_snapshot(states[1], dir.path());
    const auto failed = run_program_with_fault(environment("TEVANOR_BIN"), frame_arguments(2),
                                               dir.path(), {"close", file + " (deleted)", 1, "eio"});
    EXPECT_EQ(failed.exit_status, 127) << describe(failed);
    EXPECT_EQ(failed.err,
              "tevanor: cannot close file \"" + file + "\": Input/output error\n" + kRestored);
    EXPECT_EQ(differences(snapshot(dir.path()), states[1]), std::vector<std::string>{});
    expect_runs_on_as_uninterrupted(dir.path(), "");
  }
}

TEST(FrameAtomicity, KilledFrame2IsRestoredByTheNextRun) {
  const std::string incomplete =
      "tevanor: removed the incomplete journal \"tevanor.journal\" of a run that stopped before "
      "its frame wrote anything\n";
  const std::vector<Case> cases = {
      {"while the journal is written", {"write", "tevanor.journal", 1, "kill"}, incomplete},
      {"while storm_center is written", {"write", "storm_center.new", 1, "kill"}, kRecovered},
      {"right after storm_center is replaced",
       {"rename", "storm_center", 1, "kill-after"},
       kRecovered},
      {"in the middle of a record", {"write", "height_lev.dat", 2, "kill"}, kRecovered},
      {"between the two descriptors of a product",
       {"rename", "sigma_std.ctl", 1, "kill"},
       kRecovered},
      {"after the frame's last write", {"unlink", "tevanor.journal", 1, "kill"}, kRecovered},
  };
  const auto& states = uninterrupted_forecast();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_snapshot(states[1], dir.path());
    const auto killed =
        run_program_with_fault(environment("TEVANOR_BIN"), frame_arguments(2), dir.path(), c.fault);
    EXPECT_EQ(killed.signal, SIGKILL) << describe(killed);
    EXPECT_TRUE(std::filesystem::exists(dir / "tevanor.journal"));
    expect_runs_on_as_uninterrupted(dir.path(), c.err);
  }
}

}  // namespace
