#pragma once
// A helper program that a test starts (an FTP server or a proxy on 127.0.0.1, a converter) and
// ends when the object goes.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

class TestProcess {
 public:
  // Starts the program with its arguments; its standard output is kept for ReadLine, its
  // standard error goes nowhere.
  explicit TestProcess(const std::vector<std::string>& argv);
  ~TestProcess();
  TestProcess(const TestProcess&) = delete;
  TestProcess& operator=(const TestProcess&) = delete;

  // The next line of the program's output, or "" when none comes before the deadline.
  std::string ReadLine(std::chrono::milliseconds timeout);
  // Ends the program at once (SIGKILL), as a crash or a power cut would, and reaps it.
  void Kill();
  // Waits until the program has closed its output and ended; returns its exit status (128 + the
  // signal when a signal ended it), or -1 when it is still running at the deadline (the
  // destructor then ends it).
  int WaitForExit(std::chrono::milliseconds timeout = std::chrono::minutes(2));

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  std::string buffer_;
};

// A port on 127.0.0.1 that nothing listens on right now.
int FreePort();
// Waits until something accepts connections on the port of 127.0.0.1.
bool WaitForListener(int port, std::chrono::milliseconds timeout);

}  // namespace testsupport
