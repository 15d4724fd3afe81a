// Memory or threads that run out in the middle of a frame, at one, two and
// four threads: the run ends with its diagnostic and exit status 127, and
// every file of the directory is as it was before the frame. The fault
// library makes the N-th large array mapping (and every later one) fail,
// or only the N-th one of the helper thread, or the N-th thread creation,
// which does not depend on the machine's memory. On two and four threads products are written behind the frame
// while the frame goes on, so the failure meets a run with a helper
// thread at work, and the thread that fails may be any of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "directory_snapshot.hpp"
#include "fault_injection.hpp"
#include "run_program.hpp"
#include "tevanor_args.hpp"

using namespace tevanor::test;

namespace {

constexpr int kFrames = 2;
const std::string kFrame2 = "2024-09-10_03:00:00";

const std::string kOutOfMemory = "tevanor: out of memory: an array of the run cannot be allocated\n";
const std::string kNoThread = "tevanor: a thread of the run cannot be created\n";
const std::string kRestored =
    "tevanor: the frame " + kFrame2 +
    " did not finish; its output files are restored to their state before it\n";

// Every file of a directory but the run lock, which a run that ends
// leaves or removes as its own rules say.
Snapshot snapshot_but_lock(const std::filesystem::path& dir) {
  return snapshot(dir, {"tevanor.lock"});
}

// Every product on with the surface layer, the swath grid `swath_width`
// degrees wide (box_width_d1).
std::vector<std::string> frame_arguments(int frame, const std::string& swath_width) {
  auto args = tevanor_arguments("h.nc_00" + std::to_string(frame));
  for (int pos : {2, 3, 4, 5, 6, 7, 8, 9, 12}) set_argument(args, pos, "1");
  set_argument(args, 18, swath_width);
  set_argument(args, 29, std::to_string(kFrames));
  return args;
}

// The directory after frame 1 of a forecast that never failed.
const Snapshot& after_frame_1(const std::string& swath_width) {
  static std::map<std::string, Snapshot> made;
  if (const auto it = made.find(swath_width); it != made.end()) return it->second;
  return made[swath_width] = [&] {
    TempDir dir;
    const auto sample = run_program(environment("TEVANOR_TOOLS") + "/make_sample_history",
                                    {"-o", "h.nc", "--frames", std::to_string(kFrames),
                                     "--per-frame", "--ix", "21", "--jy", "40", "--kz", "8",
                                     "--storm-center", "storm_center"},
                                    dir.path());
    EXPECT_EQ(sample.exit_status, 0) << describe(sample);
    const auto run =
        run_program(environment("TEVANOR_BIN"), frame_arguments(1, swath_width), dir.path());
    EXPECT_EQ(run.exit_status, 0) << describe(run);
    return snapshot_but_lock(dir.path());
  }();
}

struct Case {
  int threads;
  Fault fault;
  std::string err;
  // A failure met before the frame has changed a file ends without the
  // line of the restoring; one met after, with it. Where threads race to
  // the failure either may be seen.
  bool restored_or_not = false;
  std::string swath_width = "20.0";
};

void expect_frame_2_fails_and_changes_nothing(const Case& c) {
  SCOPED_TRACE(std::to_string(c.threads) + " threads, " + c.fault.text());
  TempDir dir;
  write_snapshot(after_frame_1(c.swath_width), dir.path());
  const auto failed = run_program_with_fault(environment("TEVANOR_BIN"),
                                             frame_arguments(2, c.swath_width), dir.path(), c.fault,
                                             {{"OMP_NUM_THREADS", std::to_string(c.threads)}});
  EXPECT_EQ(failed.exit_status, 127) << describe(failed);
  if (c.restored_or_not && failed.err != c.err)
    EXPECT_EQ(failed.err, c.err + kRestored);
  else
    EXPECT_EQ(failed.err, c.err);
  EXPECT_EQ(differences(snapshot_but_lock(dir.path()), after_frame_1(c.swath_width)),
            std::vector<std::string>{});
}

TEST(ResourcesRunOut, ArraysThatCannotBeMappedEndTheFrameWithItsFilesRestored) {
  // The first mapping of the frame, and one while the frame's products
  // are computed and written (on two and four threads, behind the frame).
  for (const int threads : {1, 2, 4}) {
    for (const int mapping : {1, 12}) {
      expect_frame_2_fails_and_changes_nothing(
          {threads, {"mmap", "-", mapping, "enomem"}, kOutOfMemory + kRestored});
    }
  }
}

TEST(ResourcesRunOut, ArrayOfTheWorkBehindTheFrameThatCannotBeMappedEndsTheFrame) {
  // A swath grid 60 degrees wide (333 x 267 points) gives the swath
  // product, written behind the frame on the helper thread (the first
  // thread of the run), four arrays large enough to be mapped on their
  // own. The first or the last of them fails alone: every allocation
  // before and after it, on every thread, succeeds, so the failure is met
  // only on the helper, and the frame's threads go on until the frame
  // meets it. Whether the frame has changed a file by then depends on
  // how far it has come.
  for (const int threads : {2, 4}) {
    for (const int mapping : {1, 4}) {
      expect_frame_2_fails_and_changes_nothing(
          {threads, {"mmap", "thread-1", mapping, "enomem-once"}, kOutOfMemory, true, "60.0"});
    }
  }
}

TEST(ResourcesRunOut, ThreadsThatCannotBeCreatedEndTheFrameWithItsFilesRestored) {
  // The helper thread that writes behind the frame (the first thread of
  // the run), then the parallel loops' threads: of the frame's team, and
  // on four threads of the helper's own team.
  const std::vector<Case> cases = {
      {2, {"pthread_create", "-", 1, "eagain"}, kNoThread, true},
      {2, {"pthread_create", "-", 2, "eagain"}, kNoThread, true},
      {4, {"pthread_create", "-", 3, "eagain"}, kNoThread, true},
      {4, {"pthread_create", "-", 5, "eagain"}, kNoThread, true},
  };
  for (const Case& c : cases) expect_frame_2_fails_and_changes_nothing(c);
}

}  // namespace
