/* Fault injection for tests: a library preloaded (LD_PRELOAD) into a
 * program under test that makes one chosen file operation fail, or kills
 * the process there.
 *
 * TEVANOR_FAULT="CALL:FILE:N:ACTION" picks the N-th call CALL (write,
 * fsync, fdatasync, close, rename, unlink or flock) on the file named FILE
 * (the name without a directory: for write, fsync, fdatasync, close and
 * flock the file or directory of the descriptor, as the system names it,
 * "NAME (deleted)" for a file removed or replaced since it was opened; for
 * rename the target, for unlink the file removed), and does ACTION there:
 *   enospc      write: writes the first half of the bytes, then fails
 *               with ENOSPC, as does every later write to a file until a
 *               file is cut or removed (a full disk); other calls fail with
 *               ENOSPC
 *   kill        write: writes the first half of the bytes, then the
 *               process kills itself (SIGKILL); other calls: killed before
 *               the call
 *   kill-after  the call is made, then the process kills itself
 *   eio         a call other than write fails with EIO (a failing disk)
 *   stop        a call other than write: before the call the process
 *               writes its pid to the file TEVANOR_STOPPED_PID names and
 *               stops itself (SIGSTOP); once continued, the call is made
 *   replace     flock: before the call the file is replaced by the file
 *               of its name with ".replacement" added (renamed over it),
 *               or removed when there is none, as another run would do
 *               between this run's open of a lock file and its lock
 * Writes to descriptors 0, 1 and 2 are never counted.
 *
 * The run's resources running out: TEVANOR_FAULT="mmap:-:N:enomem" makes
 * the N-th anonymous mapping of at least 256 KB (the program's large
 * arrays) and every later one fail with ENOMEM, as when the address space
 * is used up; TEVANOR_FAULT="pthread_create:-:N:eagain" makes the N-th
 * pthread_create and every later one fail with EAGAIN. The calls are
 * counted over all threads. A single failure among calls that succeed:
 * "mmap:-:N:enomem-once" fails the N-th mapping only, and
 * "mmap:thread-K:N:enomem-once" the N-th of those made on the K-th thread
 * the process creates and on the threads that thread creates (the others
 * are not counted).
 *
 * Without TEVANOR_FAULT nothing changes.
 *
 * TEVANOR_CALL_LOG=PATH appends a line to PATH for each of these calls,
 * in the order they happen (the absolute path of a descriptor, as given
 * for rename and unlink):
 *   write PATH           after a write to a file has written its bytes
 *   fsync PATH           before the call
 *   fdatasync PATH       before the call
 *   rename FROM TO       after the file is renamed
 *   unlink PATH          before the call
 *   truncate PATH        before the call
 * so that a test can check the order in which a run puts its files on the
 * disk. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

enum action { kNone, kEnospc, kKill, kKillAfter, kEnomem, kEnomemOnce, kEagain, kEio, kStop, kReplace };

static char g_call[16];
static char g_file[NAME_MAX + 1];
static long g_target;
static long g_count;
static enum action g_action = kNone;
static int g_disk_full;
static char g_log[PATH_MAX];

static void read_fault(void) __attribute__((constructor));

static void read_fault(void) {
  const char* log = getenv("TEVANOR_CALL_LOG");
  if (log != NULL) snprintf(g_log, sizeof g_log, "%s", log);
  const char* setting = getenv("TEVANOR_FAULT");
  char action[16];
  if (setting == NULL ||
      sscanf(setting, "%15[^:]:%255[^:]:%ld:%15s", g_call, g_file, &g_target, action) != 4)
    return;
  if (strcmp(action, "enospc") == 0) g_action = kEnospc;
  if (strcmp(action, "kill") == 0) g_action = kKill;
  if (strcmp(action, "kill-after") == 0) g_action = kKillAfter;
  if (strcmp(action, "enomem") == 0) g_action = kEnomem;
  if (strcmp(action, "enomem-once") == 0) g_action = kEnomemOnce;
  if (strcmp(action, "eagain") == 0) g_action = kEagain;
  if (strcmp(action, "eio") == 0) g_action = kEio;
  if (strcmp(action, "stop") == 0) g_action = kStop;
  if (strcmp(action, "replace") == 0) g_action = kReplace;
}

static const char* base_name(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

/* True when this call is the chosen one. */
static int chosen(const char* call, const char* path) {
  if (g_action == kNone || strcmp(call, g_call) != 0 || strcmp(base_name(path), g_file) != 0)
    return 0;
  return ++g_count == g_target;
}

static void kill_self(void) {
  kill(getpid(), SIGKILL);
  _exit(99); /* not reached */
}

static void* next_function(const char* name) { return dlsym(RTLD_NEXT, name); }

/* One line "CALL FIRST[ SECOND]" of the call log, written in one piece so
 * that the lines of two threads do not mix. */
static void log_call(const char* call, const char* first, const char* second) {
  if (g_log[0] == '\0') return;
  char line[2 * PATH_MAX + 32];
  const int n = second ? snprintf(line, sizeof line, "%s %s %s\n", call, first, second)
                       : snprintf(line, sizeof line, "%s %s\n", call, first);
  if (n <= 0 || (size_t)n >= sizeof line) return;
  ssize_t (*real)(int, const void*, size_t) = next_function("write");
  const int fd = open(g_log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (real(fd, line, (size_t)n) != n) fprintf(stderr, "fault shim: cannot log %s", line);
  close(fd);
}

/* The path of an open descriptor; 0 when it cannot be found. */
static int descriptor_path(int fd, char* path, size_t size) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = readlink(link, path, size - 1);
  if (length < 0) return 0;
  path[length] = '\0';
  return 1;
}

ssize_t write(int fd, const void* buffer, size_t count) {
  ssize_t (*real)(int, const void*, size_t) = next_function("write");
  if (fd <= 2) return real(fd, buffer, count);
  if (g_disk_full) {
    errno = ENOSPC;
    return -1;
  }
  char path[PATH_MAX];
  if (!descriptor_path(fd, path, sizeof path)) return real(fd, buffer, count);
  if (!chosen("write", path)) {
    const ssize_t n = real(fd, buffer, count);
    if (n > 0) log_call("write", path, NULL);
    return n;
  }
  if (g_action == kKillAfter) {
    const ssize_t n = real(fd, buffer, count);
    kill_self();
    return n;
  }
  const size_t half = count / 2;
  const ssize_t n = half > 0 ? real(fd, buffer, half) : 0;
  if (g_action == kKill) kill_self();
  g_disk_full = 1;
  if (n > 0) return n;
  errno = ENOSPC;
  return -1;
}

/* Stops the process until it is continued, its pid written for the test. */
static void stop_self(void) {
  const char* file = getenv("TEVANOR_STOPPED_PID");
  if (file != NULL) {
    FILE* out = fopen(file, "w");
    if (out != NULL) {
      fprintf(out, "%ld\n", (long)getpid());
      fclose(out);
    }
  }
  kill(getpid(), SIGSTOP);
}

/* A call other than write at the chosen point: fails, kills, or stops. */
static int other_call_fault(void) {
  if (g_action == kKill) kill_self();
  if (g_action == kStop) stop_self();
  if (g_action == kEnospc || g_action == kEio) {
    errno = g_action == kEnospc ? ENOSPC : EIO;
    return 1;
  }
  return 0;
}

/* fsync and fdatasync, CALL the name of the one called. */
static int sync_call(const char* call, int fd) {
  int (*real)(int) = next_function(call);
  char path[PATH_MAX];
  if (!descriptor_path(fd, path, sizeof path)) return real(fd);
  log_call(call, path, NULL);
  if (!chosen(call, path)) return real(fd);
  if (other_call_fault()) return -1;
  const int result = real(fd);
  if (g_action == kKillAfter) kill_self();
  return result;
}

/* close: only with a close chosen, so that other runs pay nothing. The
 * descriptor is closed whatever the action, as the system closes it when
 * close fails. */
int close(int fd) {
  int (*real)(int) = next_function("close");
  if (g_action == kNone || strcmp(g_call, "close") != 0) return real(fd);
  char path[PATH_MAX];
  if (!descriptor_path(fd, path, sizeof path) || !chosen("close", path)) return real(fd);
  if (other_call_fault()) {
    const int fault = errno;
    real(fd);
    errno = fault;
    return -1;
  }
  const int result = real(fd);
  if (g_action == kKillAfter) kill_self();
  return result;
}

int fsync(int fd) { return sync_call("fsync", fd); }

int fdatasync(int fd) { return sync_call("fdatasync", fd); }

int rename(const char* from, const char* to) {
  int (*real)(const char*, const char*) = next_function("rename");
  const int chosen_call = chosen("rename", to);
  if (chosen_call && other_call_fault()) return -1;
  const int result = real(from, to);
  if (result == 0) log_call("rename", from, to);
  if (chosen_call && g_action == kKillAfter) kill_self();
  return result;
}

int unlink(const char* path) {
  int (*real)(const char*) = next_function("unlink");
  g_disk_full = 0;
  log_call("unlink", path, NULL);
  if (!chosen("unlink", path)) return real(path);
  if (other_call_fault()) return -1;
  const int result = real(path);
  if (g_action == kKillAfter) kill_self();
  return result;
}

int truncate(const char* path, off_t length) {
  int (*real)(const char*, off_t) = next_function("truncate");
  g_disk_full = 0;
  log_call("truncate", path, NULL);
  return real(path, length);
}

int ftruncate(int fd, off_t length) {
  int (*real)(int, off_t) = next_function("ftruncate");
  g_disk_full = 0;
  return real(fd, length);
}

/* The file of a lock, replaced or removed before it is locked. */
static void replace_file(const char* path) {
  static const char kSuffix[] = ".replacement";
  char replacement[PATH_MAX + sizeof kSuffix];
  const int n = snprintf(replacement, sizeof replacement, "%s%s", path, kSuffix);
  int (*real_rename)(const char*, const char*) = next_function("rename");
  int (*real_unlink)(const char*) = next_function("unlink");
  if (n <= 0 || (size_t)n >= sizeof replacement || real_rename(replacement, path) != 0)
    real_unlink(path);
}

int flock(int fd, int operation) {
  int (*real)(int, int) = next_function("flock");
  char path[PATH_MAX];
  if (g_action != kNone && descriptor_path(fd, path, sizeof path) && chosen("flock", path)) {
    if (g_action == kReplace) replace_file(path);
    if (other_call_fault()) return -1;
  }
  return real(fd, operation);
}

/* Resource calls: counted over every thread (the counted ones); true from
 * the chosen one on, or at the chosen one only. */
static long g_resource_calls;

static int exhausted(const char* call, int once) {
  if (strcmp(call, g_call) != 0) return 0;
  const long n = __atomic_add_fetch(&g_resource_calls, 1, __ATOMIC_SEQ_CST);
  return once ? n == g_target : n >= g_target;
}

/* The threads whose mappings are counted, with FILE "thread-K": the K-th
 * thread created and the threads it creates. */
static long g_threads_created;
static __thread int t_counted_thread;

static long chosen_thread(void) {
  long k = 0;
  return sscanf(g_file, "thread-%ld", &k) == 1 ? k : 0;
}

static int mapping_counted(void) { return chosen_thread() == 0 || t_counted_thread; }

enum { kLargeMapping = 256 << 10 };

void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
  void* (*real)(void*, size_t, int, int, int, off_t) = next_function("mmap");
  if ((g_action == kEnomem || g_action == kEnomemOnce) && (flags & MAP_ANONYMOUS) &&
      length >= kLargeMapping && mapping_counted() &&
      exhausted("mmap", g_action == kEnomemOnce)) {
    errno = ENOMEM;
    return MAP_FAILED;
  }
  return real(address, length, protection, flags, fd, offset);
}

/* A thread's start, marking it when its mappings are counted. */
struct thread_start {
  void* (*start)(void*);
  void* argument;
  int counted;
};

static void* start_thread(void* p) {
  const struct thread_start s = *(struct thread_start*)p;
  free(p);
  t_counted_thread = s.counted;
  return s.start(s.argument);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                   void* argument) {
  int (*real)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) =
      next_function("pthread_create");
  if (g_action == kEagain && exhausted("pthread_create", 0)) return EAGAIN;
  const long k = chosen_thread();
  if (k == 0) return real(thread, attributes, start, argument);
  const long n = __atomic_add_fetch(&g_threads_created, 1, __ATOMIC_SEQ_CST);
  struct thread_start* s = malloc(sizeof *s);
  if (s == NULL) return EAGAIN;
  s->start = start;
  s->argument = argument;
  s->counted = t_counted_thread || n == k;
  const int err = real(thread, attributes, start_thread, s);
  if (err != 0) free(s);
  return err;
}
