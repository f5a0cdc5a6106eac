#pragma once
// The clocks a bench reads: processor seconds of the whole process (CLOCK_PROCESS_CPUTIME_ID) or
// of the calling thread (CLOCK_THREAD_CPUTIME_ID), or the monotonic clock, in seconds.
#include <time.h>

namespace benchsite {

inline double Seconds(clockid_t AClock) {
  timespec now{};
  clock_gettime(AClock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace benchsite
