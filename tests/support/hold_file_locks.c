/* Holds write locks on files the way the package manager locks its own
 * (apt's and dpkg's lock files): each file opened for reading and writing,
 * made when missing (mode 0640), and locked whole with fcntl (F_SETLKW,
 * waiting while another process holds it).
 *
 *   hold_file_locks FILE...
 *
 * Once every lock is held it writes "locked" and a newline on standard
 * output, then keeps the locks until its standard input ends (the holder's
 * end of a pipe closed), and exits 0. A file it cannot open or lock ends
 * it with 1 and the reason on the error stream.
 */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

enum { kLockFileMode = 0640 };

static int lock_whole_file(const char *path) {
  const int fd = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kLockFileMode);
  if (fd < 0) {
    fprintf(stderr, "hold_file_locks: cannot open %s: %s\n", path, strerror(errno));
    return -1;
  }
  struct flock lock;
  memset(&lock, 0, sizeof lock);
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  while (fcntl(fd, F_SETLKW, &lock) != 0) {
    if (errno == EINTR) continue;
    fprintf(stderr, "hold_file_locks: cannot lock %s: %s\n", path, strerror(errno));
    return -1;
  }
  return fd; /* kept open: closing it would release the lock */
}

/* Returns when standard input ends or fails. */
static void wait_for_end_of_input(void) {
  char buffer[256];
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got == 0) return;
    if (got < 0 && errno != EINTR) return;
  }
}

int main(int argc, char **argv) {
  if (argc < 2) {
    fputs("usage: hold_file_locks FILE...\n", stderr);
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    if (lock_whole_file(argv[i]) < 0) return 1;
  }
  if (puts("locked") == EOF || fflush(stdout) != 0) return 1;
  wait_for_end_of_input();
  return 0;
}
