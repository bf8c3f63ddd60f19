#pragma once
// A write lease on a file, as a file server takes one for a client's oplock
// or delegation, held by a child process. Any other open of the file breaks
// it: a plain open waits until the holder lets go, a non-blocking one is
// refused with EWOULDBLOCK. The holder lets go as soon as it is told to
// (SIGIO), as a server does after flushing; the kernel's own limit
// (/proc/sys/fs/lease-break-time) and the holder's own deadline only guard
// against a hang.

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

class TFileLease {
public:
  explicit TFileLease(const std::string& fileName) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
      FWhy = std::strerror(errno);
      return;
    }
    FHolder = ::fork();
    if (FHolder == 0) HoldLease(fileName, ready[1]);
    ::close(ready[1]);
    int error = -1;
    ssize_t got;
    do {
      got = ::read(ready[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(ready[0]);
    if (FHolder < 0 || got != sizeof error) FWhy = "the lease holder did not start";
    else if (error != 0) FWhy = std::string("no lease: ") + std::strerror(error);
  }
  ~TFileLease() {
    if (FHolder <= 0) return;
    if (!FEnded) {
      ::kill(FHolder, SIGKILL);
      ::waitpid(FHolder, nullptr, 0);
    }
  }
  TFileLease(const TFileLease&) = delete;
  TFileLease& operator=(const TFileLease&) = delete;

  bool Held() const { return FWhy.empty(); }
  // Why no lease is held (leases not permitted here, for example).
  const std::string& Why() const { return FWhy; }

  // Waits for the holder: true when it let go because an open broke the
  // lease, false when nothing broke it before its deadline.
  bool BrokenAndReleased() {
    if (FHolder <= 0 || FEnded) return false;
    int status = 0;
    while (::waitpid(FHolder, &status, 0) < 0 && errno == EINTR) {
    }
    FEnded = true;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

private:
  // In the child: only calls that are safe after fork in a threaded process.
  [[noreturn]] static void HoldLease(const std::string& fileName, int ready) {
    sigset_t breakSignal;
    sigemptyset(&breakSignal);
    sigaddset(&breakSignal, SIGIO);
    ::pthread_sigmask(SIG_BLOCK, &breakSignal, nullptr);
    int error = 0;
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fcntl(fd, F_SETLEASE, F_WRLCK) != 0) error = errno;
    (void)!::write(ready, &error, sizeof error);
    if (error != 0) ::_exit(2);
    const timespec deadline{60, 0};
    const bool broken = ::sigtimedwait(&breakSignal, nullptr, &deadline) == SIGIO;
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    ::_exit(broken ? 0 : 1);
  }

  pid_t FHolder = -1;
  bool FEnded = false;
  std::string FWhy;
};
