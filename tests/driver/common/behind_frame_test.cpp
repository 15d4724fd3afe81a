// Work run behind the frame on the helper thread: it runs beside the
// frame, its stop is made when the frame waits for it or writes a file,
// and a stop of the frame lets it finish first.
#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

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

// The helper's team: two threads (the helper and its encoder) from eight
// on, else one; the frame goes on with the threads left over until it
// waits for the work. The team is the helper's for the whole process, so
// each count runs in a child of its own (its helper new).
TEST(BehindFrame, WorkRunsBesideTheFrameOnTheHelpersTeam) {
  struct Case {
    int threads, team;
  };
  for (const Case& c : {Case{8, 2}, Case{4, 1}, Case{2, 1}}) {
    const test::ChildResult result = test::run_in_child([&c] {
      omp_set_num_threads(c.threads);
      Signal released;
      std::atomic<int> team{0};
      run_behind_frame([&] {
        released.wait();
        team = omp_get_max_threads();
      });
      std::cout << "frame " << omp_get_max_threads();
      released.raise();
      wait_behind_frame();
      std::cout << ", team " << team << ", then " << omp_get_max_threads() << "\n";
    });
    EXPECT_EQ(result.exit_status, test::kChildReturned) << test::describe(result);
    EXPECT_EQ(result.out, "frame " + std::to_string(c.threads - c.team) + ", team " +
                              std::to_string(c.team) + ", then " + std::to_string(c.threads) +
                              "\n");
  }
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
        omp_set_num_threads(8);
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

// The frame's loops: every item once, each worker one chunk at a time.
// Returns the worker of each item; a worker out of range, or one running
// two chunks at once, throws.
std::vector<int> workers_of_items(std::size_t count, std::size_t chunk) {
  const int workers = frame_loop_workers();
  std::vector<int> worker_of(count, -1);
  std::vector<std::atomic<bool>> busy(static_cast<std::size_t>(workers));
  run_frame_loop(count, chunk, [&](std::size_t first, std::size_t last, int worker) {
    if (worker < 0 || worker >= workers || busy[static_cast<std::size_t>(worker)].exchange(true))
      throw std::logic_error("worker " + std::to_string(worker) + " of " + std::to_string(workers));
    for (std::size_t n = first; n < last; ++n) {
      if (worker_of[n] != -1) throw std::logic_error("item " + std::to_string(n) + " twice");
      worker_of[n] = worker;
    }
    busy[static_cast<std::size_t>(worker)] = false;
  });
  return worker_of;
}

TEST(BehindFrameLoop, WithoutWorkBehindTheFrameItsThreadsTakeEveryItemOnce) {
  const Threads threads(4);
  EXPECT_EQ(frame_loop_workers(), 4);
  // The last chunk is shorter.
  const std::vector<int> workers = workers_of_items(1000, 7);
  for (std::size_t n = 0; n < workers.size(); ++n) {
    EXPECT_GE(workers[n], 0) << n;
    EXPECT_LT(workers[n], 4) << n;
  }
}

TEST(BehindFrameLoop, AnExceptionOfTheBodyLeavesTheLoop) {
  const Threads threads(4);
  std::atomic<int> after{0};
  EXPECT_THROW(run_frame_loop(100, 1,
                              [&](std::size_t first, std::size_t, int) {
                                if (first == 0) throw std::runtime_error("item 0");
                                ++after;
                              }),
               std::runtime_error);
  EXPECT_LT(after, 100);
}

// In a child, on a thread of its own (its OpenMP threads new): `threads`
// threads, and work behind the frame that waits at the closed gate or has
// ended; the frame's loop then holds each of its own workers at its first
// item until a worker of the helper's team has done one, so it ends only
// if the team takes part. A fault is said on the error stream.
void helper_takes_part(int threads, bool at_gate) {
  std::thread frame([threads, at_gate] {
    omp_set_num_threads(threads);
    if (at_gate) close_frame_gate();
    run_behind_frame([at_gate] {
      if (at_gate) wait_at_frame_gate();
    });
    if (!at_gate) wait_for_work_progress(1);  // returns once the work has ended
    const int frame_workers = omp_get_max_threads();
    const int team = threads >= 8 ? 2 : 1;
    if (frame_workers != threads - team || frame_loop_workers() != threads) {
      std::cerr << "workers " << frame_workers << " and " << frame_loop_workers() << "\n";
      std::_Exit(1);
    }
    Signal helper_took;
    std::vector<int> worker_of(64, -1);
    run_frame_loop(worker_of.size(), 1, [&](std::size_t first, std::size_t, int worker) {
      worker_of[first] = worker;
      if (worker >= frame_workers) helper_took.raise();
      helper_took.wait();
    });
    open_frame_gate();
    wait_behind_frame();
    for (std::size_t n = 0; n < worker_of.size(); ++n)
      if (worker_of[n] < 0 || worker_of[n] >= threads) {
        std::cerr << "item " << n << " done by worker " << worker_of[n] << "\n";
        std::_Exit(1);
      }
    if (omp_get_max_threads() != threads) std::_Exit(1);
  });
  frame.join();
}

TEST(BehindFrameLoop, HelpersFreeThreadsTakePart) {
  struct Case {
    int threads;
    bool at_gate;  // the work waits at the gate, else it has ended
  };
  for (const Case& c : {Case{8, true}, Case{8, false}, Case{4, true}, Case{2, false}}) {
    const test::ChildResult result =
        test::run_in_child([&c] { helper_takes_part(c.threads, c.at_gate); });
    EXPECT_EQ(result.exit_status, test::kChildReturned)
        << c.threads << " threads, " << (c.at_gate ? "at the gate" : "work ended") << ": "
        << test::describe(result);
  }
}

}  // namespace
