#pragma once
// A helper program that a test starts on 127.0.0.1 (an FTP server, a proxy) and ends when the
// object goes.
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
  // Waits for the program to end by itself; its exit code, or -1 when a signal ended it.
  int WaitForExit();

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int output_ = -1;
  std::string buffer_;
};

// A port on 127.0.0.1 that nothing listens on right now.
int FreePort();
// Waits until something accepts connections on the port of 127.0.0.1.
bool WaitForListener(int port, std::chrono::milliseconds timeout);

}  // namespace testsupport
