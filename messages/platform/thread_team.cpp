#include "thread_team.hpp"

#include <omp.h>
#include <pthread.h>

namespace tevanor {

namespace {

void one_thread_in_child() { omp_set_num_threads(1); }

}  // namespace

void guard_forked_children() {
  static const bool installed = pthread_atfork(nullptr, nullptr, one_thread_in_child) == 0;
  (void)installed;
}

}  // namespace tevanor
