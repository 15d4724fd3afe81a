// Mistaken and hostile inputs the run refuses before it writes anything,
// with a message that says what is wrong: a "storm_center" the first frame
// cannot start from, history paths that name no regular file or another
// file than they say, history files the access layer cannot open, domain
// spacings that spread the grid over more than the sphere, frames whose
// forecast hour or storm no record can hold, and rewritten files the run
// may not write. Each run is the program on a small
// history file made with ncgen, in a fresh directory or one that holds a
// sound frame, killed at a time limit should it block; the directory is checked
// to be as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bounded_child.hpp"
#include "directory_snapshot.hpp"
#include "exit_statuses.hpp"
#include "spoilt_history.hpp"
#include "tevanor_args.hpp"

using namespace tevanor::test;

namespace {

namespace fs = std::filesystem;

constexpr const char* kStormCenter = "storm_center";

struct StartUpRefusal : ::testing::Test {
  TempDir dir, sources;  // the run's directory; the history files
  std::string history = (sources / "history.nc").string();
  // Files a snapshot leaves out: "storm_center" may be a pipe or a device,
  // which a snapshot would block on or read without end.
  std::set<std::string> not_read = {kStormCenter};

  ChildResult run(const std::vector<std::string>& args) {
    return run_program(environment("TEVANOR_BIN"), args, dir.path());
  }
  std::vector<std::string> all_products(const std::string& file) {
    auto args = tevanor_arguments(file);
    for (int p : {2, 3, 4, 5, 6, 7, 9}) set_argument(args, p, "1");
    return args;
  }
  void make(const SpoiltHistory& h = SpoiltHistory({.frames = 1})) { ASSERT_TRUE(h.write(history)); }
  void sound_frame() {
    const std::string sound = (sources / "sound.nc").string();
    ASSERT_TRUE(SpoiltHistory({.frames = 1}).write(sound));
    write_file(dir / kStormCenter, kHistoryStormCenter);
    const auto r = run(all_products(sound));
    ASSERT_EQ(r.exit_status, 0) << describe(r);
  }
  // The run ends with `status` and the error stream `err` (or, with
  // `last_line_only`, ending in it), and leaves every file as it was.
  void expect_refused(const std::vector<std::string>& args, int status, const std::string& err,
                      bool last_line_only = false) {
    const Snapshot before = snapshot(dir.path(), not_read);
    const auto r = run(args);
    EXPECT_EQ(r.exit_status, status) << describe(r);
    if (last_line_only) {
      ASSERT_GE(r.err.size(), err.size()) << describe(r);
      EXPECT_EQ(r.err.substr(r.err.size() - err.size()), err) << describe(r);
    } else {
      EXPECT_EQ(r.err, err);
    }
    EXPECT_EQ(differences(snapshot(dir.path(), not_read), before),
              std::vector<std::string>{});
  }
};

// ---- storm_center ---------------------------------------------------------------

const char* const kMustHold =
    "; it must hold the storm's latitude (degrees north), longitude (degrees east) and forecast "
    "minutes, as in \"20.0 -70.0 0\"\n";

struct StormCenterCase {
  const char* what;
  std::function<void(const TempDir&)> make;  // makes "storm_center" in the directory
  std::string reason;
};

std::vector<StormCenterCase> storm_center_cases() {
  const auto holding = [](const char* content) {
    return [content](const TempDir& d) { write_file(d / kStormCenter, content); };
  };
  return {
      {"missing", [](const TempDir& d) { fs::remove(d / kStormCenter); }, "does not exist"},
      {"empty", holding(""), "is empty"},
      {"without minutes", holding("20.0 -60.0\n"), "holds no forecast minutes"},
      {"minutes NaN", holding("20.0 -60.0 NaN\n"),
       "holds \"NaN\" as its forecast minutes, which is not a number"},
      {"latitude beyond the pole", holding("-91 -60.0 0\n"),
       "holds \"-91\" as its latitude, beyond the pole (a latitude lies in -90..90)"},
      {"a named pipe",
       [](const TempDir& d) { ASSERT_EQ(::mkfifo((d / kStormCenter).c_str(), 0600), 0); },
       "is a named pipe (FIFO), not a regular file"},
      {"a link to a device",
       [](const TempDir& d) { fs::create_symlink("/dev/zero", d / kStormCenter); },
       "is a character device, not a regular file"},
      {"a link to nothing",
       [](const TempDir& d) { fs::create_symlink(d / "moved_away", d / kStormCenter); },
       "is a symbolic link whose target cannot be reached (No such file or directory)"},
  };
}

// Each case in turn; in a fresh directory nothing but "storm_center" is
// then left.
void refuse_each_storm_center(StartUpRefusal& t, bool fresh) {
  for (const auto& c : storm_center_cases()) {
    SCOPED_TRACE(c.what);
    fs::remove(t.dir / kStormCenter);
    c.make(t.dir);
    t.expect_refused(t.all_products(t.history), kExitDiagnostic,
                     "tevanor: file \"storm_center\" " + c.reason + kMustHold);
    if (!fresh) continue;
    EXPECT_EQ(directory_entries(t.dir.path()),
              fs::exists(fs::symlink_status(t.dir / kStormCenter))
                  ? std::vector<std::string>{kStormCenter}
                  : std::vector<std::string>{});
  }
}

TEST_F(StartUpRefusal, StormCenterTheFirstFrameCannotStartFromIsRefusedInAFreshDirectory) {
  make();
  refuse_each_storm_center(*this, true);
}

TEST_F(StartUpRefusal, StormCenterTheFrameCannotStartFromIsRefusedAfterASoundFrame) {
  make();
  sound_frame();
  refuse_each_storm_center(*this, false);
}

// A history file without frames never reads "storm_center", but start-up
// checks it all the same, before it knows.
TEST_F(StartUpRefusal, StormCenterIsCheckedBeforeTheHistoryFileIsOpened) {
  make(SpoiltHistory({.frames = 0}));
  expect_refused(all_products(history), kExitDiagnostic,
                 std::string("tevanor: file \"storm_center\" does not exist") + kMustHold);
  EXPECT_TRUE(directory_entries(dir.path()).empty());
}

// ---- rewritten files the run may not write -----------------------------------------

// "storm_center" and "tevanor.frames" are rewritten in every frame, as the
// descriptors are: one that the run may not write (its mode, or its link's
// target's) is refused as a descriptor is, before anything is written. The
// runs are made as a user other than root, whom the modes bind.
TEST_F(StartUpRefusal, RewrittenFileTheRunMayNotWriteIsRefusedUpFront) {
  make();
  TempDir targets;
  for (const fs::path& d : {dir.path(), sources.path(), targets.path()})
    fs::permissions(d, fs::perms::all);
  const auto run_as_other_user = [&](const std::string& file) {
    return run_program_prepared(environment("TEVANOR_BIN"), all_products(file), dir.path(),
                                leave_root);
  };
  const auto read_only = [](const fs::path& file) {
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  };
  const struct {
    const char* what;
    std::function<void()> make;
    const char* file;  // the file refused
  } cases[] = {
      {"storm_center read-only", [&] { read_only(dir / kStormCenter); }, kStormCenter},
      {"storm_center a link to a read-only file",
       [&] {
         fs::rename(dir / kStormCenter, targets / kStormCenter);
         read_only(targets / kStormCenter);
         fs::create_symlink(targets / kStormCenter, dir / kStormCenter);
       },
       kStormCenter},
      {"tevanor.frames read-only after a frame",
       [&] {
         const auto first = run_as_other_user(history);
         ASSERT_EQ(first.exit_status, 0) << describe(first);
         read_only(dir / "tevanor.frames");
       },
       "tevanor.frames"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& name : directory_entries(dir.path())) fs::remove_all(dir / name);
    fs::remove_all(targets / kStormCenter);
    write_file(dir / kStormCenter, kHistoryStormCenter);
    fs::permissions(dir / kStormCenter, fs::perms::all & ~fs::perms::owner_exec &
                                            ~fs::perms::group_exec & ~fs::perms::others_exec);
    c.make();
    const Snapshot before = snapshot(dir.path());
    const auto r = run_as_other_user(history);
    EXPECT_EQ(r.exit_status, kExitDiagnostic) << describe(r);
    EXPECT_EQ(r.err, "tevanor: cannot open file \"" + std::string(c.file) +
                         "\": Permission denied\n");
    EXPECT_EQ(differences(snapshot(dir.path()), before), std::vector<std::string>{});
  }
}

// ---- the first guess ----------------------------------------------------------------

// Five degrees north of the domain, whose usable window is one point.
TEST_F(StartUpRefusal, FirstGuessOutsideTheDomainAtTheInitialTimeIsSaidAndTheRunGoesOn) {
  make();
  write_file(dir / kStormCenter, "25.0 -60.0 0\n");
  const auto r = run(tevanor_arguments(history));
  EXPECT_EQ(r.exit_status, 0) << describe(r);
  EXPECT_EQ(r.err,
            "tevanor: warning: the first guess of \"storm_center\" (latitude 25, longitude -60) "
            "lies outside the domain's usable window at the initial time: the storm's fields are "
            "read at the window's nearest point (column 4, row 4), and the track keeps the first "
            "guess\n");
  // start_date, hour, minute, the bad flag, the first guess's longitude and
  // latitude (I11, I5, I4, I5, F12.5, F10.5).
  EXPECT_EQ(read_file(dir / "fcst_track.txt").substr(0, 47),
            std::string(" 2026080100") + "    0" + "   0" + "    1" + "   -60.00000" + "  25.00000");
}

// ---- the history file --------------------------------------------------------------

// The path is examined and opened under one name: a leading blank names
// the file with the blank, as it does for the check.
TEST_F(StartUpRefusal, HistoryPathWithALeadingBlankIsCheckedAndOpenedAsIs) {
  make();
  sound_frame();
  ASSERT_EQ(::mkfifo((dir / " fifo.nc").c_str(), 0600), 0);
  not_read.insert(" fifo.nc");
  expect_refused(all_products(" fifo.nc"), kExitFailed,
                 "tevanor: the history file \" fifo.nc\" is a named pipe (FIFO), not a regular "
                 "file\n");
  // A file of that name without the blank is not opened in its stead.
  fs::copy_file(history, dir / "history.nc");
  expect_refused(all_products(" history.nc"), kExitFailed,
                 "tevanor: the history file \" history.nc\" cannot be opened: the access layer "
                 "answers status -1021 (NetCDF error), and the lines before this one say why\nSTOP\n",
                 true);
  // The file with the blank is read.
  fs::rename(dir / "history.nc", dir / " history.nc");
  const auto r = run(all_products(" history.nc"));
  EXPECT_EQ(r.exit_status, 0) << describe(r);
  EXPECT_NE(r.out.find("\n Reading  history.nc\n"), std::string::npos) << r.out;
}

TEST_F(StartUpRefusal, HistoryPathOfADeviceIsRefusedWithoutBlocking) {
  write_file(dir / kStormCenter, kHistoryStormCenter);
  expect_refused(all_products("/dev/zero"), kExitFailed,
                 "tevanor: the history file \"/dev/zero\" is a character device, not a regular "
                 "file\n");
  EXPECT_EQ(directory_entries(dir.path()), std::vector<std::string>{kStormCenter});
}

// A file the access layer cannot open ends with a line that names it, after
// the access layer's own lines; standard output has the "Error opening"
// lines.
TEST_F(StartUpRefusal, HistoryFileTheAccessLayerCannotOpenIsNamedLast) {
  std::string many;
  for (int n = 0; n < 2100; ++n) many += "  float extra" + std::to_string(n) + " ;\n";
  const struct {
    const char* what;
    SpoiltHistory file;
    std::string err;
  } cases[] = {
      {"no Times",
       SpoiltHistory({.frames = 1}).replace("char Times(", "char Stamps(").replace(" Times =", " Stamps ="),
       "    NetCDF error: NetCDF: Variable not found\n"
       "    NetCDF error in qmx_io, line          996\n"
       "tevanor: the history file \"HISTORY\" cannot be opened: the access layer answers status "
       "-1021 (NetCDF error), and the lines before this one say why\nSTOP\n"},
      {"20-character stamps", SpoiltHistory({.frames = 1}).replace("DateStrLen = 19", "DateStrLen = 20"),
       "    Warning DATESTR BAD LENGTH in qmx_io, line         1022\n"
       "tevanor: the history file \"HISTORY\" cannot be opened: the access layer answers status "
       "-1014 (Date string not 19 characters in length), and the lines before this one say why\nSTOP\n"},
      {"2100 variables", SpoiltHistory({.frames = 1}).replace("variables:\n", "variables:\n" + many),
       "    Warning TOO MANY VARIABLES in qmx_io, line         1060\n"
       "tevanor: the history file \"HISTORY\" cannot be opened: the access layer answers status "
       "-1012 (Too many variables requested), and the lines before this one say why\nSTOP\n"},
  };
  write_file(dir / kStormCenter, kHistoryStormCenter);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    make(c.file);
    std::string err = c.err;
    err.replace(err.find("HISTORY"), 7, history);
    expect_refused(all_products(history), kExitFailed, err);
  }
}

// ---- the domain --------------------------------------------------------------------

TEST_F(StartUpRefusal, SpacingThatSpreadsTheGridOverMoreThanTheSphereIsTheAttributes) {
  const struct {
    const char* attribute;
    std::string err;
  } cases[] = {
      {"DX",
       "tevanor: the history file's attribute \"DX\" (720) spreads the grid's 7 columns over 4320 "
       "rotated degrees, more than the 360 of a full turn: it must be at most 60\n"},
      {"DY",
       "tevanor: the history file's attribute \"DY\" (720) spreads the grid's 7 rows over 4320 "
       "rotated degrees, more than the 180 from pole to pole: it must be at most 30\n"},
  };
  make();
  sound_frame();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attribute);
    make(SpoiltHistory({.frames = 1}).attribute(c.attribute, "720.f"));
    expect_refused(all_products(history), kExitFailed, c.err, true);
  }
}

TEST_F(StartUpRefusal, AutomaticRingSpacingOfATinyDyIsTheAttributes) {
  make(SpoiltHistory({.frames = 1}).attribute("DY", "1e-30f"));
  write_file(dir / kStormCenter, kHistoryStormCenter);
  auto args = tevanor_arguments(history);
  set_argument(args, 7, "1");  // the cylinder, with its automatic ring spacing
  expect_refused(args, kExitDiagnostic,
                 "tevanor: argument 23 (cyl_dr) 0 asks for the storm cylinder's automatic ring "
                 "spacing, \"DY\" * 100 km rounded, and the history file's attribute \"DY\" "
                 "(1e-30) gives 0 km: give cyl_dr a ring spacing in km\n",
                 true);
  EXPECT_EQ(directory_entries(dir.path()), std::vector<std::string>{kStormCenter});
}

// ---- frames ----------------------------------------------------------------------------

// The records write the forecast hour in three columns at the narrowest:
// -99 to 999.
TEST_F(StartUpRefusal, FrameWhoseForecastHourNoRecordCanHoldIsRefused) {
  const struct {
    const char* xtime;
    std::string err;
  } cases[] = {
      {"60000",
       "tevanor: history field \"XTIME\" (60000 minutes) gives the forecast hour 1000, which the "
       "records' hour columns cannot hold: a frame's forecast hour lies in -99..999 (XTIME from "
       "-5999 to 59999 minutes)\n"},
      {"1e9",
       "tevanor: history field \"XTIME\" (1000000000 minutes) gives the forecast hour 16666666, "
       "which the records' hour columns cannot hold: a frame's forecast hour lies in -99..999 "
       "(XTIME from -5999 to 59999 minutes)\n"},
      {"-6000",
       "tevanor: history field \"XTIME\" (-6000 minutes) gives the forecast hour -100, which the "
       "records' hour columns cannot hold: a frame's forecast hour lies in -99..999 (XTIME from "
       "-5999 to 59999 minutes)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xtime);
    make(SpoiltHistory({.frames = 1}).values("XTIME", c.xtime));
    // The very first frame of a fresh directory: nothing is left behind.
    for (const auto& name : directory_entries(dir.path())) fs::remove_all(dir / name);
    write_file(dir / kStormCenter, "20.0 -60.0 -6000\n");
    expect_refused(all_products(history), kExitFailed, c.err, true);
    EXPECT_EQ(directory_entries(dir.path()), std::vector<std::string>{kStormCenter});
  }
  // The last hour the records hold.
  make(SpoiltHistory({.frames = 1}).values("XTIME", "59999"));
  const auto r = run(tevanor_arguments(history));
  EXPECT_EQ(r.exit_status, 0) << describe(r);
  EXPECT_EQ(read_file(dir / "fcst_track.txt").substr(0, 20), " 2026080100  999  59");
}

// The records write the storm's minimum pressure and maximum wind in the
// ATCF records' whole mb (five columns) and whole kt (four): a storm beyond
// them is refused before its records are written, and the frame is undone.
TEST_F(StartUpRefusal, FrameWhoseStormNoRecordCanHoldIsRefused) {
  const struct {
    const char* what;
    SpoiltHistory file;
    std::string err;
  } cases[] = {
      {"a sea-level pressure of 1e7 Pa", SpoiltHistory({.frames = 1}).values("MSLP", "1e7f"),
       "tevanor: the storm's minimum pressure (100000 mb) is a value the records' pressure "
       "columns cannot hold: a frame's minimum pressure lies in -9999..99999 mb (rounded to "
       "whole mb, as the ATCF records write it)\n"},
      {"a 10 m wind of 10 km/s",
       SpoiltHistory({.frames = 1}).values("U10", "6000.f").values("V10", "8000.f"),
       "tevanor: the storm's maximum wind (10000 m/s) is a value the records' wind columns "
       "cannot hold: a frame's maximum wind lies in 0..9999 kt (rounded to whole kt, as the "
       "ATCF records write it: below 5144.19 m/s)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    make(c.file);
    for (const auto& name : directory_entries(dir.path())) fs::remove_all(dir / name);
    write_file(dir / kStormCenter, kHistoryStormCenter);
    // "storm_center" has its new fix by then, and gets the old one back.
    expect_refused(tevanor_arguments(history), kExitFailed,
                   c.err + "tevanor: the frame 2026-08-01_00:00:00 did not finish; its output "
                           "files are restored to their state before it\n");
    EXPECT_EQ(directory_entries(dir.path()), std::vector<std::string>{kStormCenter});
  }
}

// A time stamp shorter than the file's 19 characters is padded with NULs:
// no line shows them.
TEST_F(StartUpRefusal, ShortTimeStampsPutNoNulIntoALine) {
  make(SpoiltHistory({.frames = 1}).replace("\"2026-08-01_00:00:00\"", "\"2026-08-01_00\""));
  write_file(dir / kStormCenter, "20.0 -60.0 360\n");
  expect_refused(tevanor_arguments(history), kExitFailed,
                 "tevanor: the frame 2026-08-01_00 at 0 minutes comes before the 360 minutes held "
                 "in \"storm_center\"; run the frames of a forecast in forecast-time order\n");
  write_file(dir / kStormCenter, kHistoryStormCenter);
  const auto r = run(tevanor_arguments(history));
  EXPECT_EQ(r.exit_status, 0) << describe(r);
  EXPECT_EQ(r.out.find('\0'), std::string::npos);
  EXPECT_NE(r.out.find(" XTIME     0   1   1  1   0 2026-08-01_00\n"), std::string::npos) << r.out;
}

}  // namespace
