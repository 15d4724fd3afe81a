// A finished frame is on the disk before its journal is removed. A run of
// two frames, every product on, logs its file calls (the fault library's
// call log); for each frame the log must show, before the journal's
// removal, a sync of every file the frame wrote after its last write (or
// rename into place), and a sync of every directory that holds one after
// the frame's last rename. One data file is a link to a file in another
// directory, which is then synced too.
//
// So is a restored frame: both restores, that of a frame that fails (at
// the run's end) and the next run's of a frame a killed run left, sync
// every file they cut back or replaced, and the directory, before they
// remove the journal.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "fault_injection.hpp"
#include "run_program.hpp"
#include "tevanor_args.hpp"

using namespace tevanor::test;

namespace {

const std::string kJournal = "tevanor.journal";
const std::string kLinkedFile = "sigma_lev.dat";

// One line of the call log: the call and its one or two paths.
struct Call {
  std::string call;
  std::string path;
  std::string to;  // rename
};

std::vector<Call> read_calls(const std::filesystem::path& log) {
  std::vector<Call> calls;
  std::istringstream lines(read_file(log));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    Call call;
    words >> call.call >> call.path >> call.to;
    calls.push_back(call);
  }
  return calls;
}

std::string base(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

bool is_sync(const Call& call) { return call.call == "fsync" || call.call == "fdatasync"; }

// The calls of each frame: each run of calls that ends with the journal's
// removal.
std::vector<std::vector<Call>> frames_of(const std::vector<Call>& calls) {
  std::vector<std::vector<Call>> frames(1);
  for (const Call& call : calls) {
    frames.back().push_back(call);
    if (call.call == "unlink" && call.path == kJournal) frames.emplace_back();
  }
  frames.pop_back();  // the calls after the last frame
  return frames;
}

// What is wrong with the syncs of file `name` in one frame (its calls up to
// the journal's removal): its data must be synced after the frame's last
// write to it. A rewritten file is written as a replacement and renamed
// over it: the replacement is synced before the rename, or the file after.
std::string file_sync_fault(const std::vector<Call>& frame, const std::string& name) {
  const std::string replacement = name + ".new";
  std::ptrdiff_t last_write = -1, rename = -1;
  for (std::size_t n = 0; n < frame.size(); ++n) {
    const Call& call = frame[n];
    if (call.call == "write" && (base(call.path) == name || base(call.path) == replacement))
      last_write = static_cast<std::ptrdiff_t>(n);
    if (call.call == "rename" && base(call.to) == name) rename = static_cast<std::ptrdiff_t>(n);
  }
  if (last_write < 0) return "";  // not written in this frame
  for (std::size_t n = static_cast<std::size_t>(last_write) + 1; n < frame.size(); ++n) {
    if (!is_sync(frame[n])) continue;
    const std::string synced = base(frame[n].path);
    const bool before_rename = static_cast<std::ptrdiff_t>(n) < rename;
    if (synced == name && !before_rename) return "";
    if (synced == replacement && before_rename) return "";
  }
  return name + " is not synced after its last write";
}

// What is wrong with the syncs of directory `path`: synced after the
// frame's last rename (and its first write).
std::string directory_sync_fault(const std::vector<Call>& frame, const std::string& path) {
  std::size_t from = 0;
  for (std::size_t n = 0; n < frame.size(); ++n)
    if (frame[n].call == "rename" || frame[n].call == "write") from = n + 1;
  for (std::size_t n = from; n < frame.size(); ++n)
    if (frame[n].call == "fsync" && frame[n].path == path) return "";
  return "directory " + path + " is not synced after the frame's last write";
}

TEST(FrameSync, EveryFileAndDirectoryOfAFrameIsSyncedBeforeItsJournalIsRemoved) {
  TempDir dir, elsewhere, logs;
  const auto sample = run_program(
      environment("TEVANOR_TOOLS") + "/make_sample_history",
      {"-o", "h.nc", "--frames", "2", "--ix", "21", "--jy", "40", "--kz", "8", "--storm-center",
       "storm_center"},
      dir.path());
  ASSERT_EQ(sample.exit_status, 0) << describe(sample);
  std::filesystem::create_symlink(elsewhere / kLinkedFile, dir / kLinkedFile);

  auto args = tevanor_arguments("h.nc");
  for (int pos : {2, 3, 4, 5, 6, 7, 8, 9, 12}) set_argument(args, pos, "1");
  set_argument(args, 13, "2");      // domain 2: box_width
  set_argument(args, 20, "0.5");    // grid_spacing
  set_argument(args, 22, "150.0");  // cyl_radius
  set_argument(args, 29, "2");
  const auto log = logs / "calls";
  const auto run =
      run_program_with_fault(environment("TEVANOR_BIN"), args, dir.path(), Fault{}, {}, log.string());
  ASSERT_EQ(run.exit_status, 0) << describe(run);

  // Every file of the directory but the history file is a file of the frame.
  std::vector<std::string> files = directory_entries(dir.path());
  std::erase(files, "h.nc");
  ASSERT_EQ(files.size(), 28u);  // the output file set, storm_center and tevanor.frames
  const std::vector<std::string> directories = {
      std::filesystem::canonical(dir.path()).string(),
      std::filesystem::canonical(elsewhere.path()).string()};

  const auto frames = frames_of(read_calls(log));
  ASSERT_EQ(frames.size(), 2u);
  for (std::size_t f = 0; f < frames.size(); ++f) {
    SCOPED_TRACE("frame " + std::to_string(f + 1));
    std::vector<std::string> faults;
    for (const std::string& name : files)
      if (std::string fault = file_sync_fault(frames[f], name); !fault.empty())
        faults.push_back(fault);
    for (const std::string& directory : directories)
      if (std::string fault = directory_sync_fault(frames[f], directory); !fault.empty())
        faults.push_back(fault);
    EXPECT_EQ(faults, std::vector<std::string>{});
  }
}

// What is wrong with the syncs of a restore, given its calls up to the
// journal's removal: every file cut back or renamed into place is synced
// after it, and the directory after the last rename or removal.
std::vector<std::string> restore_sync_faults(const std::vector<Call>& restore,
                                             const std::string& directory) {
  std::vector<std::string> faults;
  std::map<std::string, std::size_t> last_change;
  std::size_t last_entry = 0;
  for (std::size_t n = 0; n < restore.size(); ++n) {
    const Call& call = restore[n];
    if (call.call == "truncate") last_change[base(call.path)] = n;
    if (call.call == "rename") last_change[base(call.to)] = n;
    if (call.call == "rename" || call.call == "unlink") last_entry = n + 1;
  }
  if (last_change.empty()) faults.push_back("nothing restored");
  for (const auto& [name, at] : last_change) {
    bool synced = false;
    for (std::size_t n = at + 1; n < restore.size(); ++n)
      synced = synced || (is_sync(restore[n]) && base(restore[n].path) == name);
    if (!synced) faults.push_back(name + " is not synced after it is restored");
  }
  bool directory_synced = false;
  for (std::size_t n = last_entry; n < restore.size(); ++n)
    directory_synced = directory_synced || (restore[n].call == "fsync" && restore[n].path == directory);
  if (!directory_synced) faults.push_back("directory " + directory + " is not synced after the restore");
  return faults;
}

// The calls from the `first`-th removal of the journal (the shim logs a
// removal before it is made, so a failed one is logged too) up to the next.
std::vector<Call> calls_between_journal_removals(const std::vector<Call>& calls, int first) {
  std::vector<Call> between;
  int removals = 0;
  for (const Call& call : calls) {
    const bool removal = call.call == "unlink" && base(call.path) == kJournal;
    if (removal && ++removals > first) break;
    if (removals == first) between.push_back(call);
  }
  return between;
}

TEST(FrameSync, BothRestoresSyncWhatTheyRestoredBeforeTheJournalIsRemoved) {
  TempDir dir, logs;
  const auto sample = run_program(
      environment("TEVANOR_TOOLS") + "/make_sample_history",
      {"-o", "h.nc", "--frames", "2", "--per-frame", "--ix", "21", "--jy", "40", "--kz", "8",
       "--storm-center", "storm_center"},
      dir.path());
  ASSERT_EQ(sample.exit_status, 0) << describe(sample);
  const auto frame = [](int n) {
    auto args = tevanor_arguments("h.nc_00" + std::to_string(n));
    set_argument(args, 5, "1");  // the swath product: a data file and a descriptor
    return args;
  };
  const std::string bin = environment("TEVANOR_BIN");
  const std::string directory = std::filesystem::canonical(dir.path()).string();
  ASSERT_EQ(run_program(bin, frame(1), dir.path()).exit_status, 0);
  {
    SCOPED_TRACE("a frame that fails: restored at the run's end");
    const auto log = logs / "failed";
    // Everything is written when the journal cannot be removed.
    const auto failed = run_program_with_fault(bin, frame(2), dir.path(),
                                               {"unlink", kJournal, 1, "enospc"}, {}, log.string());
    EXPECT_EQ(failed.exit_status, 127) << describe(failed);
    EXPECT_EQ(restore_sync_faults(calls_between_journal_removals(read_calls(log), 1), directory),
              std::vector<std::string>{});
  }
  {
    SCOPED_TRACE("a frame killed: restored by the next run");
    const auto log = logs / "recovered";
    const auto killed =
        run_program_with_fault(bin, frame(2), dir.path(), {"unlink", kJournal, 1, "kill"});
    EXPECT_NE(killed.signal, 0) << describe(killed);
    const auto next = run_program_with_fault(bin, frame(2), dir.path(), {}, {}, log.string());
    EXPECT_EQ(next.exit_status, 0) << describe(next);
    EXPECT_EQ(restore_sync_faults(calls_between_journal_removals(read_calls(log), 0), directory),
              std::vector<std::string>{});
  }
}

}  // namespace
