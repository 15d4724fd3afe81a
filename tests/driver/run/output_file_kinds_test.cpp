// Output files that are not regular files: a named pipe, a link to one, a
// directory or a device in the place of an appended data file, an appended
// text file, a rewritten text file or a descriptor. Each run starts from
// the directory of a real forecast after its first frame (or before it)
// and ends at once with a refusal that names the file, with every file of
// the directory, and the pipe a link leads to, left as they were; a pipe
// among the files of a product the forecast is made without is never
// opened. Runs are killed at a time limit should they block.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "exit_statuses.hpp"
#include "two_frame_forecast.hpp"

using namespace tevanor::test;

namespace {

namespace fs = std::filesystem;

constexpr const char* kPipe = "pipe";  // the pipe outside the directory that links lead to

std::string refused(const std::string& name, const std::string& kind) {
  return "tevanor: output file \"" + name + "\" is " + kind +
         ", not a regular file; put the forecast's file back, or run the forecast again in a "
         "fresh directory\n";
}

const std::string kNamedPipe = "a named pipe (FIFO)";

enum class Put { Pipe, LinkToPipe, Directory, LinkToNullDevice };

// Puts what `put` says in the place of the file `path`; a link's pipe is
// made in `outside`.
void put_in_place(Put put, const fs::path& path, const fs::path& outside) {
  fs::remove(path);
  switch (put) {
    case Put::Pipe: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; break;
    case Put::LinkToPipe:
      ASSERT_EQ(::mkfifo((outside / kPipe).c_str(), 0600), 0);
      fs::create_symlink(outside / kPipe, path);
      break;
    case Put::Directory: fs::create_directory(path); break;
    case Put::LinkToNullDevice: fs::create_symlink("/dev/null", path); break;
  }
}

TEST(OutputFileKinds, FileThatIsNotARegularFileIsRefusedAtOnceWithNothingChanged) {
  const std::vector<Snapshot> states = forecast_states(2);
  const struct {
    const char* what;
    const char* name;
    Put put;
    int frame;        // the frame run; the directory holds the frames before it
    std::string err;  // empty: the frame is written
  } rows[] = {
      {"an appended data file as a pipe", "sigma_lev.dat", Put::Pipe, 2,
       refused("sigma_lev.dat", kNamedPipe)},
      {"an appended data file as a link to a pipe", "sigma_lev.dat", Put::LinkToPipe, 2,
       refused("sigma_lev.dat", kNamedPipe)},
      {"an appended text file as a pipe", "fcst_track.txt", Put::Pipe, 2,
       refused("fcst_track.txt", kNamedPipe)},
      {"an appended text file as a link to a pipe", "fcst_track.txt", Put::LinkToPipe, 2,
       refused("fcst_track.txt", kNamedPipe)},
      {"a rewritten text file as a pipe", "fcst_track.msg", Put::Pipe, 2,
       refused("fcst_track.msg", kNamedPipe)},
      {"a rewritten text file as a link to a pipe", "fcst_track.msg", Put::LinkToPipe, 2,
       refused("fcst_track.msg", kNamedPipe)},
      {"a descriptor as a pipe", "sigma_rot.ctl", Put::Pipe, 2,
       refused("sigma_rot.ctl", kNamedPipe)},
      {"a descriptor as a link to a pipe", "sigma_rot.ctl", Put::LinkToPipe, 2,
       refused("sigma_rot.ctl", kNamedPipe)},
      {"a descriptor as a directory", "sigma_std.ctl", Put::Directory, 2,
       refused("sigma_std.ctl", "a directory")},
      // An appended file: a rewritten one linked to a device would, were it
      // not refused, have its replacement renamed over the device.
      {"an appended data file as a link to a device", "sigma_lev.dat", Put::LinkToNullDevice, 2,
       refused("sigma_lev.dat", "a character device")},
      {"a pipe before the first frame", "fcst_track.txt", Put::Pipe, 1,
       refused("fcst_track.txt", kNamedPipe)},
      {"a pipe of a product the forecast is made without", "press_lev.dat", Put::Pipe, 2, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir, outside;
    write_snapshot(states.at(row.frame - 1), dir.path());
    put_in_place(row.put, dir / row.name, outside.path());
    const std::set<std::string> not_read = {row.name};
    const Snapshot before = snapshot(dir.path(), not_read);
    const std::vector<std::string> kind_before = entry_kinds(dir.path(), not_read);
    const auto r = run_forecast(dir.path(), forecast_arguments(row.frame));
    EXPECT_FALSE(r.timed_out) << describe(r);
    EXPECT_EQ(r.exit_status, row.err.empty() ? 0 : kExitDiagnostic) << describe(r);
    EXPECT_EQ(r.err, row.err);
    const Snapshot& expected = row.err.empty() ? states.at(row.frame) : before;
    EXPECT_EQ(differences(snapshot(dir.path(), not_read), expected), std::vector<std::string>{});
    EXPECT_EQ(entry_kinds(dir.path(), not_read), kind_before);
    if (row.put != Put::LinkToPipe) continue;
    EXPECT_EQ(directory_entries(outside.path()), std::vector<std::string>{kPipe});
    EXPECT_TRUE(fs::is_fifo(outside / kPipe));
  }
}

}  // namespace
