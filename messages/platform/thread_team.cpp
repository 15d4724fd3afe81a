#include "thread_team.hpp"

#include <omp.h>
#include <pthread.h>

#include "stop.hpp"

namespace tevanor {

namespace {

void one_thread_in_child() { omp_set_num_threads(1); }

}  // namespace

void guard_forked_children() {
  static const bool installed = pthread_atfork(nullptr, nullptr, one_thread_in_child) == 0;
  (void)installed;
}

}  // namespace tevanor

#if defined(TEVANOR_WRAP_THREAD_CREATION)
extern "C" {

int __real_pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                          void* (*start)(void*), void* argument);

// The OpenMP runtime's thread creation: a failure ends the run here, on the
// thread that starts the team (a helper thread keeps it as its stop).
int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                          void* (*start)(void*), void* argument) {
  const int err = __real_pthread_create(thread, attributes, start, argument);
  if (err != 0) tevanor::fail_thread_creation();
  return 0;
}

}  // extern "C"
#endif
