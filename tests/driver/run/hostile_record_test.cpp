// A record of frames ("tevanor.frames") that is not what a run wrote: a
// value that is no number a frame can have, a file named twice, a link
// that leads nowhere or to a device, a named pipe, a file far too large;
// and a named pipe in the place of the record, or of the journal, when a
// killed frame is to be undone; and a named pipe or a link to a file
// outside the directory left where a frame writes a file anew (NAME.new,
// beside the record, "storm_center", a descriptor, a text file). Each
// starts from the directory of a real forecast after two frames, and each
// run ends at once: with a refusal that says what is wrong and changes no
// file of the directory, or with the next frame written as a clean run
// writes it; never with a frame written twice or a file outside the
// directory touched.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "exit_statuses.hpp"
#include "two_frame_forecast.hpp"

using namespace tevanor::test;

namespace {

namespace fs = std::filesystem;

const std::string kRecord = "tevanor.frames";
const std::string kJournal = "tevanor.journal";

// The 1-based number of the first line of `text` that equals `line`.
std::size_t line_number(const std::string& text, const std::string& line) {
  const std::vector<std::string> lines = record_lines(text);
  for (std::size_t n = 0; n < lines.size(); ++n)
    if (lines[n] == line) return n + 1;
  ADD_FAILURE() << "no line " << line;
  return 0;
}

// `text` with the line `line` replaced by `by` (both with their line ends).
std::string replace_line(const std::string& text, const std::string& line, const std::string& by) {
  std::string result;
  for (const std::string& each : record_lines(text)) result += each == line ? by : each;
  return result;
}

void make_fifo(const fs::path& path) {
  fs::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

// A kill in frame 3 after its data records, before its descriptors: the
// next run finds its journal, and the sigma levels longer than the
// `held` bytes the record holds for them.
void kill_frame_3(const fs::path& dir, std::size_t held) {
  const auto killed =
      run_forecast(dir, forecast_arguments(3), {"rename", "sigma_rot.ctl", 1, "kill"});
  ASSERT_EQ(killed.signal, SIGKILL) << describe(killed);
  ASSERT_TRUE(fs::exists(dir / kJournal));
  ASSERT_GT(fs::file_size(dir / "sigma_lev.dat"), held);
}

std::string record_refused(const std::string& reason) {
  return "tevanor: file \"tevanor.frames\" " + reason + kRecordWhatToDo;
}

std::string not_a_record(std::size_t line, const std::string& reason) {
  return record_refused("is not a record of frames: line " + std::to_string(line) + " " + reason);
}

// A named pipe, or a link to a file outside the directory, under `name`.
enum class Leftover { NamedPipe, LinkOutside };

void leave(Leftover kind, const fs::path& dir, const std::string& name, const fs::path& outside) {
  if (kind == Leftover::NamedPipe) {
    make_fifo(dir / name);
  } else {
    write_file(outside / "target", "a file outside the run's directory\n");
    fs::create_symlink(outside / "target", dir / name);
  }
}

TEST(HostileRecord, RecordThatNoRunWroteIsRefusedAtOnceWithNothingChanged) {
  const std::vector<Snapshot> states = forecast_states(3);
  const Snapshot& after_two = states.at(2);
  const Snapshot& after_three = states.at(3);
  const std::string record = after_two.at(kRecord);
  const std::string frame_2 = "frame 19 180\n";
  const std::string track_2 =
      "length " + std::to_string(after_two.at("fcst_track.txt").size()) + " fcst_track.txt\n";
  const std::size_t minutes_line = line_number(record, frame_2);
  const std::size_t sigma_held = after_two.at("sigma_lev.dat").size();
  const std::size_t second_track_line = line_number(record, track_2) + 1;

  struct Row {
    const char* what;
    std::function<void(const fs::path& dir, const fs::path& outside)> spoil;
    int frame;  // the frame run after it
    std::string err;
    std::set<std::string> left_out;  // entries the snapshots cannot read
    const Snapshot* written = nullptr;  // the frame is written: the directory after it
  };
  const auto minutes_row = [&](const char* what, const std::string& minutes) {
    return Row{what,
               [&, minutes](const fs::path& dir, const fs::path&) {
                 write_file(dir / kRecord,
                            replace_line(record, frame_2, "frame 19 " + minutes + "\n"));
               },
               2,
               not_a_record(minutes_line, "gives the frame's minutes as \"" + minutes +
                                              "\", which is not a finite number"),
               {}};
  };
  std::vector<Row> rows = {
      minutes_row("minutes nan", "nan"),
      minutes_row("minutes inf", "inf"),
      minutes_row("minutes -inf", "-inf"),
      {"a dangling link",
       [](const fs::path& dir, const fs::path& outside) {
         fs::remove(dir / kRecord);
         fs::create_symlink(outside / kRecord, dir / kRecord);
       },
       2,
       record_refused(
           "is a symbolic link whose target cannot be reached (No such file or directory)"),
       {kRecord}},
      {"a named pipe", [](const fs::path& dir, const fs::path&) { make_fifo(dir / kRecord); }, 2,
       record_refused("is a named pipe (FIFO), not a regular file"), {kRecord}},
      {"a named pipe when a killed frame is undone",
       [&](const fs::path& dir, const fs::path&) {
         kill_frame_3(dir, sigma_held);
         make_fifo(dir / kRecord);
       },
       3,
       "tevanor: the frame " + kForecastStamps[2] +
           " of an earlier run did not finish and file \"tevanor.frames\" is a named pipe "
           "(FIFO), not a regular file; the journal \"tevanor.journal\" is kept\n",
       {kRecord}},
      {"a named pipe for the journal of a killed frame",
       [&](const fs::path& dir, const fs::path&) {
         kill_frame_3(dir, sigma_held);
         make_fifo(dir / kJournal);
       },
       3,
       "tevanor: file \"tevanor.journal\" is a named pipe (FIFO), not a frame journal; check the "
       "output files, then remove it\n",
       {kJournal}},
      {"a link to a device that never ends",
       [](const fs::path& dir, const fs::path&) {
         fs::remove(dir / kRecord);
         fs::create_symlink("/dev/zero", dir / kRecord);
       },
       2, record_refused("is a character device, not a regular file"), {kRecord}},
      {"a file of a gigabyte",
       [](const fs::path& dir, const fs::path&) { fs::resize_file(dir / kRecord, 1ull << 30); },
       2, record_refused("holds more than 16777216 bytes"), {kRecord}},
      {"a length line written twice",
       [&](const fs::path& dir, const fs::path&) {
         write_file(dir / kRecord, replace_line(record, track_2, track_2 + track_2));
       },
       3,
       not_a_record(second_track_line,
                    "names the file \"fcst_track.txt\" a second time in the frame " +
                        kForecastStamps[1]),
       {}},
  };
  for (const std::string name :
       {"tevanor.frames.new", "storm_center.new", "sigma_rot.ctl.new", "fcst_track.msg.new"})
    for (const Leftover kind : {Leftover::NamedPipe, Leftover::LinkOutside})
      rows.push_back({kind == Leftover::NamedPipe ? "a named pipe left as a replacement"
                                                  : "a link outside left as a replacement",
                      [name, kind](const fs::path& dir, const fs::path& outside) {
                        leave(kind, dir, name, outside);
                      },
                      3, "", {name}, &after_three});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what + (row.left_out.empty() ? "" : " " + *row.left_out.begin()));
    TempDir dir, outside;
    write_snapshot(after_two, dir.path());
    row.spoil(dir.path(), outside.path());
    const Snapshot outside_before = snapshot(outside.path());
    // A killed run leaves its lock file behind, and the next run's end
    // removes it.
    std::set<std::string> not_compared = row.left_out;
    not_compared.insert("tevanor.lock");
    const Snapshot before = snapshot(dir.path(), not_compared);
    const std::vector<std::string> left_out_before = entry_kinds(dir.path(), row.left_out);
    const auto r = run_forecast(dir.path(), forecast_arguments(row.frame));
    EXPECT_FALSE(r.timed_out) << describe(r);
    EXPECT_EQ(r.err, row.err);
    if (row.written != nullptr) {
      // What was left is removed, never opened or followed.
      EXPECT_EQ(r.exit_status, 0) << describe(r);
      for (const std::string& name : row.left_out)
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / name))) << name;
      EXPECT_EQ(differences(snapshot(dir.path(), not_compared), *row.written),
                std::vector<std::string>{});
    } else {
      EXPECT_EQ(r.exit_status, kExitDiagnostic) << describe(r);
      EXPECT_EQ(differences(snapshot(dir.path(), not_compared), before),
                std::vector<std::string>{});
      EXPECT_EQ(entry_kinds(dir.path(), row.left_out), left_out_before);
    }
    EXPECT_EQ(differences(snapshot(outside.path()), outside_before), std::vector<std::string>{});
  }
}

}  // namespace
