/*
 * Checks the output file table and how its files are opened, closed and reopened. A set built from
 * run switches gives every file a name and a kind, and selects files by the switches without
 * opening any of them. open_output_files opens the selected files in the current directory.
 * reopen_closed_files reopens only selected files that were closed: appended kinds keep their
 * earlier contents, while rewritten text and descriptors lose them. A reopen that fails is run in
 * a child process, where it must end the run with status 127 and name the file.
 */
#include "output_file_set.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "run_program.hpp"

using namespace tevanor;
using namespace tevanor::test;

namespace {

// Works inside a fresh directory for the life of the object.
class InTempDir {
 public:
  // dir_ is declared before previous_, so the temporary directory exists before the old working
  // directory is recorded and the process moves into it.
  InTempDir() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir_.path());
  }
  // The destructor body runs before dir_ is destroyed, so the process leaves the directory before
  // it is removed.
  ~InTempDir() { std::filesystem::current_path(previous_); }
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
  std::filesystem::path previous_;
};

// With only do_basic set, the track files and the basic files are selected, and the swath, sigma,
// height and cfad files are not.
TEST(OutputFiles, NamesKindsAndSelection) {
  RunSwitches switches;
  switches.do_basic = true;
  // Building the set opens nothing, as the is_open check at the end of each case shows.
  const OutputFileSet set(switches);
  struct Expected {
    OutputFileId id;
    const char* name;
    FileKind kind;
    bool selected;
  };
  const Expected cases[] = {
      {OutputFileId::FcstTrackMsg, "fcst_track.msg", FileKind::RewrittenText, true},
      {OutputFileId::FcstTrackTxt, "fcst_track.txt", FileKind::AppendedText, true},
      {OutputFileId::AtcfTrackMsg, "atcf_track.msg", FileKind::RewrittenText, true},
      {OutputFileId::AtcfTrackTxt, "atcf_track.txt", FileKind::AppendedText, true},
      {OutputFileId::SwathStdCtl, "swath_std.ctl", FileKind::Descriptor, false},
      {OutputFileId::SwathStdDat, "swath_std.dat", FileKind::AppendedRecords, false},
      {OutputFileId::SigmaRotCtl, "sigma_rot.ctl", FileKind::Descriptor, false},
      {OutputFileId::BasicStdCtl, "basic_std.ctl", FileKind::Descriptor, true},
      {OutputFileId::BasicStdDat, "basic_std.dat", FileKind::AppendedRecords, true},
      {OutputFileId::BasicStdMsg, "basic_std.msg", FileKind::RewrittenText, true},
      {OutputFileId::BasicStdTxt, "basic_std.txt", FileKind::AppendedText, true},
      {OutputFileId::Bas2dStdDat, "bas2d_std.dat", FileKind::AppendedRecords, true},
      {OutputFileId::HeightCprCtl, "height_cpr.ctl", FileKind::Descriptor, false},
      {OutputFileId::CfadsDemoDat, "cfads_demo.dat", FileKind::AppendedRecords, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(set.file(c.id).name(), c.name);
    EXPECT_EQ(set.file(c.id).kind(), c.kind) << c.name;
    // selected_files holds pointers, so a file counts as selected when the address of the very
    // object returned by file(id) is in the list.
    const auto selected = set.selected_files();
    EXPECT_EQ(std::find(selected.begin(), selected.end(), &set.file(c.id)) != selected.end(),
              c.selected)
        << c.name;
    EXPECT_FALSE(set.file(c.id).is_open()) << c.name;
  }
}

TEST(OutputFiles, FramesAppendOrRewriteByKind) {
  InTempDir here;
  // An earlier run's appended text and a stale header, so that what survives tells appending apart
  // from rewriting.
  write_file("fcst_track.txt", "run 1\n");
  write_file("fcst_track.msg", "old header\n");
  RunSwitches switches;
  switches.do_swath = true;
  OutputFileSet set = open_output_files(switches);
  EXPECT_TRUE(set.file(OutputFileId::SwathStdDat).is_open());
  EXPECT_FALSE(set.file(OutputFileId::SigmaLevDat).is_open());

  // Two frames: each writes and closes, the second after the reopening.
  for (const char* frame : {"frame 1", "frame 2"}) {
    // Only the second frame reopens. The appended file keeps "run 1" and both frames, while each
    // rewritten file ends with only the last frame.
    if (std::string(frame) == "frame 2") set.reopen_closed_files();
    for (auto id : {OutputFileId::FcstTrackTxt, OutputFileId::FcstTrackMsg,
                    OutputFileId::SwathStdCtl}) {
      set.file(id).write_line(frame);
      set.file(id).close();
    }
  }
  EXPECT_EQ(read_file("fcst_track.txt"), "run 1\nframe 1\nframe 2\n");
  EXPECT_EQ(read_file("fcst_track.msg"), "frame 2\n");
  EXPECT_EQ(read_file("swath_std.ctl"), "frame 2\n");
  // Files nobody closed stay open and are not opened twice.
  EXPECT_TRUE(set.file(OutputFileId::SwathStdDat).is_open());
  // An unselected file is never created on disk, not even by reopening.
  EXPECT_FALSE(std::filesystem::exists("sigma_lev.dat"));
}

TEST(OutputFiles, ReopeningLeavesUnselectedFilesClosed) {
  InTempDir here;
  // Default switches select the four track files only, as the directory listing shows.
  OutputFileSet set = open_output_files(RunSwitches{});
  set.file(OutputFileId::AtcfTrackTxt).close();
  set.reopen_closed_files();
  EXPECT_TRUE(set.file(OutputFileId::AtcfTrackTxt).is_open());
  // A closed file that is not selected stays closed after reopening.
  EXPECT_FALSE(set.file(OutputFileId::CfadsDemoCtl).is_open());
  EXPECT_EQ(directory_entries(here.dir().path()),
            (std::vector<std::string>{"atcf_track.msg", "atcf_track.txt", "fcst_track.msg",
                                      "fcst_track.txt"}));
}

// Runs in a child process because a failed reopen ends the process, which would otherwise take
// down the test runner.
TEST(OutputFiles, ReopeningAFileThatCannotBeOpenedEndsTheRun) {
  TempDir dir;
  const ChildResult result = run_in_child(
      [] {
        RunSwitches switches;
        switches.do_cfad = true;
        OutputFileSet set = open_output_files(switches);
        set.file(OutputFileId::CfadsDemoDat).close();
        std::filesystem::remove("cfads_demo.dat");
        // A directory under the file's name makes the reopen fail.
        std::filesystem::create_directory("cfads_demo.dat");
        set.reopen_closed_files();
      },
      dir.path());
  EXPECT_EQ(result.exit_status, 127) << describe(result);
  EXPECT_NE(result.err.find("cfads_demo.dat"), std::string::npos) << describe(result);
}

}  // namespace
