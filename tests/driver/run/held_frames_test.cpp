// A frame is written into a directory's files once, however often it is
// run. A sample forecast of five frames, the storm's records only (the
// track and ATCF files, "storm_center"): one history file per frame, and
// one file of all five. Frames the directory's record "tevanor.frames"
// holds are passed over unchanged; the README's loop run again from its
// first file after a failure goes on where it stopped; files that are not
// as the record says are refused; a directory without a record runs as
// before; and a kill at any point of a frame's end is undone, or kept
// whole, so that a rerun gives a clean run's bytes.
#include "held_frames.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "directory_snapshot.hpp"
#include "exit_statuses.hpp"
#include "fault_injection.hpp"
#include "run_program.hpp"
#include "tevanor_args.hpp"

using namespace tevanor;
using namespace tevanor::test;

namespace {

constexpr int kFrames = 5;

const std::string kAllFrames = "all.nc";  // the five frames in one file
const std::vector<std::string> kStamps = {"2024-09-10_00:00:00", "2024-09-10_03:00:00",
                                          "2024-09-10_06:00:00", "2024-09-10_09:00:00",
                                          "2024-09-10_12:00:00"};

// The history file of one frame (1..5).
std::string frame_file(int frame) { return "h.nc_00" + std::to_string(frame); }

// The storm's records, and the product at `product` (its position on the
// command line) when it is not 0.
ChildResult run(const std::filesystem::path& dir, const std::string& history,
                const Fault& fault = {}, int product = 0) {
  auto args = tevanor_arguments(history);
  set_argument(args, 29, std::to_string(kFrames));
  if (product != 0) set_argument(args, product, "1");
  return run_program_with_fault(environment("TEVANOR_BIN"), args, dir, fault);
}

std::string held(int frame) {
  return "tevanor: the frame " + kStamps.at(static_cast<std::size_t>(frame - 1)) +
         " is in this directory already (\"tevanor.frames\" holds it); it is not written again\n";
}

std::string recovered(int frame) {
  return "tevanor: the frame " + kStamps.at(static_cast<std::size_t>(frame - 1)) +
         " of an earlier run did not finish; its output files are restored from "
         "\"tevanor.journal\" to their state before it\n";
}

const std::string kWhatToDo =
    "; put back the directory's files and \"tevanor.frames\" of one and the same time, or run "
    "the forecast again in a fresh directory\n";

// The directory of a forecast that never failed, one run per frame: before
// frame 1 (the history files and the first guess) and after each frame.
const std::vector<Snapshot>& clean_forecast() {
  static const std::vector<Snapshot> states = [] {
    TempDir dir;
    const std::string tool = environment("TEVANOR_TOOLS") + "/make_sample_history";
    const std::vector<std::string> grid = {"--frames", std::to_string(kFrames), "--ix", "21",
                                           "--jy",     "40",                    "--kz", "8"};
    auto per_frame = grid, one_file = grid;
    per_frame.insert(per_frame.end(), {"-o", "h.nc", "--per-frame", "--storm-center",
                                       "storm_center"});
    one_file.insert(one_file.end(), {"-o", kAllFrames});
    for (const auto& options : {per_frame, one_file}) {
      const auto made = run_program(tool, options, dir.path());
      EXPECT_EQ(made.exit_status, 0) << describe(made);
    }
    std::vector<Snapshot> result{snapshot(dir.path())};
    for (int frame = 1; frame <= kFrames; ++frame) {
      const auto r = run(dir.path(), frame_file(frame));
      EXPECT_EQ(r.exit_status, 0) << describe(r);
      EXPECT_EQ(r.err, "");
      result.push_back(snapshot(dir.path()));
    }
    return result;
  }();
  return states;
}

const Snapshot& after_frame(int frame) { return clean_forecast().at(static_cast<std::size_t>(frame)); }

// --- the record's text ------------------------------------------------------------

std::vector<HeldFrame> sample_frames() {
  return {{"2024-09-10_00:00:00", 0.0f, true, 0.0f, {{"fcst_track.txt", 67}, {"a.dat", 0}}},
          {"2024-09-10_03:00:00", 180.5f, false, 0.0f, {{"fcst_track.txt", 134}}}};
}

// The frames of a record, as every version writes them.
const std::string kSampleFrames =
    "frame 19 0\n"
    "2024-09-10_00:00:00\n"
    "center 0\n"
    "length 67 fcst_track.txt\n"
    "length 0 a.dat\n"
    "frame 19 180.5\n"
    "2024-09-10_03:00:00\n"
    "length 134 fcst_track.txt\n"
    "end\n";

// The settings of the tests' command line, with a cyclone number of one
// digit and a box width with a fraction.
RunSettings sample_settings() {
  RunConfig config;
  read_run_settings(tevanor_arguments("h.nc"), config);
  config.settings.cyclone_number = " 9";
  config.settings.box_width = 12.5f;
  return config.settings;
}

// Their lines: the name of each position and its value, a text between
// quotes and of its width.
const std::string kSampleSettings =
    "argument 2 do_sigma 0\n"
    "argument 3 do_pressure 0\n"
    "argument 4 do_height 0\n"
    "argument 5 do_swath 0\n"
    "argument 6 do_basic 0\n"
    "argument 7 do_cylinder 0\n"
    "argument 8 track_tilt 0\n"
    "argument 9 do_cfad 0\n"
    "argument 10 keep_rim 0\n"
    "argument 11 refine_coarse 0\n"
    "argument 12 surface_layer 0\n"
    "argument 13 domain_id 1\n"
    "argument 14 basin_letter \"L\"\n"
    "argument 15 cyclone_number \" 9\"\n"
    "argument 16 start_date 2026080100\n"
    "argument 17 box_width 12.5\n"
    "argument 18 box_width_d1 20\n"
    "argument 19 aspect_ratio 0.8\n"
    "argument 20 grid_spacing 0.1\n"
    "argument 21 center_on_storm 0\n"
    "argument 22 cyl_radius 300\n"
    "argument 23 cyl_dr 0\n"
    "argument 24 cyl_dazimuth 0\n"
    "argument 25 technique \"TEVA\"\n"
    "argument 26 init_wind10 0\n"
    "argument 27 rereduce_mslp 0\n"
    "argument 28 accumulate_precip 0\n";

const std::string kFirstLine = "tevanor frames held\n";

TEST(HeldFramesText, OfARecordAndBack) {
  const struct {
    const char* what;
    HeldRecord record;
    std::string text;
  } cases[] = {
      {"with settings", {true, sample_settings(), sample_frames()},
       kFirstLine + kSampleSettings + kSampleFrames},
      {"of an earlier version, without", {false, {}, sample_frames()}, kFirstLine + kSampleFrames},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(held_frames_text(c.record), c.text);
    HeldRecord read;
    std::string fault;
    ASSERT_EQ(parse_held_frames(c.text, read, fault), EntriesRead::Complete) << fault;
    EXPECT_EQ(read.has_settings, c.record.has_settings);
    EXPECT_EQ(held_frames_text(read), c.text);
  }
}

// A text setting is taken by its width, whatever it holds.
TEST(HeldFramesText, TextSettingHoldingALineEndOrAQuoteReadsBack) {
  HeldRecord record{true, sample_settings(), sample_frames()};
  record.settings.technique = "A\n\"B";
  const std::string text = held_frames_text(record);
  HeldRecord read;
  std::string fault;
  ASSERT_EQ(parse_held_frames(text, read, fault), EntriesRead::Complete) << fault;
  EXPECT_EQ(read.settings.technique, "A\n\"B");
}

TEST(HeldFramesText, RecordCutShortAnywhereSaysSo) {
  const std::string text = kFirstLine + kSampleSettings + kSampleFrames;
  for (std::size_t n = 1; n < text.size(); ++n) {
    HeldRecord read;
    std::string fault;
    EXPECT_EQ(parse_held_frames(text.substr(0, n), read, fault), EntriesRead::Incomplete) << n;
    EXPECT_EQ(fault, "it ends before its last line \"end\"") << n;
  }
}

TEST(HeldFramesText, EveryLineThatIsNotARecordsIsNamedWithWhatIsWrong) {
  const std::string frame = "frame 19 0\n2024-09-10_00:00:00\n";
  const std::string head = kFirstLine + frame;
  // The settings up to position 13, then `line` for position 14.
  const auto setting_14 = [](const std::string& line) {
    return kFirstLine + kSampleSettings.substr(0, kSampleSettings.find("argument 14 ")) + line;
  };
  const std::string in_frame = " a second time in the frame 2024-09-10_00:00:00";
  const struct {
    std::string text;
    std::string fault;
  } cases[] = {
      {"", "it is empty"},
      {"tevanor frames\nend\n", "it does not begin with the line \"tevanor frames held\""},
      {kFirstLine + "end\n", "it holds no frame"},
      {head + "end\nend\n", "line 5 follows the last line \"end\""},
      {head + "size 4 a\nend\n", "line 4 is not a line of a record of frames"},
      {kFirstLine + "frame 19 nan\n2024-09-10_00:00:00\nend\n",
       "line 2 gives the frame's minutes as \"nan\", which is not a finite number"},
      {kFirstLine + "frame 19 -inf\n2024-09-10_00:00:00\nend\n",
       "line 2 gives the frame's minutes as \"-inf\", which is not a finite number"},
      {kFirstLine + "frame 19 1e39\n2024-09-10_00:00:00\nend\n",
       "line 2 gives the frame's minutes as \"1e39\", which is not a finite number"},
      {kFirstLine + "frame 19 x\n2024-09-10_00:00:00\nend\n",
       "line 2 gives the frame's minutes as \"x\", which is not a finite number"},
      {kFirstLine + "frame 20 0\n2024-09-10_00:00:00\nend\n",
       "line 2 gives the frame's stamp 20 characters, more than the 19 of a stamp"},
      {kFirstLine + "frame 19 0\n2024-09-10_00:00\nend\nend\n",
       "line 3 does not hold the frame's stamp of 19 characters alone"},
      {head + "center inf\nend\n",
       "line 4 gives the minutes of \"storm_center\" as \"inf\", which is not a finite number"},
      {head + "center 0\ncenter 0\nend\n",
       "line 5 gives the minutes of \"storm_center\"" + in_frame},
      {head + "length 4 ../a\nend\n",
       "line 4 names \"../a\", which is not a file of this directory"},
      {head + "length 4 a.dat\nlength 4 a.dat\nend\n",
       "line 5 names the file \"a.dat\"" + in_frame},
      {head + "length 9223372036854775808 a.dat\nend\n",
       "line 4 gives the file \"a.dat\" 9223372036854775808 bytes, more than a file can hold"},
      {kFirstLine + "argument 2 do_sigma 0\nargument 4 do_height 0\n" + frame + "end\n",
       "line 3 does not give argument 3 (do_pressure), the setting that comes next"},
      {kFirstLine + kSampleSettings.substr(0, kSampleSettings.find("argument 5 ")) + frame +
           "end\n",
       "line 5 does not give argument 5 (do_swath), the setting that comes next"},
      {kFirstLine + "argument 2 do_sigma 01\n",
       "line 2 gives argument 2 (do_sigma) the value \"01\", which the setting cannot have"},
      {setting_14("argument 14 basin_letter L\n"),
       "line 14 gives argument 14 (basin_letter) the value \"L\", which the setting cannot have"},
      {setting_14("argument 14 basin_letter \"LL\"\n"),
       "line 14 gives argument 14 (basin_letter) the value \"\"LL\"\", which the setting cannot "
       "have"},
      {kFirstLine + kSampleSettings.substr(0, kSampleSettings.find("argument 17 ")) +
           "argument 17 box_width 1e1\n",
       "line 17 gives argument 17 (box_width) the value \"1e1\", which the setting cannot have"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    HeldRecord read;
    std::string fault;
    EXPECT_EQ(parse_held_frames(c.text, read, fault), EntriesRead::Damaged);
    EXPECT_EQ(fault, c.fault);
  }
}

// --- frames run again ---------------------------------------------------------------

TEST(HeldFrames, FinishedFrameRunAgainChangesNothing) {
  const struct {
    const char* what;
    std::string history;
    std::string err;
    int product = 0;
  } cases[] = {
      {"the last frame", frame_file(5), held(5)},
      {"an earlier frame", frame_file(2), held(2)},
      {"the file of all frames", kAllFrames, held(1) + held(2) + held(3) + held(4) + held(5)},
      // The run opens the swath product's files, which it then removes.
      {"with a product the frames were run without", frame_file(5), held(5), 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_snapshot(after_frame(5), dir.path());
    const auto r = run(dir.path(), c.history, {}, c.product);
    EXPECT_EQ(r.exit_status, 0) << describe(r);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(differences(snapshot(dir.path()), after_frame(5)), std::vector<std::string>{});
  }
}

// The README's loop stops at a failure in frame 3 (or one run of the file
// of all frames does); run again from its first file, it passes over the
// frames that finished and goes on from frame 3.
TEST(HeldFrames, LoopRunAgainFromItsFirstFileAfterAFailureInFrame3GoesOnWhereItStopped) {
  const struct {
    const char* what;
    bool one_file;
    Fault fault;  // met in frame 3
    std::string err;  // what the loop's first run again says first (the kill's recovery)
  } cases[] = {
      {"a full disk, one file per frame", false, {"write", "storm_center.new", 1, "enospc"}, ""},
      {"a kill, one file per frame", false, {"rename", "fcst_track.msg", 1, "kill"}, recovered(3)},
      {"a full disk, one file", true, {"write", "storm_center.new", 3, "enospc"}, ""},
      {"a kill, one file", true, {"rename", "fcst_track.msg", 3, "kill"}, recovered(3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_snapshot(after_frame(0), dir.path());
    if (c.one_file) {
      EXPECT_NE(run(dir.path(), kAllFrames, c.fault).exit_status, 0);
      const auto again = run(dir.path(), kAllFrames);
      EXPECT_EQ(again.exit_status, 0) << describe(again);
      EXPECT_EQ(again.err, c.err + held(1) + held(2));
    } else {
      for (int frame = 1; frame <= kFrames; ++frame)
        if (run(dir.path(), frame_file(frame), frame == 3 ? c.fault : Fault{}).exit_status != 0)
          break;
      for (int frame = 1; frame <= kFrames; ++frame) {
        const auto again = run(dir.path(), frame_file(frame));
        EXPECT_EQ(again.exit_status, 0) << describe(again);
        EXPECT_EQ(again.err, (frame == 1 ? c.err : "") + (frame < 3 ? held(frame) : ""));
      }
    }
    EXPECT_EQ(differences(snapshot(dir.path()), after_frame(5)), std::vector<std::string>{});
  }
}

// A frame the record does not hold, between two it holds, is out of
// forecast order as ever.
TEST(HeldFrames, FrameBeforeTheLastOneHeldThatIsNotHeldIsRefused) {
  TempDir dir;
  write_snapshot(after_frame(3), dir.path());
  const auto made = run_program(environment("TEVANOR_TOOLS") + "/make_sample_history",
                                {"-o", "between.nc", "--first-minutes", "90", "--ix", "21",
                                 "--jy", "40", "--kz", "8"},
                                dir.path());
  ASSERT_EQ(made.exit_status, 0) << describe(made);
  const Snapshot before = snapshot(dir.path());
  const auto r = run(dir.path(), "between.nc");
  EXPECT_EQ(r.exit_status, kExitFailed) << describe(r);
  EXPECT_EQ(r.err,
            "tevanor: the frame 2024-09-10_01:30:00 at 90 minutes comes before the 360 minutes "
            "held in \"storm_center\"; run the frames of a forecast in forecast-time order\n");
  EXPECT_EQ(differences(snapshot(dir.path()), before), std::vector<std::string>{});
}

// --- files that are not as the record says -------------------------------------------

TEST(HeldFrames, FilesThatDisagreeWithTheRecordAreRefusedUnchanged) {
  const Snapshot& three = after_frame(3);
  const std::string track = three.at("fcst_track.txt");
  const std::string atcf = three.at("atcf_track.txt");
  const std::string after3 = " that \"tevanor.frames\" holds for it after the frame " + kStamps[2];
  struct Case {
    const char* what;
    std::string file;     // changed to `content`
    std::string content;
    std::string history;  // the frame run
    std::string err;
  };
  const std::vector<Case> cases = {
      {"a file cut short", "atcf_track.txt", atcf.substr(0, 500), frame_file(3),
       "tevanor: file \"atcf_track.txt\" holds 500 bytes, not the " + std::to_string(atcf.size()) +
           after3 + kWhatToDo},
      {"a file grown (a frame appended again by an earlier version)", "fcst_track.txt",
       track + track.substr(track.size() - 67), frame_file(4),
       "tevanor: file \"fcst_track.txt\" holds 268 bytes, not the 201" + after3 + kWhatToDo},
      {"files copied back without the record", "fcst_track.txt",
       after_frame(2).at("fcst_track.txt"), frame_file(3),
       "tevanor: file \"fcst_track.txt\" holds 134 bytes, not the 201" + after3 + kWhatToDo},
      {"the first guess written again", "storm_center", after_frame(0).at("storm_center"),
       frame_file(1),
       "tevanor: file \"storm_center\" holds the minutes 0, not the 360" + after3 + kWhatToDo},
      {"a record cut short", "tevanor.frames", three.at("tevanor.frames").substr(0, 100),
       frame_file(4),
       "tevanor: file \"tevanor.frames\" is not a record of frames: it ends before its last line "
       "\"end\"" + kWhatToDo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_snapshot(three, dir.path());
    write_file(dir / c.file, c.content);
    const Snapshot before = snapshot(dir.path());
    const auto r = run(dir.path(), c.history);
    EXPECT_EQ(r.exit_status, kExitDiagnostic) << describe(r);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(differences(snapshot(dir.path()), before), std::vector<std::string>{});
  }
}

// --- a directory of an earlier version -------------------------------------------------

// Without a record nothing is held: the last frame run again is appended
// again (its minutes are those of "storm_center"), an earlier one is out
// of order, and the next frame is written as ever and starts the record.
TEST(HeldFrames, DirectoryOfAnEarlierVersionRunsAsBefore) {
  Snapshot earlier = after_frame(2);
  earlier.erase("tevanor.frames");
  {
    TempDir dir;
    write_snapshot(earlier, dir.path());
    const auto again = run(dir.path(), frame_file(2));
    EXPECT_EQ(again.exit_status, 0) << describe(again);
    EXPECT_EQ(again.err, "");
    const std::string track = read_file(dir / "fcst_track.txt");
    EXPECT_EQ(track.size(), 3 * 67u);  // a line more
    EXPECT_EQ(track.substr(0, 2 * 67), earlier.at("fcst_track.txt"));
  }
  {
    TempDir dir;
    write_snapshot(earlier, dir.path());
    const auto before = run(dir.path(), frame_file(1));
    EXPECT_EQ(before.exit_status, kExitFailed) << describe(before);
    EXPECT_EQ(differences(snapshot(dir.path()), earlier), std::vector<std::string>{});
    const auto next = run(dir.path(), frame_file(3));
    EXPECT_EQ(next.exit_status, 0) << describe(next);
    Snapshot expected = after_frame(3);
    const std::string record = expected.at("tevanor.frames");
    // The record starts with frame 3, after the settings of the run.
    expected["tevanor.frames"] = record.substr(0, record.find("frame 19 0\n")) +
                                 record.substr(record.find("frame 19 360\n"));
    EXPECT_EQ(differences(snapshot(dir.path()), expected), std::vector<std::string>{});
  }
}

// --- a kill at the end of a frame --------------------------------------------------------

// The frame's end: the record written beside itself and renamed into
// place, the frame's files synced, the directory synced, the journal
// removed. Killed anywhere before the journal's removal, the frame is
// undone by the next run; after it, the frame is held. Either way the
// frame run again, and the next one, give a clean run's bytes.
TEST(HeldFrames, KillAtEveryPointOfAFramesEndThenARerunGivesACleanRunsBytes) {
  TempDir dir;
  const std::string base =
      std::filesystem::canonical(dir.path()).filename().string();
  const struct {
    const char* what;
    int frame;
    Fault fault;
    std::string err;  // of the frame run again
  } cases[] = {
      {"while the record is written", 2, {"write", "tevanor.frames.new", 1, "kill"}, recovered(2)},
      {"before the record is renamed into place", 2, {"rename", "tevanor.frames", 1, "kill"},
       recovered(2)},
      {"after the record is renamed into place", 2, {"rename", "tevanor.frames", 1, "kill-after"},
       recovered(2)},
      {"after the first frame's record is made", 1, {"rename", "tevanor.frames", 1, "kill-after"},
       recovered(1)},
      {"while the record is synced", 2, {"fdatasync", "tevanor.frames", 1, "kill"}, recovered(2)},
      // The first sync of the directory makes the journal found.
      {"after the directory is synced", 2, {"fsync", base, 2, "kill-after"}, recovered(2)},
      {"before the journal's removal", 2, {"unlink", "tevanor.journal", 1, "kill"}, recovered(2)},
      {"after the journal's removal", 2, {"unlink", "tevanor.journal", 1, "kill-after"}, held(2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : directory_entries(dir.path())) std::filesystem::remove(dir / name);
    write_snapshot(after_frame(c.frame - 1), dir.path());
    const auto killed = run(dir.path(), frame_file(c.frame), c.fault);
    EXPECT_EQ(killed.signal, SIGKILL) << describe(killed);
    const auto again = run(dir.path(), frame_file(c.frame));
    EXPECT_EQ(again.exit_status, 0) << describe(again);
    EXPECT_EQ(again.err, c.err);
    EXPECT_EQ(differences(snapshot(dir.path()), after_frame(c.frame)), std::vector<std::string>{});
    const auto next = run(dir.path(), frame_file(c.frame + 1));
    EXPECT_EQ(next.exit_status, 0) << describe(next);
    EXPECT_EQ(differences(snapshot(dir.path()), after_frame(c.frame + 1)),
              std::vector<std::string>{});
  }
}

}  // namespace
