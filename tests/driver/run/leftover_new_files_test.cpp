// What a run finds left where it writes a file anew: under the name
// NAME.new that each rewritten file (a descriptor, a text file,
// "storm_center", "tevanor.frames") is written to before it is renamed
// over the file, and under "tevanor.journal". A named pipe there must not
// block the frame, a symbolic link must not lead the run to write into the
// file it names outside the directory, and a directory in the way is
// refused before anything is written. Each run is the program on a small
// history file made with ncgen, in a fresh directory, killed at a time
// limit should it block; its files are compared with those of a run in a
// clean directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "directory_snapshot.hpp"
#include "exit_statuses.hpp"
#include "run_program.hpp"
#include "spoilt_history.hpp"
#include "tevanor_args.hpp"

using namespace tevanor::test;

namespace {

namespace fs = std::filesystem;

constexpr const char* kStormCenter = "storm_center";
constexpr const char* kJournal = "tevanor.journal";
const std::string kOutsideContent = "a file outside the run's directory\n";

// The basic product on: its descriptor "basic_std.ctl" and text file
// "basic_std.msg" are rewritten in every frame, as are "fcst_track.msg",
// "storm_center" and "tevanor.frames".
struct LeftoverFiles : ::testing::Test {
  TempDir sources, clean;
  std::string history = (sources / "history.nc").string();

  void SetUp() override {
    ASSERT_TRUE(SpoiltHistory({.frames = 1}).write(history));
    write_file(clean / kStormCenter, kHistoryStormCenter);
    const auto r = run(clean);
    ASSERT_EQ(r.exit_status, 0) << describe(r);
  }
  std::vector<std::string> arguments() {
    auto args = tevanor_arguments(history);
    set_argument(args, 6, "1");
    return args;
  }
  ChildResult run(const TempDir& dir) {
    return run_program(environment("TEVANOR_BIN"), arguments(), dir.path());
  }
};

enum class Leftover { NamedPipe, LinkOutside };

// Leaves `name` in `dir`: a named pipe, or a link to the file `outside`.
void leave(Leftover kind, const TempDir& dir, const std::string& name, const fs::path& outside) {
  if (kind == Leftover::NamedPipe)
    ASSERT_EQ(::mkfifo((dir / name).c_str(), 0600), 0);
  else
    fs::create_symlink(outside, dir / name);
}

const char* const kReplacements[] = {"storm_center.new", "tevanor.frames.new",
                                     "basic_std.ctl.new", "fcst_track.msg.new"};

// Whatever is left under a replacement's name is removed, not opened: the
// frame is written as in a clean directory, and the file a link names is
// left as it was.
TEST_F(LeftoverFiles, PipeOrLinkUnderAReplacementsNameIsRemovedAndTheFrameWritten) {
  for (const char* name : kReplacements) {
    for (const Leftover kind : {Leftover::NamedPipe, Leftover::LinkOutside}) {
      SCOPED_TRACE(std::string(name) + (kind == Leftover::NamedPipe ? " a pipe" : " a link"));
      TempDir dir, outside;
      write_file(dir / kStormCenter, kHistoryStormCenter);
      write_file(outside / "target", kOutsideContent);
      leave(kind, dir, name, outside / "target");
      const auto r = run(dir);
      EXPECT_EQ(r.exit_status, 0) << describe(r);
      EXPECT_EQ(r.err, "");
      // A pipe still there would block the snapshot.
      const bool left = fs::exists(fs::symlink_status(dir / name));
      EXPECT_FALSE(left);
      if (left) continue;
      EXPECT_EQ(differences(snapshot(dir.path()), snapshot(clean.path())),
                std::vector<std::string>{});
      EXPECT_EQ(directory_entries(outside.path()), std::vector<std::string>{"target"});
      EXPECT_EQ(read_file(outside / "target"), kOutsideContent);
    }
  }
}

// A link left as the journal, to a file that is not there: no journal of a
// killed run, and the frame's own journal is not written through it.
TEST_F(LeftoverFiles, LinkLeftAsTheJournalIsNotWrittenThrough) {
  TempDir dir, outside;
  write_file(dir / kStormCenter, kHistoryStormCenter);
  leave(Leftover::LinkOutside, dir, kJournal, outside / "journal");
  const auto r = run(dir);
  EXPECT_EQ(r.exit_status, 0) << describe(r);
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / kJournal)));
  EXPECT_EQ(differences(snapshot(dir.path()), snapshot(clean.path())), std::vector<std::string>{});
  EXPECT_EQ(directory_entries(outside.path()), std::vector<std::string>{});
}

// A named pipe as the journal is no journal a run made: the run says so
// at once and changes nothing.
TEST_F(LeftoverFiles, PipeLeftAsTheJournalIsRefusedWithoutBlocking) {
  TempDir dir;
  write_file(dir / kStormCenter, kHistoryStormCenter);
  leave(Leftover::NamedPipe, dir, kJournal, {});
  const auto r = run(dir);
  EXPECT_EQ(r.exit_status, kExitDiagnostic) << describe(r);
  EXPECT_EQ(r.err,
            "tevanor: file \"tevanor.journal\" is a named pipe (FIFO), not a frame journal; check "
            "the output files, then remove it\n");
  EXPECT_EQ(directory_entries(dir.path()), (std::vector<std::string>{kStormCenter, kJournal}));
  EXPECT_EQ(read_file(dir / kStormCenter), kHistoryStormCenter);
}

// A directory where a replacement is written is not removed: the run is
// refused before it writes anything, naming it. For a file that is a link,
// the replacement is written beside the link's target.
TEST_F(LeftoverFiles, DirectoryUnderAReplacementsNameIsRefusedUpFront) {
  TempDir outside;
  const std::string target = (fs::canonical(outside.path()) / "basic_std.ctl").string();
  const struct {
    const char* file;
    std::string replacement, renamed_over;  // as the message names them
  } cases[] = {
      {"storm_center", "storm_center.new", "storm_center"},
      {"tevanor.frames", "tevanor.frames.new", "tevanor.frames"},
      {"basic_std.ctl", "basic_std.ctl.new", "basic_std.ctl"},
      {"fcst_track.msg", "fcst_track.msg.new", "fcst_track.msg"},
      {"basic_std.ctl", target + ".new", target},  // a link
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.replacement);
    TempDir dir;
    write_file(dir / kStormCenter, kHistoryStormCenter);
    if (c.renamed_over == target) {
      write_file(target, kOutsideContent);
      fs::create_symlink(target, dir / c.file);
    }
    fs::create_directory(fs::path(c.replacement).is_absolute() ? fs::path(c.replacement)
                                                                : dir / c.replacement);
    const std::vector<std::string> before = directory_entries(dir.path());
    const auto r = run(dir);
    EXPECT_EQ(r.exit_status, kExitDiagnostic) << describe(r);
    EXPECT_EQ(r.err, "tevanor: file \"" + std::string(c.file) +
                         "\" cannot be rewritten: each frame writes it to \"" + c.replacement +
                         "\" and renames that over \"" + c.renamed_over + "\", and \"" +
                         c.replacement +
                         "\" is a directory; remove the directory or move it away, then run "
                         "again\n");
    EXPECT_EQ(directory_entries(dir.path()), before);
    EXPECT_EQ(read_file(dir / kStormCenter), kHistoryStormCenter);
    if (c.renamed_over == target) {
      EXPECT_EQ(read_file(target), kOutsideContent);
      fs::remove_all(target + ".new");
      fs::remove(target);
    }
  }
}

}  // namespace
