#include "framework/vcl/MetafileHelperProcess.h"

#include "framework/vcl/MetafileHelperParent.h"
#include "framework/vcl/WorkStop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kMetafileHelperName = "brisvue-metafile";

// Thumbnail threads look the helper up while a test may name it.
std::mutex NamedMetafileHelperLock;
std::string NamedMetafileHelper;

struct TOwnedDescriptor {
  int Fd = -1;
  ~TOwnedDescriptor() { Close(); }
  void Close() {
    if (Fd >= 0) ::close(Fd);
    Fd = -1;
  }
};

bool IsExecutableFile(const std::string& path) { return !path.empty() && ::access(path.c_str(), X_OK) == 0; }

constexpr int kHelperTooCostly = 3;
constexpr int kHelperConverterMissing = 4;
constexpr int kHelperRendererMissing = 5;
// The shell's code for a program that cannot be run; the dynamic loader's
// exit when a library the helper links is missing.
constexpr int kHelperNotRunnable = 127;

TMetafileHelperOutcome OutcomeOfExit(int status) {
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) return TMetafileHelperOutcome::TooCostly;
  if (!WIFEXITED(status)) return TMetafileHelperOutcome::Failed;
  switch (WEXITSTATUS(status)) {
    case 0:
      return TMetafileHelperOutcome::Answered;
    case kHelperTooCostly:
      return TMetafileHelperOutcome::TooCostly;
    case kHelperConverterMissing:
      return TMetafileHelperOutcome::ConverterMissing;
    case kHelperRendererMissing:
      return TMetafileHelperOutcome::RendererMissing;
    case kHelperNotRunnable:
      return TMetafileHelperOutcome::HelperMissing;
    default:
      return TMetafileHelperOutcome::Failed;
  }
}

// This process's environment, with its id for the helper to check its
// parent by.
std::vector<std::string> HelperEnvironment() {
  const std::string name = std::string(kMetafileHelperParentVariable) + "=";
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (std::strncmp(*entry, name.c_str(), name.size()) != 0) entries.emplace_back(*entry);
  entries.push_back(name + std::to_string(::getpid()));
  return entries;
}

// How long a wait for the helper lasts at most between two looks at a stop
// that has no descriptor to wait on.
constexpr int kStopLookMs = 20;

bool WorkStopped(const TWorkStop* stop) { return stop != nullptr && stop->Stopped(); }

// Waits for the child until the deadline or the stop, then kills it (at
// once when kill is set); how it ended.
TMetafileHelperOutcome ReapMetafileHelper(pid_t pid, bool kill, std::chrono::steady_clock::time_point deadline,
                                          const TWorkStop* stop) {
  int status = 0;
  while (!kill && !WorkStopped(stop)) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return OutcomeOfExit(status);
    if (done < 0 && errno != EINTR) return TMetafileHelperOutcome::Failed;
    if (std::chrono::steady_clock::now() >= deadline) break;
    ::usleep(2000);
  }
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) break;
  return TMetafileHelperOutcome::Failed;
}

}  // namespace

void NameMetafileHelper(const std::string& path) {
  const std::lock_guard<std::mutex> lock(NamedMetafileHelperLock);
  NamedMetafileHelper = path;
}

std::string MetafileHelperPath() {
  {
    const std::lock_guard<std::mutex> lock(NamedMetafileHelperLock);
    if (!NamedMetafileHelper.empty())
      return IsExecutableFile(NamedMetafileHelper) ? NamedMetafileHelper : std::string();
  }
  // Nowhere else: a path fixed when the program was built would, on another
  // machine, run whatever lies there.
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const std::string beside = (exe.parent_path() / kMetafileHelperName).string();
  return IsExecutableFile(beside) ? beside : std::string();
}

TMetafileHelperOutcome RunMetafileHelper(const std::vector<std::string>& arguments, const std::string& bytes,
                                         const TMetafileAnswerSink& sink, const TMetafileHelperLimits& limits) {
  TWorkStop* stop = CurrentWorkStop();
  if (WorkStopped(stop)) return TMetafileHelperOutcome::Stopped;
  const std::string program = MetafileHelperPath();
  if (program.empty()) return TMetafileHelperOutcome::HelperMissing;
  // Sockets, not pipes: writing to a helper that died gives an error, not
  // SIGPIPE.
  int input[2], output[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0) return TMetafileHelperOutcome::Failed;
  TOwnedDescriptor inputOurs{input[0]}, inputTheirs{input[1]};
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, output) != 0) return TMetafileHelperOutcome::Failed;
  TOwnedDescriptor outputOurs{output[0]}, outputTheirs{output[1]};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inputTheirs.Fd, 0);
  posix_spawn_file_actions_adddup2(&actions, outputTheirs.Fd, 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> environment = HelperEnvironment();
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  // The helper ends when the thread that starts it ends (its parent-death
  // signal is tied to the thread, not to the process): this thread waits
  // for the helper below before it returns, so the helper ends before it or
  // with the whole program, however that ends.
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  inputTheirs.Close();
  outputTheirs.Close();
  if (spawned != 0) return TMetafileHelperOutcome::HelperMissing;

  ::fcntl(inputOurs.Fd, F_SETFL, ::fcntl(inputOurs.Fd, F_GETFL) | O_NONBLOCK);
  ::fcntl(outputOurs.Fd, F_SETFL, ::fcntl(outputOurs.Fd, F_GETFL) | O_NONBLOCK);
  const auto deadline = std::chrono::steady_clock::now() + limits.Time;
  std::size_t answered = 0;
  std::size_t written = 0;
  if (bytes.empty()) ::shutdown(inputOurs.Fd, SHUT_WR);
  bool failed = false, tooCostly = false;
  const int stopDescriptor = stop != nullptr ? stop->WaitDescriptor() : -1;
  const int longestWait = stop != nullptr && stopDescriptor < 0 ? kStopLookMs : 1000;
  std::vector<char> buffer(65536);
  while (outputOurs.Fd >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      tooCostly = true;
      break;
    }
    // The stop's descriptor is polled with the answer, so that the stop
    // wakes the wait.
    const bool writing = inputOurs.Fd >= 0 && written < bytes.size();
    pollfd fds[3] = {{outputOurs.Fd, POLLIN, 0}, {stopDescriptor, POLLIN, 0}, {inputOurs.Fd, POLLOUT, 0}};
    const int ready =
        ::poll(fds, writing ? 3 : 2, static_cast<int>(std::min<long long>(left.count(), longestWait)));
    if (ready < 0 && errno != EINTR) {
      failed = true;
      break;
    }
    if (WorkStopped(stop)) break;
    if (writing && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t put = ::send(inputOurs.Fd, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
      if (put > 0) written += std::size_t(put);
      // A helper that stopped reading has its answer or its failure.
      if ((put < 0 && errno != EAGAIN && errno != EINTR) || written == bytes.size()) inputOurs.Close();
    }
    if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
      const ssize_t got = ::read(outputOurs.Fd, buffer.data(), buffer.size());
      if (got > 0) {
        answered += std::size_t(got);
        if (answered > limits.AnswerBytes) {
          tooCostly = true;
          break;
        }
        if (!sink(buffer.data(), std::size_t(got))) {
          failed = true;
          break;
        }
      } else if (got == 0) {
        outputOurs.Close();
      } else if (errno != EAGAIN && errno != EINTR) {
        failed = true;
        break;
      }
    }
  }
  inputOurs.Close();
  outputOurs.Close();
  const TMetafileHelperOutcome ended = ReapMetafileHelper(pid, failed || tooCostly, deadline, stop);
  if (WorkStopped(stop)) return TMetafileHelperOutcome::Stopped;
  if (tooCostly) return TMetafileHelperOutcome::TooCostly;
  if (failed) return TMetafileHelperOutcome::Failed;
  return ended;
}
