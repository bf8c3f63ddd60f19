// With the signal caught, a write past the file size limit fails with EFBIG
// and the process goes on; a program it starts has the signal's default
// action again (a limit kills it, as from a user's shell). Each case runs in
// a child process: the limit and the signal's action are the process's.
#include "platform/FileSizeLimitSignal.h"

#include "framework/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The child's way out: exits 0 when body answers true, 1 otherwise.
template <class Body>
int StatusOfChild(Body body) {
  const pid_t child = ::fork();
  if (child == 0) {
    // The default action of SIGXFSZ dumps a core.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::_exit(body() ? 0 : 1);
  }
  int status = -1;
  if (child > 0) ::waitpid(child, &status, 0);
  return status;
}

TEST(FileSizeLimitSignalTest, AWritePastTheLimitFailsAndTheProcessGoesOn) {
  TTempFolder folder;
  const std::string file = folder.Path() + "written";
  const int status = StatusOfChild([&] {
    if (!CatchFileSizeLimitSignal()) return false;
    const rlimit limit{100, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string bytes(150, 'x');
    // Up to the limit, then nothing more.
    const bool upToTheLimit = ::write(fd, bytes.data(), bytes.size()) == 100;
    const bool failed = ::write(fd, bytes.data(), bytes.size()) == -1 && errno == EFBIG;
    ::close(fd);
    return upToTheLimit && failed;
  });
  ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST(FileSizeLimitSignalTest, AStartedProgramHasTheDefaultActionAgain) {
  const int status = StatusOfChild([] {
    if (!CatchFileSizeLimitSignal()) return false;
    ::execl("/bin/sh", "sh", "-c", "kill -XFSZ $$; exit 0", static_cast<char*>(nullptr));
    return false;
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
}

}  // namespace
