/* Moves the wall clock of the processes it is preloaded into (a Wine prefix's server and
 * programs) by an offset in seconds read from the file named by NUDGEWELL_CLOCK_OFFSET_FILE:
 * the end-to-end scenarios set a day forward, a clock put back or a night of daylight-saving
 * time without waiting for it. Only the real-time clock moves (CLOCK_REALTIME, gettimeofday,
 * time, in their 32- and 64-bit forms); the monotonic clocks keep their pace, so timers and
 * waits do too. The file is read again when it is more than a few milliseconds old to the
 * process, so a move reaches a running program at once. Built for the 32-bit Wine:
 *   gcc -m32 -O2 -shared -fPIC -o clockshift.so clockshift.c -ldl
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

struct ts64 { int64_t tv_sec; int32_t tv_nsec; int32_t pad; };
struct tv64 { int64_t tv_sec; int64_t tv_usec; };
struct tv32 { int32_t tv_sec; int32_t tv_usec; };

#define RECHECK_NS 5000000LL /* how old the offset may grow before the file is read again */

static volatile int64_t offset_s;
static volatile int64_t read_at_ns = -RECHECK_NS - 1;

/* The monotonic time straight from the kernel: no library call that might come back here. */
static int64_t mono_ns(void) {
  struct ts64 t = {0, 0, 0};
#ifdef SYS_clock_gettime64
  if (syscall(SYS_clock_gettime64, CLOCK_MONOTONIC, &t) == 0) return t.tv_sec * 1000000000LL + t.tv_nsec;
#endif
  struct { int32_t s, ns; } t32 = {0, 0};
  syscall(SYS_clock_gettime, CLOCK_MONOTONIC, &t32);
  return (int64_t)t32.s * 1000000000LL + t32.ns;
}

static int64_t offset(void) {
  int64_t now = mono_ns();
  if (now - read_at_ns < RECHECK_NS) return offset_s;
  read_at_ns = now;
  const char *path = getenv("NUDGEWELL_CLOCK_OFFSET_FILE");
  if (!path) return offset_s = 0;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return offset_s; /* being replaced: keep the last one */
  char buf[32];
  ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return offset_s;
  buf[n] = 0;
  char *end;
  long long v = strtoll(buf, &end, 10);
  if (end != buf) offset_s = v;
  return offset_s;
}

static void *real(const char *name) { return dlsym(RTLD_NEXT, name); }

int __clock_gettime64(clockid_t id, struct ts64 *tp) {
  static int (*next)(clockid_t, struct ts64 *);
  if (!next) next = (int (*)(clockid_t, struct ts64 *))real("__clock_gettime64");
  int rc = next(id, tp);
  if (rc == 0 && id == CLOCK_REALTIME && tp) tp->tv_sec += offset();
  return rc;
}

int clock_gettime(clockid_t id, struct timespec *tp) {
  static int (*next)(clockid_t, struct timespec *);
  if (!next) next = (int (*)(clockid_t, struct timespec *))real("clock_gettime");
  int rc = next(id, tp);
  if (rc == 0 && id == CLOCK_REALTIME) tp->tv_sec += (time_t)offset();
  return rc;
}

int __gettimeofday64(struct tv64 *tv, void *tz) {
  static int (*next)(struct tv64 *, void *);
  if (!next) next = (int (*)(struct tv64 *, void *))real("__gettimeofday64");
  int rc = next(tv, tz);
  if (rc == 0 && tv) tv->tv_sec += offset();
  return rc;
}

int gettimeofday(struct tv32 *tv, void *tz) {
  static int (*next)(struct tv32 *, void *);
  if (!next) next = (int (*)(struct tv32 *, void *))real("gettimeofday");
  int rc = next(tv, tz);
  if (rc == 0 && tv) tv->tv_sec += (int32_t)offset();
  return rc;
}

int64_t __time64(int64_t *t) {
  static int64_t (*next)(int64_t *);
  if (!next) next = (int64_t (*)(int64_t *))real("__time64");
  int64_t v = next(NULL) + offset();
  if (t) *t = v;
  return v;
}

time_t time(time_t *t) {
  static time_t (*next)(time_t *);
  if (!next) next = (time_t (*)(time_t *))real("time");
  time_t v = next(NULL) + (time_t)offset();
  if (t) *t = v;
  return v;
}
