// A bench knob: makes every synchronous write of the process take at least a chosen time, as
// on a slow disk, and counts them. Loaded with LD_PRELOAD:
//
//   QUARNEL_SYNC_DELAY_US=8000 LD_PRELOAD=build-release/bench/libquarnel_sync_delay.so
//   build-release/bench/crawl_bench
//
// A synchronous write is a write to a file opened with O_SYNC or O_DSYNC (how the database engine
// writes its pages with forced writes on), and every fsync and fdatasync. Each one is done, then
// the calling thread sleeps for what is left of QUARNEL_SYNC_DELAY_US (0 or unset: no delay, the
// writes are only counted). quarnel_sync_writes() and quarnel_sync_write_us() give the count and
// the time the writes themselves took (without the added delay), for a bench to report.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

static atomic_ullong syncWrites;
static atomic_ullong syncWriteNs;

unsigned long long quarnel_sync_writes(void) {
  return atomic_load(&syncWrites);
}

unsigned long long quarnel_sync_write_us(void) {
  return atomic_load(&syncWriteNs) / 1000;
}

static uint64_t NowNs(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (uint64_t)now.tv_sec * 1000000000u + (uint64_t)now.tv_nsec;
}

static uint64_t DelayNs(void) {
  static atomic_llong delay = -1;
  long long value = atomic_load(&delay);
  if (value < 0) {
    const char* text = getenv("QUARNEL_SYNC_DELAY_US");
    value = text != NULL ? atoll(text) * 1000 : 0;
    atomic_store(&delay, value);
  }
  return (uint64_t)value;
}

static int IsSyncFile(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags != -1 && (flags & O_DSYNC) != 0;  // O_SYNC includes O_DSYNC
}

// Counts a synchronous write that began at AStart and sleeps for the rest of the delay.
static void Finish(uint64_t AStart) {
  const uint64_t took = NowNs() - AStart;
  atomic_fetch_add(&syncWrites, 1);
  atomic_fetch_add(&syncWriteNs, took);
  const uint64_t delay = DelayNs();
  if (took >= delay) return;
  const uint64_t rest = delay - took;
  struct timespec pause = {(time_t)(rest / 1000000000u), (long)(rest % 1000000000u)};
  while (nanosleep(&pause, &pause) != 0) {
  }
}

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

// Does the call, counts it as a synchronous write and returns its result.
#define TIMED(call)                       \
  do {                                    \
    const uint64_t start = NowNs();       \
    const __typeof__(call) result = call; \
    Finish(start);                        \
    return result;                        \
  } while (0)

#define SYNC_WRITE(call, fd)          \
  do {                                \
    if (!IsSyncFile(fd)) return call; \
    TIMED(call);                      \
  } while (0)

ssize_t write(int fd, const void* buf, size_t count) {
  static __typeof__(&write) next;
  if (next == NULL) next = NEXT(write);
  SYNC_WRITE(next(fd, buf, count), fd);
}

ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
  static __typeof__(&pwrite) next;
  if (next == NULL) next = NEXT(pwrite);
  SYNC_WRITE(next(fd, buf, count, offset), fd);
}

ssize_t pwrite64(int fd, const void* buf, size_t count, off64_t offset) {
  static __typeof__(&pwrite64) next;
  if (next == NULL) next = NEXT(pwrite64);
  SYNC_WRITE(next(fd, buf, count, offset), fd);
}

ssize_t writev(int fd, const struct iovec* iov, int iovcnt) {
  static __typeof__(&writev) next;
  if (next == NULL) next = NEXT(writev);
  SYNC_WRITE(next(fd, iov, iovcnt), fd);
}

ssize_t pwritev(int fd, const struct iovec* iov, int iovcnt, off_t offset) {
  static __typeof__(&pwritev) next;
  if (next == NULL) next = NEXT(pwritev);
  SYNC_WRITE(next(fd, iov, iovcnt, offset), fd);
}

int fsync(int fd) {
  static __typeof__(&fsync) next;
  if (next == NULL) next = NEXT(fsync);
  TIMED(next(fd));
}

int fdatasync(int fd) {
  static __typeof__(&fdatasync) next;
  if (next == NULL) next = NEXT(fdatasync);
  TIMED(next(fd));
}
