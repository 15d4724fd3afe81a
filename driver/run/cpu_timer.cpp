/*
 * Reads the process's CPU times through getrusage and gives each elapsed value as the difference
 * from the times start() kept. When getrusage fails, both times read as 0.
 */
#include "cpu_timer.hpp"

#include <sys/resource.h>

namespace tevanor {

namespace {

// Joins whole seconds and microseconds into one double: 2 s and 500000 µs give 2.5.
double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1.0e-6;
}

struct CpuTimes {
  double user = 0.0;
  double total = 0.0;
};

CpuTimes cpu_times_now() {
  rusage usage{};
  CpuTimes times;
  if (::getrusage(RUSAGE_SELF, &usage) == 0) {
    times.user = seconds(usage.ru_utime);
    times.total = times.user + seconds(usage.ru_stime);
  }
  return times;
}

}  // namespace

void CpuTimer::start() {
  const CpuTimes now = cpu_times_now();
  user_at_start_ = now.user;
  total_at_start_ = now.total;
}

float CpuTimer::user_elapsed() const {
  return static_cast<float>(cpu_times_now().user - user_at_start_);
}

float CpuTimer::total_elapsed() const {
  return static_cast<float>(cpu_times_now().total - total_at_start_);
}

}  // namespace tevanor
