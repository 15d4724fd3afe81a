#include "replaced_closes.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "stop.hpp"

namespace tevanor {

namespace {

struct PendingClose {
  int fd;
  std::string name;
};

struct Closer {
  std::mutex mutex;
  std::condition_variable changed;
  // In order; the first stays until its close has been made.
  std::deque<PendingClose> pending;
  bool started = false;  // the thread exists
  bool running = false;  // the thread has started and waits for closes
  std::string failure;   // the diagnostic of the first close that failed
  Closer* inherited = nullptr;  // the one a fork's child had from its parent
};

std::string close_failure(const std::string& name, int err) {
  return "tevanor: cannot close file \"" + name + "\": " + std::strerror(err);
}

// Never destroyed: the thread outlives the run's objects. The closer
// thread takes and frees memory only while it holds the mutex, and a fork
// waits for the mutex, so that the child never inherits an allocator lock
// the thread held (not every allocator guards itself against a fork).
// The child has no closer thread, and the inherited closer's lock and
// condition are held by threads it does not have: it starts from a new
// closer, and keeps the inherited one (whose closes are the parent's) so
// that what that holds stays reachable.
Closer* the_closer = nullptr;

void hold_closer_for_fork() { the_closer->mutex.lock(); }
void release_closer_after_fork() { the_closer->mutex.unlock(); }
void new_closer_in_child() {
  Closer* fresh = new Closer();
  fresh->inherited = the_closer;
  the_closer = fresh;
}

Closer& closer() {
  static const bool installed = [] {
    the_closer = new Closer();
    return pthread_atfork(hold_closer_for_fork, release_closer_after_fork,
                          new_closer_in_child) == 0;
  }();
  (void)installed;
  return *the_closer;
}

void close_in_turn(Closer& c) {
  std::unique_lock<std::mutex> lock(c.mutex);
  c.running = true;
  c.changed.notify_all();
  for (;;) {
    c.changed.wait(lock, [&c] { return !c.pending.empty(); });
    const int fd = c.pending.front().fd;
    lock.unlock();
    const int err = ::close(fd) == 0 ? 0 : errno;
    lock.lock();
    if (err != 0 && c.failure.empty()) c.failure = close_failure(c.pending.front().name, err);
    c.pending.pop_front();
    c.changed.notify_all();
  }
}

}  // namespace

void close_replaced_content(int fd, std::string name) {
  Closer& c = closer();
  {
    std::unique_lock<std::mutex> lock(c.mutex);
    if (!c.started) {
      try {
        std::thread(close_in_turn, std::ref(c)).detach();
        c.started = true;
      } catch (const std::system_error&) {
      }
    }
    // The caller goes on once the thread has started (the runtime may take
    // memory there) and waits under the mutex: from then on the thread
    // takes and frees memory only under the mutex, which a fork waits for.
    c.changed.wait(lock, [&c] { return !c.started || c.running; });
    if (c.started) {
      c.pending.push_back({fd, std::move(name)});
      c.changed.notify_all();
      return;
    }
  }
  if (::close(fd) != 0) fail_run(close_failure(name, errno));
}

void finish_replaced_closes() {
  Closer& c = closer();
  std::string failure;
  {
    std::unique_lock<std::mutex> lock(c.mutex);
    c.changed.wait(lock, [&c] { return c.pending.empty(); });
    failure = std::move(c.failure);
    c.failure.clear();
  }
  if (!failure.empty()) fail_run(failure);
}

}  // namespace tevanor
