// Work run behind the frame on the helper thread: it runs beside the
// frame, its stop is made when the frame waits for it or writes a file,
// and a stop of the frame lets it finish first.
#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "behind_frame.hpp"
#include "output_file.hpp"
#include "stop.hpp"
#include "run_program.hpp"

using namespace tevanor;

namespace {

// A flag one thread raises and another waits for: every wait here is for
// an event, never for a time, so the tests hold on a busy machine.
class Signal {
 public:
  void raise() {
    raised_ = true;
    raised_.notify_all();
  }
  void wait() const { raised_.wait(false); }
  bool raised() const { return raised_; }

 private:
  std::atomic<bool> raised_{false};
};

// Runs with `threads` OpenMP threads and gives the count back.
class Threads {
 public:
  explicit Threads(int threads) : before_(omp_get_max_threads()) { omp_set_num_threads(threads); }
  ~Threads() { omp_set_num_threads(before_); }

 private:
  int before_;
};

TEST(BehindFrame, WorkRunsBesideTheFrameWithOneThreadFewer) {
  const Threads threads(4);
  Signal released;
  std::atomic<bool> done{false};
  run_behind_frame([&] {
    released.wait();
    EXPECT_EQ(omp_get_max_threads(), 2);  // the helper and its encoder
    done = true;
  });
  // The frame goes on (the work waits for it) on the threads left over.
  EXPECT_EQ(omp_get_max_threads(), 2);
  released.raise();
  wait_behind_frame();
  EXPECT_TRUE(done);
  EXPECT_EQ(omp_get_max_threads(), 4);
}

TEST(BehindFrame, OnOneThreadTheWorkRunsWhenWaitedFor) {
  const Threads threads(1);
  bool done = false;
  run_behind_frame([&] { done = true; });
  EXPECT_FALSE(done);
  wait_behind_frame();
  EXPECT_TRUE(done);
}

// The work waits at the gate until the frame opens it: past the gate it
// sees what the frame's step made, although it reached the gate while
// the frame had not begun the step.
TEST(BehindFrame, WorkWaitsAtTheGate) {
  const Threads threads(4);
  std::atomic<int> step{0}, seen{-1};
  close_frame_gate();
  run_behind_frame([&] {
    report_work_progress(1);  // at the gate
    wait_at_frame_gate();
    seen = step.load();
  });
  wait_for_work_progress(1);
  EXPECT_EQ(seen, -1);
  step = 1;
  open_frame_gate();
  wait_behind_frame();
  EXPECT_EQ(seen, 1);
}

// The frame waits for the parts of the work it needs; the wait also ends
// when the work ends short of them, and on one thread the work runs there.
TEST(BehindFrame, FrameWaitsForTheWorksProgress) {
  for (const int count : {4, 1}) {
    const Threads threads(count);
    std::atomic<int> reported{0};
    Signal released;
    run_behind_frame([&] {
      reported = 1;
      report_work_progress(1);
      if (count > 1) released.wait();
      reported = 2;
      report_work_progress(2);
    });
    // With the helper the wait ends while the work still waits for the frame.
    wait_for_work_progress(1);
    EXPECT_EQ(reported, count > 1 ? 1 : 2) << count;
    released.raise();
    wait_for_work_progress(5);  // more than the work reports: it ends first
    EXPECT_EQ(reported, 2) << count;
    wait_behind_frame();
  }
}

// The frame's wait for progress the work never reports ends when the
// work has come to rest after its stop: the stop is kept by then.
TEST(BehindFrameDeathTest, StopInTheWorkIsMadeWhenTheFrameWaits) {
  EXPECT_EXIT(
      {
        omp_set_num_threads(4);
        run_behind_frame([] { fail_run("tevanor: the work failed"); });
        wait_for_work_progress(1);
        std::cerr << "the frame went on\n" << std::flush;
        wait_behind_frame();
        std::cerr << "not reached\n";
      },
      ::testing::ExitedWithCode(kStopDiagnostic),
      "^the frame went on\ntevanor: the work failed\n$");
}

// Work whose second thread stops, as a record source that refuses its
// plane would.
void fail_on_second_thread() {
#pragma omp parallel
  if (omp_get_thread_num() == 1) fail_run("tevanor: a record source failed");
}

// The same for a stop on the other thread of the helper's team (where the
// record sources run): the run ends, it does not hang.
TEST(BehindFrameDeathTest, StopOnTheHelpersOtherThreadIsMadeWhenTheFrameWaits) {
  EXPECT_EXIT(
      {
        omp_set_num_threads(4);
        run_behind_frame(fail_on_second_thread);
        wait_behind_frame();
      },
      ::testing::ExitedWithCode(kStopDiagnostic), "^tevanor: a record source failed\n$");
}

TEST(BehindFrameDeathTest, StopInTheWorkIsMadeBeforeTheFrameWritesAFile) {
  test::TempDir dir;
  const std::filesystem::path file = dir.path() / "later.dat";
  EXPECT_EXIT(
      {
        omp_set_num_threads(4);
        run_behind_frame([] { fail_run("tevanor: the work failed"); });
        wait_for_work_progress(1);  // the work has failed and come to rest
        OutputFile later(file.string(), FileKind::AppendedRecords);
        later.open();
        std::cerr << "not reached\n";
      },
      ::testing::ExitedWithCode(kStopDiagnostic), "^tevanor: the work failed\n$");
  EXPECT_FALSE(std::filesystem::exists(file));
}

// The frame's own stop comes first: the work is let finish (nothing is
// being written when the process ends), also when it waits at the gate
// (the stop opens it), and the frame's line is the one.
TEST(BehindFrameDeathTest, StopOfTheFrameLetsTheWorkFinish) {
  struct Case {
    const char* what;
    bool at_gate;  // the work waits at the closed gate, else it is still busy
  };
  for (const Case& c : {Case{"busy work", false}, Case{"work at the gate", true}}) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const std::filesystem::path file = dir.path() / "work.txt";
    EXPECT_EXIT(
        {
          omp_set_num_threads(4);
          if (c.at_gate) close_frame_gate();
          // Busy work finishes only once the frame has begun its stop.
          Signal stopping;
          run_behind_frame([&file, &c, &stopping] {
            if (c.at_gate)
              wait_at_frame_gate();
            else
              stopping.wait();
            std::ofstream(file) << "finished\n";
          });
          stopping.raise();
          fail_run("tevanor: the frame failed");
        },
        ::testing::ExitedWithCode(kStopDiagnostic), "^tevanor: the frame failed\n$");
    EXPECT_TRUE(std::filesystem::exists(file));
  }
}

}  // namespace
