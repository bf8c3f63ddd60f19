#pragma once
// Runs another program (or this one in another mode) with an argument vector
// (no shell), collects what it writes to its standard output and the
// resources it used, so a benchmark can time and weigh each side as a
// process of its own.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

struct TProgramRun {
  int ExitCode = -1;   // -1 when the program could not run or was killed
  std::string Output;  // its standard output
  rusage Usage{};      // ru_maxrss is its peak memory in KB
};

inline TProgramRun RunProgram(const std::vector<std::string>& args) {
  TProgramRun run;
  int pipeEnds[2];
  if (args.empty() || pipe(pipeEnds) != 0) return run;
  const pid_t pid = fork();
  if (pid < 0) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return run;
  }
  if (pid == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(pipeEnds[1]);
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
    if (n > 0) {
      run.Output.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(pipeEnds[0]);
  int status = 0;
  pid_t waited;
  do {
    waited = wait4(pid, &status, 0, &run.Usage);
  } while (waited < 0 && errno == EINTR);
  if (waited == pid && WIFEXITED(status) && WEXITSTATUS(status) != 127) run.ExitCode = WEXITSTATUS(status);
  return run;
}
