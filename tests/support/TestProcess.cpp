/*
 * Runs a helper program as a child process with its output on a pipe, and offers two port helpers
 * for tests that start a server. The constructor forks and keeps the pipe's read end; ReadLine and
 * WaitForExit both move what arrives into one buffer, so lines that came while waiting for the
 * exit can still be read. A positive pid_ means a child not yet reaped: Kill and WaitForExit set
 * it to -1 after reaping, and the destructor then sends no signal.
 */
#include "support/TestProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace testsupport {
namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  return address;
}

}  // namespace

TestProcess::TestProcess(const std::vector<std::string>& argv) {
  int pipeFds[2];
  // Both ends close at exec, but the copy that dup2 puts on standard output stays open, so the
  // reader gets end of file once the program has closed its output.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_ = ::fork();
  // A program that cannot be executed does not throw here: the child leaves with 127, which
  // WaitForExit returns.
  if (pid_ == 0) {
    ::dup2(pipeFds[1], STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  output_ = pipeFds[0];
  if (pid_ < 0) throw std::runtime_error("cannot start " + argv[0]);
}

TestProcess::~TestProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  ::close(output_);
}

// Bytes after the newline wait for the next call: "one\ntw" gives "one" and keeps "tw".
std::string TestProcess::ReadLine(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  size_t end;
  while ((end = buffer_.find('\n')) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd fd{output_, POLLIN, 0};
    // A negative timeout would make poll wait without end, so a passed deadline is caught first.
    if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0) return {};
    char chunk[256];
    const ssize_t got = ::read(output_, chunk, sizeof chunk);
    if (got <= 0) return {};
    buffer_.append(chunk, static_cast<size_t>(got));
  }
  std::string line = buffer_.substr(0, end);
  buffer_.erase(0, end + 1);
  return line;
}

void TestProcess::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

int TestProcess::WaitForExit(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto left = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                 std::chrono::steady_clock::now())
        .count();
  };
  // Drains the pipe while waiting: a program blocked on a full pipe would not get to its end.
  for (;;) {
    pollfd fd{output_, POLLIN, 0};
    if (left() <= 0 || ::poll(&fd, 1, static_cast<int>(left())) <= 0) return -1;
    char chunk[256];
    const ssize_t got = ::read(output_, chunk, sizeof chunk);
    if (got <= 0) break;
    buffer_.append(chunk, static_cast<size_t>(got));
  }
  // The output is closed; the program ends right after.
  for (;;) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;  // reaped: the destructor must not signal a number that may be reused
      // SIGKILL is signal 9, so a killed program gives 128 + 9 = 137.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (left() <= 0) return -1;
    pollfd none{-1, 0, 0};
    ::poll(&none, 1, 10);
  }
}

// Binding to port 0 lets the kernel choose; getsockname reads the number back.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(0);
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

bool WaitForListener(int port, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // A new socket for each try, since one whose connect failed cannot be relied on for another.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(port);
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    if (connected) return true;
    // The program is still starting: wait on nothing but time, in short steps.
    pollfd none{-1, 0, 0};
    ::poll(&none, 1, 10);
  }
  return false;
}

}  // namespace testsupport
