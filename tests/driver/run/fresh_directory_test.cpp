// The first frame of a forecast refused, or failing, in a fresh directory
// that holds only "storm_center": the run ends with its message and leaves
// the directory exactly as it was, with no output file, journal or lock
// behind and "storm_center" unchanged, whether the frame ends while it is
// read (before its journal) or after its journal is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "directory_snapshot.hpp"
#include "exit_statuses.hpp"
#include "fault_injection.hpp"
#include "run_program.hpp"
#include "spoilt_history.hpp"
#include "tevanor_args.hpp"

using namespace tevanor::test;

namespace {

// Appended to the expected message of the two cases that end after the frame's journal is written,
// after their own message; the stamp is that of the one frame in the sound history.
const std::string kRestored =
    "tevanor: the frame 2026-08-01_00:00:00 did not finish; its output files are restored to "
    "their state before it\n";

// One way a first frame ends the run: the history to write, the text of "storm_center", the fault
// to inject, and the exit status and full standard error expected.
struct Case {
  const char* what;
  SpoiltHistory history;
  std::string storm_center;
  // An empty Fault injects nothing; only the full-disk case sets one.
  Fault fault;
  int status;
  std::string err;
};

TEST(FreshDirectory, FirstFrameThatEndsTheRunLeavesTheDirectoryAsItWas) {
  // The one-frame history that each spoilt case copies before making its single change, so each
  // case differs from a sound run in one way.
  const SpoiltHistory sound({.frames = 1});
  const std::vector<Case> cases = {
      {"a field holding a value that is not a number", SpoiltHistory(sound).values("XTIME", "NaNf"),
       kHistoryStormCenter, {}, kExitFailed,
       "tevanor: history field \"XTIME\" holds a value that is not a finite number\n"},
      {"a field the run needs missing", SpoiltHistory(sound).without("MSLP"), kHistoryStormCenter,
       {}, kExitFailed,
       "tevanor: history field \"MSLP\" is needed by this run, and no frame has supplied it\n"},
      {"a field not stored with the grid's shape",
       SpoiltHistory(sound).replace("float SM(Time, south_north, west_east) ;\n"
                                    "    SM:FieldType = 104 ;\n    SM:MemoryOrder = \"XY \"",
                                    "float SM(Time, south_north, bottom_top_stag) ;\n"
                                    "    SM:FieldType = 104 ;\n    SM:MemoryOrder = \"XY \"")
           .replace(" SM = " + cdl_values(28, "1"), " SM = " + cdl_values(21, "1")),
       kHistoryStormCenter, {}, kExitFailed,
       "tevanor: the history file's attribute \"WEST-EAST_GRID_DIMENSION\" (5) disagrees with its "
       "fields: \"SM\" is stored with 3 values per row, which needs 4\n"},
      {"a frame before the minutes of storm_center", sound, "  20.0  -60.0  360.0\n", {},
       kExitFailed,
       "tevanor: the frame 2026-08-01_00:00:00 at 0 minutes comes before the 360 minutes held in "
       "\"storm_center\"; run the frames of a forecast in forecast-time order\n"},
      // Refused after the frame's journal is written.
      {"a storm fix that is not a number", SpoiltHistory(sound).values("MSLP", "NaNf"),
       kHistoryStormCenter, {}, kExitFailed,
       "tevanor: the storm fix's minimum pressure is not a finite number: the frame is not "
       "written and \"storm_center\" keeps the last good fix\n" +
           kRestored},
      {"a full disk", sound, kHistoryStormCenter, {"write", "fcst_track.txt", 1, "enospc"},
       kExitDiagnostic,
       "tevanor: cannot write file \"fcst_track.txt\": No space left on device\n" + kRestored},
  };
  // Each case gets fresh directories, so no case sees files another left behind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The history is written outside the run directory, so the snapshot of the run directory holds
    // only "storm_center" and whatever the run leaves.
    TempDir files, run;
    const std::string history = (files / "history.nc").string();
    ASSERT_TRUE(c.history.write(history));
    write_file(run / "storm_center", c.storm_center);
    // Taken after "storm_center" is written, so any output file, journal or lock left behind, or
    // any change to "storm_center", shows up as a difference at the end.
    const Snapshot before = snapshot(run.path());
    auto args = tevanor_arguments(history);
    // Sets the arguments at positions 2 to 9 and 12 to 1 rather than the default 0, so each case
    // also runs with those settings on.
    for (int p : {2, 3, 4, 5, 6, 7, 8, 9, 12}) set_argument(args, p, "1");
    const auto r = run_program_with_fault(environment("TEVANOR_BIN"), args, run.path(), c.fault);
    EXPECT_EQ(r.exit_status, c.status) << describe(r);
    EXPECT_EQ(r.err, c.err);
    // An empty list means the directory holds the same files with the same bytes as before the
    // run.
    EXPECT_EQ(differences(snapshot(run.path()), before), std::vector<std::string>{});
  }
}

}  // namespace
