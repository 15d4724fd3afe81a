// The process CPU timer: user time and user plus system time since start.
#pragma once

namespace tevanor {

class CpuTimer {
 public:
  // Keeps the process's user and total CPU time of this moment.
  void start();

  // Seconds of CPU time used since start(): user time, and user plus
  // system time.
  float user_elapsed() const;
  float total_elapsed() const;

 private:
  double user_at_start_ = 0.0;
  double total_at_start_ = 0.0;
};

}  // namespace tevanor
