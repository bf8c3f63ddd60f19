/*
 * Starts a child program with its output and error output joined in one pipe, cuts what arrives
 * into lines for the callback, and then collects the exit code.
 */
#include "views/wizards/ProcessTools.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace {
constexpr std::size_t kProgramLineLimit = 4096;
}  // namespace

int RunProgramReadingLines(const std::vector<std::string>& arguments,
                           const std::function<void(std::string_view)>& onLine) {
  if (arguments.empty()) return -1;
  int pipeEnds[2];
  // The flag keeps both pipe ends from leaking into the child; the copies made by dup2 do not
  // carry it and stay open there.
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  // The parent then closes its own write end, since read would otherwise never report the end of
  // the output.
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  if (spawned != 0) {
    ::close(pipeEnds[0]);
    return -1;
  }
  std::string line;
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(pipeEnds[0], buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    for (ssize_t i = 0; i < count; ++i) {
      const char c = buffer[i];
      // CR LF ends one line only, as the empty line between the two is skipped.
      if (c == '\n' || c == '\r') {
        if (!line.empty() && onLine) onLine(line);
        line.clear();
      } else if (line.size() < kProgramLineLimit) {
        line += c;
      }
    }
  }
  if (!line.empty() && onLine) onLine(line);
  ::close(pipeEnds[0]);
  int status = 0;
  // A signal may interrupt the wait, which is then repeated.
  while (::waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return -1;
  if (!WIFEXITED(status)) return -1;
  // 127: the shell convention posix_spawnp uses when the program is missing.
  return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
}
