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
  std::deque<PendingClose> pending;
  bool closing = false;  // a close is being made
  bool started = false;  // the thread exists
  std::string failure;   // the diagnostic of the first close that failed
};

std::string close_failure(const std::string& name, int err) {
  return "tevanor: cannot close file \"" + name + "\": " + std::strerror(err);
}

// Never destroyed: the thread outlives the run's objects. After a fork the
// child has no closer thread, and a lock the parent held stays held: the
// child starts from a new closer.
Closer* the_closer = nullptr;

void new_closer_in_child() { the_closer = new Closer(); }

Closer& closer() {
  static const bool installed = [] {
    the_closer = new Closer();
    return pthread_atfork(nullptr, nullptr, new_closer_in_child) == 0;
  }();
  (void)installed;
  return *the_closer;
}

void close_in_turn(Closer& c) {
  std::unique_lock<std::mutex> lock(c.mutex);
  for (;;) {
    c.changed.wait(lock, [&c] { return !c.pending.empty(); });
    const PendingClose next = std::move(c.pending.front());
    c.pending.pop_front();
    c.closing = true;
    lock.unlock();
    const int err = ::close(next.fd) == 0 ? 0 : errno;
    lock.lock();
    c.closing = false;
    if (err != 0 && c.failure.empty()) c.failure = close_failure(next.name, err);
    c.changed.notify_all();
  }
}

}  // namespace

void close_replaced_content(int fd, std::string name) {
  Closer& c = closer();
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    if (!c.started) {
      try {
        std::thread(close_in_turn, std::ref(c)).detach();
        c.started = true;
      } catch (const std::system_error&) {
      }
    }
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
    c.changed.wait(lock, [&c] { return c.pending.empty() && !c.closing; });
    failure = std::move(c.failure);
    c.failure.clear();
  }
  if (!failure.empty()) fail_run(failure);
}

}  // namespace tevanor
