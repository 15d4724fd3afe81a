// Exceptions in parallel regions.
//
// An exception that leaves the body of an OpenMP region ends the process
// at once (std::terminate), without the run's failure path. A region whose
// body can throw (it allocates, or runs a caller's function) runs that
// body through a RegionFailure: the first exception a thread of the team
// meets is kept, and once the region is over the thread that started it
// rethrows it, so that it goes on as if the region had run on one thread.
//
//   RegionFailure failure;
//   #pragma omp parallel for
//   for (...) failure.run([&] { ...; });
//   failure.rethrow();
//
// Each thread's part must still reach every barrier of the region, so run
// guards each piece of work between them (an iteration, the master's
// part), not the whole body. After a failure the later pieces are skipped.
#pragma once

#include <atomic>
#include <exception>
#include <mutex>

namespace tevanor {

class RegionFailure {
 public:
  // Runs `work` unless a thread has failed already; an exception it
  // throws is kept.
  template <typename Work>
  void run(Work&& work) noexcept {
    if (failed_.load(std::memory_order_relaxed)) return;
    try {
      work();
    } catch (...) {
      keep(std::current_exception());
    }
  }

  bool failed() const { return failed_.load(std::memory_order_relaxed); }

  // After the region: the kept exception, if any, is thrown again.
  void rethrow() {
    if (failed()) std::rethrow_exception(first_);
  }

 private:
  void keep(std::exception_ptr exception) noexcept {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (first_) return;
    first_ = std::move(exception);
    failed_.store(true, std::memory_order_relaxed);
  }

  std::mutex mutex_;
  std::exception_ptr first_;
  std::atomic<bool> failed_{false};
};

}  // namespace tevanor
