#include "behind_frame.hpp"

#include <omp.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "allocation_failure.hpp"
#include "region_failure.hpp"
#include "stop.hpp"

namespace tevanor {

namespace {

// Runs of at least this many threads give the helper two. Below, the
// frame's loops gain more from a thread of their own than the writing
// loses when the helper encodes its records itself (measured with 4).
constexpr int kTwoThreadHelperFrom = 8;

// A loop of the frame that the helper's free threads may join: workers
// 0..frame_workers-1 are the frame's threads, the helper's come after.
struct SharedLoop {
  SharedLoop(const FrameLoopBody& body, std::size_t count, std::size_t chunk, int frame_workers)
      : body(body), count(count), chunk(chunk), frame_workers(frame_workers) {}

  const FrameLoopBody& body;
  std::size_t count;
  std::size_t chunk;
  int frame_workers;
  std::atomic<std::size_t> next{0};  // the first item no worker has taken
  RegionFailure failure;
  int joined = 0;  // the helper's threads in the loop (under the helper's mutex)
};

// Takes chunk after chunk until none is left.
void take_chunks(SharedLoop& loop, int worker) {
  for (;;) {
    const std::size_t first = loop.next.fetch_add(loop.chunk, std::memory_order_relaxed);
    if (first >= loop.count) return;
    const std::size_t last = std::min(loop.count, first + loop.chunk);
    loop.failure.run([&] { loop.body(first, last, worker); });
  }
}

struct Helper {
  std::mutex mutex;
  std::condition_variable changed;
  bool ready = false;          // the helper and its team have started and wait for work
  bool pending = false;        // work handed over, not yet taken
  bool busy = false;           // work handed over and not finished
  int frame_threads = 0;       // the frame's thread count, while work runs
  int team = 1;                // the helper's thread count
  std::function<void()> work;
  std::function<void()> kept;  // a run of one thread: the work, until waited for
  bool gate_open = true;
  int progress = 0;            // the parts of the work done
  SharedLoop* loop = nullptr;  // the frame's loop that the team may join
  Helper* inherited = nullptr; // the one a fork's child had from its parent
};

// Whether the frame runs a loop with chunks left to take (the helper's
// mutex held).
bool loop_open(const Helper& h) {
  return h.loop != nullptr && h.loop->next.load(std::memory_order_relaxed) < h.loop->count;
}

// A thread of the helper's team (`index` in it) takes chunks of the open
// loop; `lock` holds the helper's mutex, and holds it again on return.
void join_loop(Helper& h, std::unique_lock<std::mutex>& lock, int index) {
  SharedLoop& loop = *h.loop;
  ++loop.joined;
  lock.unlock();
  take_chunks(loop, loop.frame_workers + index);
  lock.lock();
  if (--loop.joined == 0) h.changed.notify_all();
}

// The helper, its work done and not yet waited for, joins the open loop
// with its whole team (a team of one without a parallel region, which
// would cost the runtime's start of one).
void join_loop_with_team(Helper& h) {
  if (h.team == 1) {
    std::unique_lock<std::mutex> lock(h.mutex);
    if (loop_open(h)) join_loop(h, lock, 0);
    return;
  }
#pragma omp parallel
  {
    std::unique_lock<std::mutex> lock(h.mutex);
    if (loop_open(h)) join_loop(h, lock, omp_get_thread_num());
  }
}

Helper* the_helper = nullptr;

// After a fork the child has no helper thread, and a lock the parent held
// stays held: the child starts from a new helper, which keeps the parent's
// (never destroyed) reachable. A pointer only ever written would be left
// out by the compiler, and the parent's helper would then count as leaked.
void new_helper_in_child() {
  Helper* fresh = new Helper();
  fresh->inherited = the_helper;
  the_helper = fresh;
}

Helper& helper() {
  static const bool installed = [] {
    the_helper = new Helper();  // never destroyed: the thread may outlive the run's objects
    return pthread_atfork(nullptr, nullptr, new_helper_in_child) == 0;
  }();
  (void)installed;
  return *the_helper;
}

// A stop in the work: messages/ keeps it for the frame; the thread rests.
// On the other thread of the helper's team (a record source that refuses
// its plane) the helper then waits for it at the end of the loop and
// writes nothing more, so the work counts as at rest there too.
[[noreturn]] void rest_after_stop() {
  Helper& h = helper();
  {
    const std::lock_guard<std::mutex> lock(h.mutex);
    h.busy = false;
  }
  h.changed.notify_all();
  for (;;) ::pause();  // until the process ends
}

// The helper's parallel loops run on this many threads (the helper and one
// more, which encodes records while the helper writes); the frame's loops
// take as many fewer.
int helper_team(int threads) { return threads >= kTwoThreadHelperFrom ? 2 : 1; }

// True on the threads of the helper's team.
thread_local bool on_helper_team = false;

void join_helper_team() {
  on_helper_team = true;
  defer_stops_of_this_thread(rest_after_stop);
}

void helper_thread(Helper& h, int team) {
  omp_set_num_threads(team);
  join_helper_team();
  // The runtime keeps the threads of the helper's team for its later loops:
  // their stops are deferred too.
#pragma omp parallel
  if (omp_get_thread_num() > 0) join_helper_team();
  {
    const std::lock_guard<std::mutex> lock(h.mutex);
    h.ready = true;
  }
  h.changed.notify_all();
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock<std::mutex> lock(h.mutex);
      h.changed.wait(lock, [&h] { return h.pending || loop_open(h); });
      if (!h.pending) {
        lock.unlock();
        join_loop_with_team(h);
        continue;
      }
      work = std::move(h.work);
      h.pending = false;
    }
    run_failing_on_allocation(work);
    // The work's captures are freed before the frame learns that it has
    // ended: once it has, this thread neither takes nor frees memory, so a
    // fork of the process then (a test's) finds no allocator lock held.
    work = nullptr;
    {
      const std::lock_guard<std::mutex> lock(h.mutex);
      h.busy = false;
    }
    h.changed.notify_all();
  }
}

// Waits for the work; returns with the lock held.
std::unique_lock<std::mutex> idle_helper(Helper& h) {
  std::unique_lock<std::mutex> lock(h.mutex);
  h.changed.wait(lock, [&h] { return !h.busy; });
  return lock;
}

// A stop of the frame: the work may be waiting at the gate.
void wait_for_rest() {
  open_frame_gate();
  (void)idle_helper(helper());
}

// An allocation that fails: on the frame's threads the work behind the
// frame first comes to rest, as at a stop of the frame, since the frame's
// arrays that it reads go while the failure is passed up. Then the
// failure is thrown, as it would be without the handler.
void rest_work_on_allocation_failure() {
  if (!stops_of_this_thread_are_deferred()) wait_for_rest();
  throw std::bad_alloc();
}

// Starts the helper thread (its stops and allocation failures first).
void start_helper(Helper& h, int threads) {
  set_before_stop_hook(wait_for_rest);
  std::set_new_handler(rest_work_on_allocation_failure);
  h.team = helper_team(threads);
  try {
    std::thread(helper_thread, std::ref(h), h.team).detach();
  } catch (const std::system_error&) {
    fail_thread_creation();
  }
  // The frame goes on once the helper's threads have started (the runtime
  // takes memory there): from then on they take and free memory only
  // within the work, so a fork of the process between two pieces of work
  // (a test's) finds no allocator lock held.
  std::unique_lock<std::mutex> lock(h.mutex);
  h.changed.wait(lock, [&h] { return h.ready; });
}

}  // namespace

void run_behind_frame(std::function<void()> work) {
  const int threads = omp_get_max_threads();
  Helper& h = helper();
  if (threads < 2) {
    assert(!h.kept);
    h.kept = std::move(work);
    return;
  }
  if (!h.ready) start_helper(h, threads);  // written once, before this thread read it
  {
    const std::lock_guard<std::mutex> lock(h.mutex);
    assert(!h.busy);
    h.work = std::move(work);
    h.progress = 0;
    h.pending = true;
    h.busy = true;
    h.frame_threads = threads;
  }
  h.changed.notify_all();
  omp_set_num_threads(std::max(1, threads - h.team));
}

void wait_behind_frame() {
  Helper& h = helper();
  if (h.kept) {
    const std::function<void()> work = std::move(h.kept);
    h.kept = nullptr;
    work();
    return;
  }
  {
    std::unique_lock<std::mutex> lock = idle_helper(h);
    if (h.frame_threads > 0) {
      omp_set_num_threads(h.frame_threads);
      h.frame_threads = 0;
    }
  }
  make_deferred_stop();
}

void close_frame_gate() {
  Helper& h = helper();
  const std::lock_guard<std::mutex> lock(h.mutex);
  h.gate_open = false;
}

void open_frame_gate() {
  Helper& h = helper();
  {
    const std::lock_guard<std::mutex> lock(h.mutex);
    h.gate_open = true;
  }
  h.changed.notify_all();
}

void wait_at_frame_gate() {
  Helper& h = helper();
  std::unique_lock<std::mutex> lock(h.mutex);
  for (;;) {
    h.changed.wait(lock, [&h] { return h.gate_open || loop_open(h); });
    if (h.gate_open) break;
    join_loop(h, lock, omp_get_thread_num());
  }
}

void report_work_progress(int parts) {
  Helper& h = helper();
  {
    const std::lock_guard<std::mutex> lock(h.mutex);
    h.progress = std::max(h.progress, parts);
  }
  h.changed.notify_all();
}

void wait_for_work_progress(int parts) {
  Helper& h = helper();
  if (h.kept) {
    wait_behind_frame();
    return;
  }
  std::unique_lock<std::mutex> lock(h.mutex);
  h.changed.wait(lock, [&h, parts] { return !h.busy || h.progress >= parts; });
}

namespace {

// Whether the helper's team may join a loop of this thread: the frame's
// own, while work behind the frame holds threads of its own (otherwise the
// frame's threads are all there are).
bool loop_shared(const Helper& h) { return !on_helper_team && h.frame_threads > 0; }

}  // namespace

int frame_loop_workers() {
  const Helper& h = helper();
  return std::max(1, omp_get_max_threads()) + (loop_shared(h) ? h.team : 0);
}

void run_frame_loop(std::size_t count, std::size_t chunk, const FrameLoopBody& body) {
  if (count == 0) return;
  Helper& h = helper();
  SharedLoop loop(body, count, std::max<std::size_t>(chunk, 1), std::max(1, omp_get_max_threads()));
  const bool shared = loop_shared(h);
  if (shared) {
    {
      const std::lock_guard<std::mutex> lock(h.mutex);
      h.loop = &loop;
    }
    h.changed.notify_all();
  }
#pragma omp parallel
  take_chunks(loop, omp_get_thread_num());
  if (shared) {
    std::unique_lock<std::mutex> lock(h.mutex);
    h.changed.wait(lock, [&loop] { return loop.joined == 0; });
    h.loop = nullptr;
  }
  loop.failure.rethrow();
}

}  // namespace tevanor
